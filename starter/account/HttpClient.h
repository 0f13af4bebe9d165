#pragma once

// The HTTP client of a window that talks to the account server: form posts sent in the
// background on the client's own thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace com::kelto::starter {

class HttpClient {
public:
    // How one exchange ended.
    struct Reply {
        // The body decoded to UTF-8, by the charset the reply's Content-Type names (UTF-8 when it
        // names none or one this system does not know; what is not valid becomes U+FFFD).
        // Nothing when no reply came, or when its body was over BODY_LIMIT; the HTTP status
        // does not matter.
        std::optional<std::string> body;
        // Why no reply came; empty when one did.
        std::string error;
    };
    // Called once per request, on the client's thread, never on the one that sent.
    using ReplyHandler = std::function<void(Reply)>;

    // The longest body a reply may have: a longer one, announced by its Content-Length or
    // growing past it as it comes, ends the exchange at once, without a body.
    static constexpr std::size_t BODY_LIMIT = std::size_t{1} << 20;

    // Sets up the HTTP library for the whole program: call it once in main, before any thread
    // starts. Should that fail, the first request tries again.
    static void globalInit() noexcept;

    // Starts the client's thread. Throws std::runtime_error when the client cannot be set up.
    HttpClient();
    // Returns at once, also with requests in flight: what they need lives on until the last has
    // ended, and each still gets its reply handler called.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Posts `body`, a form already encoded, to `url` as HTTP/1.1 with the one header
    // "Content-Type: application/x-www-form-urlencoded", and returns at once. The connection
    // must stand within 3 s; after that the exchange may take as long as the server likes.
    // Redirects are not followed, no proxy is used, nothing is retried. `onReply` runs once,
    // on the client's thread, when the exchange has ended; what it throws is dropped. Should
    // the client fail to handle the exchange or its reply (short of memory, say), the handler
    // gets no reply.
    void postForm(std::string url, std::string body, ReplyHandler onReply);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace com::kelto::starter
