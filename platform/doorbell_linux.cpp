#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>

#include "platform/Doorbell.h"

namespace com::kelto::platform {

struct Doorbell::Listener {
    Listener(asio::io_context& on, std::function<void()> run)
        : context(on), bell(on), onRing(std::move(run)) {
        descriptor = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (descriptor < 0) {
            throw std::system_error(errno, std::generic_category(), "eventfd");
        }
        std::error_code refused;
        bell.assign(descriptor, refused);
        if (refused) {
            ::close(descriptor);
            throw std::system_error(refused, "listen on the bell");
        }
        listen();
    }

    // One read takes the count of every ring since the last one.
    void listen() {
        bell.async_read_some(asio::buffer(&count, sizeof count),
                             [this](const std::error_code& silenced, std::size_t) {
                                 if (!silenced) {
                                     listen();
                                     onRing();
                                 }
                             });
    }

    asio::io_context& context;
    // Written before any other thread can ring, read by them; the bell owns and closes it.
    int descriptor = -1;
    asio::posix::stream_descriptor bell;
    std::uint64_t count = 0;
    std::function<void()> onRing;
    // Touched on the context's thread only.
    bool silenced = false;
};

Doorbell::Doorbell(asio::io_context& context, std::function<void()> onRing)
    : listener_(std::make_unique<Listener>(context, std::move(onRing))) {}

Doorbell::~Doorbell() = default;

void Doorbell::ring() {
    // The context's own thread holds none of its locks here and sleeps in none of its waits.
    if (listener_->context.get_executor().running_in_this_thread()) {
        if (!listener_->silenced) {
            asio::post(listener_->context, [this] { listener_->onRing(); });
        }
        return;
    }
    const std::uint64_t one = 1;
    while (::write(listener_->descriptor, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void Doorbell::silence() {
    listener_->silenced = true;
    // Cancelled rather than closed: a ring from another thread may still write to the
    // descriptor, which stays open until the bell goes.
    std::error_code ignored;
    listener_->bell.cancel(ignored);
}

}  // namespace com::kelto::platform
