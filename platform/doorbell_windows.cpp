#include <atomic>

#include <asio/post.hpp>

#include "platform/Doorbell.h"

namespace com::kelto::platform {

struct Doorbell::Listener {
    Listener(asio::io_context& on, std::function<void()> run)
        : context(on), onRing(std::move(run)) {}

    asio::io_context& context;
    std::function<void()> onRing;
    std::atomic<bool> silenced{false};
};

Doorbell::Doorbell(asio::io_context& context, std::function<void()> onRing)
    : listener_(std::make_unique<Listener>(context, std::move(onRing))) {}

Doorbell::~Doorbell() = default;

void Doorbell::ring() {
    asio::post(listener_->context, [this] {
        if (!listener_->silenced) {
            listener_->onRing();
        }
    });
}

void Doorbell::silence() {
    listener_->silenced = true;
}

}  // namespace com::kelto::platform
