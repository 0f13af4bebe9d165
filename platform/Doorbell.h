#pragma once

#include <functional>
#include <memory>

#include <asio/io_context.hpp>

namespace com::kelto::platform {

// Wakes the thread that runs an io_context, from any thread, to run a function there.
// Asio's own post, on Linux, wakes a thread asleep in epoll while the poster still holds the
// context's lock, which the woken thread takes first: it often goes back to sleep on that lock
// at once, and the poster wakes it a second time as it lets go. The bell is a descriptor of the
// context's own (Linux: an eventfd), made readable with no lock held. On Windows a post is a
// completion packet that takes no lock the woken thread waits for, so there the bell is a post.
class Doorbell {
public:
    // Listens from now on; `onRing` runs on the context's thread after each ring.
    Doorbell(asio::io_context& context, std::function<void()> onRing);
    ~Doorbell();
    Doorbell(const Doorbell&) = delete;
    Doorbell& operator=(const Doorbell&) = delete;

    // Any thread, also the context's own: `onRing` runs after this call; rings that come
    // before it runs may be answered by that one run.
    void ring();

    // On the context's thread: stops listening, so that the context can run out of work; what
    // rings afterwards runs nothing.
    void silence();

private:
    struct Listener;
    std::unique_ptr<Listener> listener_;
};

}  // namespace com::kelto::platform
