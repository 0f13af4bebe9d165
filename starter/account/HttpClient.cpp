#include "starter/account/HttpClient.h"

#include <curl/curl.h>

#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "starter/account/AccountProtocol.h"

namespace com::kelto::starter {
namespace {

using Reply = HttpClient::Reply;
using ReplyHandler = HttpClient::ReplyHandler;

// The wait for the connection, the only limit of an exchange.
constexpr long CONNECT_LIMIT_MS = 3000;
// How long an idle worker sleeps between looks; posts and the drop wake it at once.
constexpr int IDLE_WAIT_MS = 60'000;

// A reply that did not come, or came and could not be taken, and why. It never throws, so that
// a worker short of memory can still give it.
Reply noReply(const char* why) noexcept {
    Reply reply;
    try {
        reply.error = why;
    } catch (...) {
        // Without the reason, then.
    }
    return reply;
}

struct Request {
    std::string url;
    std::string body;
    ReplyHandler onReply;
};

// One exchange and the buffers curl reads and writes while it runs.
class Transfer {
public:
    Transfer(std::string url, std::string body) : url_(std::move(url)), body_(std::move(body)) {}
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Makes the handle; nothing when it is ready, else why not.
    const char* prepare() {
        easy_.reset(::curl_easy_init());
        if (!easy_) {
            return "cannot make a request";
        }
        for (const char* header : {"Content-Type: application/x-www-form-urlencoded",
                                   // No waiting for a "100 Continue" before a longer body.
                                   "Expect:"}) {
            curl_slist* const longer = ::curl_slist_append(headers_.get(), header);
            if (longer == nullptr) {
                return "cannot make a request";
            }
            // The list keeps its head once it has one.
            if (!headers_) {
                headers_.reset(longer);
            }
        }
        set(CURLOPT_ERRORBUFFER, error_);
        set(CURLOPT_URL, url_.c_str());
        set(CURLOPT_POSTFIELDS, body_.data());
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
        set(CURLOPT_HTTPHEADER, headers_.get());
        set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        set(CURLOPT_CONNECTTIMEOUT_MS, CONNECT_LIMIT_MS);
        // An empty proxy: none, whatever the environment's proxy variables say.
        set(CURLOPT_PROXY, "");
        // A connection of its own that ends with the exchange, so that a request is never sent
        // a second time over a kept connection that turned out dead.
        set(CURLOPT_FORBID_REUSE, 1L);
        set(CURLOPT_NOSIGNAL, 1L);
        // A body announced longer than the limit ends the exchange before any of it is read;
        // one that comes without its length is stopped by `collect` once it grows past.
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(HttpClient::BODY_LIMIT));
        set(CURLOPT_WRITEFUNCTION, &Transfer::collect);
        set(CURLOPT_WRITEDATA, this);
        if (status_ != CURLE_OK) {
            return ::curl_easy_strerror(status_);
        }
        return nullptr;
    }

    CURL* easy() const { return easy_.get(); }

    // The reply to give once the exchange ended with `result`.
    Reply reply(CURLcode result) const noexcept {
        if (result == CURLE_FILESIZE_EXCEEDED) {
            return noReply(TOO_LARGE);
        }
        if (refused_ != nullptr) {
            return noReply(refused_);
        }
        if (result != CURLE_OK) {
            return noReply(error_[0] != '\0' ? error_ : ::curl_easy_strerror(result));
        }
        char* contentType = nullptr;
        ::curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_TYPE, &contentType);
        try {
            Reply reply;
            reply.body = replyText(contentType != nullptr ? contentType : "", received_);
            return reply;
        } catch (const std::exception& error) {
            return noReply(error.what());
        } catch (...) {
            return noReply("cannot read the reply");
        }
    }

private:
    static constexpr const char* TOO_LARGE = "the reply's body is over 1 MiB";

    // Takes what curl received of the body; returning less than it gave ends the exchange.
    // Nothing may be thrown into curl.
    static std::size_t collect(char* data, std::size_t size, std::size_t count,
                               void* transfer) noexcept {
        Transfer& into = *static_cast<Transfer*>(transfer);
        const std::size_t bytes = size * count;
        if (bytes > HttpClient::BODY_LIMIT - into.received_.size()) {
            into.refused_ = TOO_LARGE;
            return 0;
        }
        try {
            into.received_.append(data, bytes);
        } catch (...) {
            into.refused_ = "no room for the reply";
            return 0;
        }
        return bytes;
    }

    template <typename Value>
    void set(CURLoption option, Value value) {
        if (status_ == CURLE_OK) {
            status_ = ::curl_easy_setopt(easy_.get(), option, value);
        }
    }

    std::string url_;
    std::string body_;
    std::unique_ptr<CURL, decltype(&::curl_easy_cleanup)> easy_{nullptr, &::curl_easy_cleanup};
    std::unique_ptr<curl_slist, decltype(&::curl_slist_free_all)> headers_{nullptr,
                                                                           &::curl_slist_free_all};
    CURLcode status_ = CURLE_OK;
    std::string received_;
    // Why `collect` ended the exchange; nothing when it did not.
    const char* refused_ = nullptr;
    char error_[CURL_ERROR_SIZE] = {};
};

// An exchange in curl's hands and the handler its reply goes to.
struct Running {
    std::unique_ptr<Transfer> transfer;
    ReplyHandler onReply;
};

}  // namespace

// What the client and its worker share. The worker holds it too, so it outlives a dropped
// client for as long as requests are in flight.
//
// Nothing thrown on the worker may end the program: what can throw there (allocations, mostly)
// is caught where one request is at stake, and that request's handler gets no reply.
struct HttpClient::State {
    State() : multi(::curl_multi_init(), &::curl_multi_cleanup) {
        if (!multi) {
            throw std::runtime_error("cannot set up an HTTP client");
        }
    }

    void run();
    // Hands `request` to curl, or gives its handler no reply.
    void start(Request request) noexcept;
    // Gives the reply of every exchange that has ended.
    void finish() noexcept;
    // Calls the handler, drops it (what it holds may be the client itself), then counts the
    // request as finished.
    void deliver(ReplyHandler onReply, Reply reply) noexcept;

    std::unique_ptr<CURLM, decltype(&::curl_multi_cleanup)> multi;
    std::thread worker;
    // The worker's own: the exchanges in curl's hands.
    std::map<CURL*, Running> running;

    std::mutex lock;
    std::vector<Request> queued;  // under lock
    std::size_t unfinished = 0;   // queued or running, under lock
    bool dropped = false;         // under lock
};

void HttpClient::State::run() {
    for (;;) {
        std::vector<Request> fresh;
        {
            const std::lock_guard guard(lock);
            if (dropped && unfinished == 0) {
                return;
            }
            fresh.swap(queued);
        }
        for (Request& request : fresh) {
            start(std::move(request));
        }
        int active = 0;
        ::curl_multi_perform(multi.get(), &active);
        finish();
        ::curl_multi_poll(multi.get(), nullptr, 0, IDLE_WAIT_MS, nullptr);
    }
}

void HttpClient::State::start(Request request) noexcept {
    const char* problem = nullptr;
    try {
        auto transfer = std::make_unique<Transfer>(std::move(request.url), std::move(request.body));
        problem = transfer->prepare();
        if (problem == nullptr) {
            CURL* const easy = transfer->easy();
            // A place in the map before curl has it; nothing after its making throws.
            Running& place = running[easy];
            place.transfer = std::move(transfer);
            place.onReply = std::move(request.onReply);
            if (::curl_multi_add_handle(multi.get(), easy) == CURLM_OK) {
                return;
            }
            request.onReply = std::move(running.extract(easy).mapped().onReply);
            problem = "cannot start a request";
        }
    } catch (const std::exception& error) {
        deliver(std::move(request.onReply), noReply(error.what()));
        return;
    } catch (...) {
        problem = "cannot start a request";
    }
    deliver(std::move(request.onReply), noReply(problem));
}

void HttpClient::State::finish() noexcept {
    int left = 0;
    while (const CURLMsg* message = ::curl_multi_info_read(multi.get(), &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        const CURLcode result = message->data.result;
        auto ended = running.extract(message->easy_handle);
        Running& done = ended.mapped();
        ::curl_multi_remove_handle(multi.get(), done.transfer->easy());
        Reply reply = done.transfer->reply(result);
        // The reply's bytes go before the handler runs.
        done.transfer.reset();
        deliver(std::move(done.onReply), std::move(reply));
    }
}

void HttpClient::State::deliver(ReplyHandler onReply, Reply reply) noexcept {
    try {
        if (onReply) {
            onReply(std::move(reply));
        }
    } catch (...) {
        // The handler's own business; the worker goes on.
    }
    onReply = nullptr;
    const std::lock_guard guard(lock);
    --unfinished;
}

void HttpClient::globalInit() noexcept {
    ::curl_global_init(CURL_GLOBAL_DEFAULT);
}

HttpClient::HttpClient() : state_(std::make_shared<State>()) {
    state_->worker = std::thread([state = state_] { state->run(); });
}

HttpClient::~HttpClient() {
    bool idle = false;
    {
        const std::lock_guard guard(state_->lock);
        state_->dropped = true;
        idle = state_->unfinished == 0;
    }
    ::curl_multi_wakeup(state_->multi.get());
    // An idle worker ends at once; one with requests in flight ends after the last of them, and
    // a reply handler may be what drops the client, on the worker itself.
    if (idle && state_->worker.get_id() != std::this_thread::get_id()) {
        state_->worker.join();
    } else {
        state_->worker.detach();
    }
}

void HttpClient::postForm(std::string url, std::string body, ReplyHandler onReply) {
    {
        const std::lock_guard guard(state_->lock);
        state_->queued.push_back({std::move(url), std::move(body), std::move(onReply)});
        ++state_->unfinished;
    }
    ::curl_multi_wakeup(state_->multi.get());
}

}  // namespace com::kelto::starter
