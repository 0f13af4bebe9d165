#include "starter/account/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/Charset.h"
#include "protocol/Utf8.h"

namespace com::kelto::starter {
namespace {

using Reply = HttpClient::Reply;
using ReplyHandler = HttpClient::ReplyHandler;

// The wait for the connection, the only limit of an exchange.
constexpr long CONNECT_LIMIT_MS = 3000;
// How long an idle worker sleeps between looks; posts and the drop wake it at once.
constexpr int IDLE_WAIT_MS = 60'000;

bool sameLetters(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        };
        return lower(x) == lower(y);
    });
}

std::string_view withoutBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The charset parameter of a Content-Type value, without its quotes; empty when there is none.
std::string_view charsetOf(const char* contentType) {
    if (contentType == nullptr) {
        return {};
    }
    std::string_view rest(contentType);
    for (std::size_t semicolon = rest.find(';'); semicolon != std::string_view::npos;
         semicolon = rest.find(';')) {
        rest.remove_prefix(semicolon + 1);
        const std::string_view parameter = rest.substr(0, rest.find(';'));
        const std::size_t equals = parameter.find('=');
        if (equals == std::string_view::npos ||
            !sameLetters(withoutBlanks(parameter.substr(0, equals)), "charset")) {
            continue;
        }
        std::string_view value = withoutBlanks(parameter.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }
    return {};
}

// UTF-8 is decoded here on every system, so that its replacement characters come out the same.
std::string decoded(const std::string& bytes, std::string_view charset) {
    if (!charset.empty() && !sameLetters(charset, "utf-8") && !sameLetters(charset, "utf8")) {
        if (auto text = platform::decodeCharset(bytes, charset)) {
            return std::move(*text);
        }
    }
    return protocol::decodeUtf8(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

struct Request {
    std::string url;
    std::string body;
    ReplyHandler onReply;
};

// One exchange and the buffers curl reads and writes while it runs.
class Transfer {
public:
    explicit Transfer(Request request) : request_(std::move(request)) {}
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Makes the handle; nothing when it is ready, else why not.
    std::optional<std::string> prepare() {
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
        set(CURLOPT_URL, request_.url.c_str());
        set(CURLOPT_POSTFIELDS, request_.body.data());
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
        set(CURLOPT_HTTPHEADER, headers_.get());
        set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        set(CURLOPT_CONNECTTIMEOUT_MS, CONNECT_LIMIT_MS);
        // An empty proxy: none, whatever the environment's proxy variables say.
        set(CURLOPT_PROXY, "");
        // A connection of its own that ends with the exchange, so that a request is never sent
        // a second time over a kept connection that turned out dead.
        set(CURLOPT_FORBID_REUSE, 1L);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_WRITEFUNCTION, &collect);
        set(CURLOPT_WRITEDATA, &received_);
        if (status_ != CURLE_OK) {
            return ::curl_easy_strerror(status_);
        }
        return std::nullopt;
    }

    CURL* easy() const { return easy_.get(); }

    // The reply to give once the exchange ended with `result`.
    Reply reply(CURLcode result) const {
        Reply reply;
        if (result != CURLE_OK) {
            reply.error = error_[0] != '\0' ? error_ : ::curl_easy_strerror(result);
            return reply;
        }
        char* contentType = nullptr;
        ::curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_TYPE, &contentType);
        reply.body = decoded(received_, charsetOf(contentType));
        return reply;
    }

    ReplyHandler takeHandler() { return std::move(request_.onReply); }

private:
    template <typename Value>
    void set(CURLoption option, Value value) {
        if (status_ == CURLE_OK) {
            status_ = ::curl_easy_setopt(easy_.get(), option, value);
        }
    }

    Request request_;
    std::unique_ptr<CURL, decltype(&::curl_easy_cleanup)> easy_{nullptr, &::curl_easy_cleanup};
    std::unique_ptr<curl_slist, decltype(&::curl_slist_free_all)> headers_{nullptr,
                                                                           &::curl_slist_free_all};
    CURLcode status_ = CURLE_OK;
    std::string received_;
    char error_[CURL_ERROR_SIZE] = {};
};

}  // namespace

// What the client and its worker share. The worker holds it too, so it outlives a dropped
// client for as long as requests are in flight.
struct HttpClient::State {
    State() : multi(::curl_multi_init(), &::curl_multi_cleanup) {
        if (!multi) {
            throw std::runtime_error("cannot set up an HTTP client");
        }
    }

    void run();
    void start(Request request);
    // Calls the handler, drops it (what it holds may be the client itself), then counts the
    // request as finished.
    void deliver(ReplyHandler onReply, Reply reply);

    std::unique_ptr<CURLM, decltype(&::curl_multi_cleanup)> multi;
    std::thread worker;
    // The worker's own: the exchanges in curl's hands.
    std::map<CURL*, std::unique_ptr<Transfer>> running;

    std::mutex lock;
    std::deque<Request> queued;  // under lock
    std::size_t unfinished = 0;  // queued or running, under lock
    bool dropped = false;        // under lock
};

void HttpClient::State::run() {
    for (;;) {
        std::deque<Request> fresh;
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
        int left = 0;
        while (const CURLMsg* message = ::curl_multi_info_read(multi.get(), &left)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            const CURLcode result = message->data.result;
            const auto found = running.find(message->easy_handle);
            std::unique_ptr<Transfer> transfer = std::move(found->second);
            running.erase(found);
            ::curl_multi_remove_handle(multi.get(), transfer->easy());
            Reply reply = transfer->reply(result);
            ReplyHandler onReply = transfer->takeHandler();
            transfer.reset();
            deliver(std::move(onReply), std::move(reply));
        }
        ::curl_multi_poll(multi.get(), nullptr, 0, IDLE_WAIT_MS, nullptr);
    }
}

void HttpClient::State::start(Request request) {
    auto transfer = std::make_unique<Transfer>(std::move(request));
    std::optional<std::string> problem = transfer->prepare();
    if (!problem && ::curl_multi_add_handle(multi.get(), transfer->easy()) != CURLM_OK) {
        problem = "cannot start a request";
    }
    if (problem) {
        Reply reply;
        reply.error = std::move(*problem);
        deliver(transfer->takeHandler(), std::move(reply));
        return;
    }
    CURL* easy = transfer->easy();
    running.emplace(easy, std::move(transfer));
}

void HttpClient::State::deliver(ReplyHandler onReply, Reply reply) {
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
