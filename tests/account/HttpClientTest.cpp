#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "FakeAccountServer.h"
#include "FakeGameServer.h"
#include "starter/account/AccountProtocol.h"
#include "starter/account/HttpClient.h"
#include "tests/account/Replies.h"
#include "tests/support/NamedRows.h"

namespace com::kelto::starter {
namespace {

using namespace std::chrono_literals;
using fixtures::AccountReply;
using fixtures::FakeAccountServer;

using ::kelto::test::PrintTo;

// Before main, so before any thread.
const bool kHttpReady = (HttpClient::globalInit(), true);

const MachineIdentifiers kMachine{"00-1a-2b-3c-4d-5e", "BFEBFBFF000906EA",
                                  "Samsung SSD 970 EVO 1TB"};
const std::string kSign = "0123456789abcdef0123456789abcdef";
const std::string kMachineFields =
    "mac=00-1a-2b-3c-4d-5e&cpu=BFEBFBFF000906EA&disk=Samsung+SSD+970+EVO+1TB";

struct WireCase {
    const char* name;
    bool login;
    FormData form;
    std::string expectedBody;
};

class Wire : public testing::TestWithParam<WireCase> {};

TEST_P(Wire, CarriesOneFormPostWithOneContentType) {
    FakeAccountServer server;
    server.script({AccountReply::json(R"({"retcode":0})")});
    HttpClient client;
    const auto replies = Replies::make();
    const std::string gateway = server.gateway();
    client.postForm(GetParam().login ? loginUrl(gateway) : registerUrl(gateway),
                    ofFormData(GetParam().form), replies->handler());
    ASSERT_TRUE(replies->await(1, 20s));
    EXPECT_EQ(replies->got()[0].reply.body, R"({"retcode":0})");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1U);
    const auto& request = requests[0];
    EXPECT_EQ(request.requestLine(),
              GetParam().login ? "POST /login.do HTTP/1.1" : "POST /register.do HTTP/1.1");
    EXPECT_THAT(request.headerNames(),
                testing::UnorderedElementsAre("Host", "Accept", "Content-Type", "Content-Length"))
        << request.head;
    EXPECT_THAT(request.header("Content-Type"),
                testing::ElementsAre("application/x-www-form-urlencoded"));
    EXPECT_THAT(request.header("Host"), testing::ElementsAre(gateway));
    EXPECT_THAT(request.header("Content-Length"),
                testing::ElementsAre(std::to_string(GetParam().expectedBody.size())));
    EXPECT_EQ(request.body, GetParam().expectedBody);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Wire,
    testing::Values(
        WireCase{"login", true, loginForm(" 测试 a.b ", " p&=+~* ", kSign, kMachine),
                 "name=%E6%B5%8B%E8%AF%95+a.b&pass=+p%26%3D%2B%7E*+&version=V3.0.0&client=1.0.3.94&"
                 "sign=" +
                     kSign + "&" + kMachineFields},
        WireCase{"registration", false,
                 registrationForm("bob", "a=b&c", *readUin("000123"), kMachine),
                 "name=bob&pass=a%3Db%26c&uin=123&" + kMachineFields}),
    [](const auto& info) { return std::string(info.param.name); });

// "登录失败" and a JSON object around it, in UTF-8 and in GBK.
const std::string kUtf8Json = "{\"message\":\"\xE7\x99\xBB\xE5\xBD\x95\xE5\xA4\xB1\xE8\xB4\xA5\"}";
const std::string kGbkJson = "{\"message\":\"\xB5\xC7\xC2\xBC\xCA\xA7\xB0\xDC\"}";

struct BodyCase {
    const char* name;
    AccountReply reply;
    std::string expected;
};

class ReplyBody : public testing::TestWithParam<BodyCase> {};

// One login posted to `server` by a client of its own: the reply its handler got, or nothing
// when none came within 20 s.
std::optional<HttpClient::Reply> postLogin(const FakeAccountServer& server) {
    HttpClient client;
    const auto replies = Replies::make();
    client.postForm(loginUrl(server.gateway()), "name=a", replies->handler());
    if (!replies->await(1, 20s)) {
        return std::nullopt;
    }
    return replies->got()[0].reply;
}

TEST_P(ReplyBody, IsDecodedByItsCharsetWhateverItsStatus) {
    FakeAccountServer server;
    server.script({GetParam().reply});
    const auto got = postLogin(server);
    ASSERT_TRUE(got) << "no reply within 20 s";
    const auto& reply = *got;
    EXPECT_EQ(reply.body, GetParam().expected) << reply.error;
    EXPECT_EQ(reply.error, "");
    // Also a redirect: it is the reply, and nothing goes to where it points.
    EXPECT_EQ(server.requests().size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyBody,
    testing::Values(
        BodyCase{"utf8_without_charset", AccountReply::json(kUtf8Json), kUtf8Json},
        BodyCase{"utf8_named", AccountReply::json(kUtf8Json, 200, "UTF-8"), kUtf8Json},
        BodyCase{"gbk", AccountReply::json(kGbkJson, 200, "GBK"), kUtf8Json},
        BodyCase{"gbk_quoted_in_lower_case",
                 AccountReply::typed("application/json; charset=\"gbk\"", kGbkJson), kUtf8Json},
        BodyCase{"charset_among_other_parameters",
                 AccountReply::typed("application/json; q=1 ;  Charset = GBK ; x=y", kGbkJson),
                 kUtf8Json},
        BodyCase{"iso_8859_1", AccountReply::typed("text/plain; charset=ISO-8859-1", "caf\xE9"),
                 "caf\xC3\xA9"},
        BodyCase{"unknown_charset_read_as_utf8", AccountReply::json(kUtf8Json, 200, "x-no-such"),
                 kUtf8Json},
        BodyCase{"unknown_charset_malformed_bytes_replaced",
                 AccountReply::json("\xFF{}", 200, "x-no-such"), "\xEF\xBF\xBD{}"},
        BodyCase{"malformed_utf8_replaced",
                 AccountReply::json("a\xFF"
                                    "b\xE7\x99"),
                 "a\xEF\xBF\xBD"
                 "b\xEF\xBF\xBD"},
        BodyCase{"empty_body", AccountReply::json(""), ""},
        BodyCase{"server_error_with_json", AccountReply::json(R"({"retcode":0})", 500),
                 R"({"retcode":0})"},
        BodyCase{"not_found_page", AccountReply::typed("text/html", "<html>404</html>", 404),
                 "<html>404</html>"},
        BodyCase{"redirect_not_followed", AccountReply::redirect("/elsewhere", R"({"retcode":1})"),
                 R"({"retcode":1})"}),
    [](const auto& info) { return std::string(info.param.name); });

// A JSON object of `size` bytes whose login fails with "m".
std::string refusalOfSize(std::size_t size) {
    std::string text = R"({"message":"m")";
    text.append(size - text.size() - 1, ' ');
    return text + '}';
}

constexpr std::size_t kLimit = HttpClient::BODY_LIMIT;

struct LimitCase {
    const char* name;
    AccountReply reply;
    bool taken;  // else the login fails as unreadable
};

class BodyLimit : public testing::TestWithParam<LimitCase> {};

// A body over the limit ends the exchange as it comes, so the client never holds more: an
// endless body gets its reply only because the client hangs up, and a length over the limit
// only because the client goes without waiting for the body, which never comes.
TEST_P(BodyLimit, EndsTheExchangeAndTheLoginFailsAsUnreadable) {
    FakeAccountServer server;
    server.script({GetParam().reply});
    const auto got = postLogin(server);
    ASSERT_TRUE(got) << "no reply within 20 s";
    const auto& reply = *got;
    const LoginOutcome outcome = readLoginReply(reply.body);
    ASSERT_TRUE(std::holds_alternative<Failed>(outcome));
    if (GetParam().taken) {
        ASSERT_TRUE(reply.body.has_value()) << reply.error;
        EXPECT_EQ(reply.body->size(), kLimit);
        EXPECT_EQ(std::get<Failed>(outcome).text, "m");
    } else {
        EXPECT_EQ(reply.body, std::nullopt);
        EXPECT_NE(reply.error, "");
        EXPECT_EQ(std::get<Failed>(outcome).text, PARSE_FAILED);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BodyLimit,
    testing::Values(
        LimitCase{"at_the_limit_by_its_length", AccountReply::json(refusalOfSize(kLimit)), true},
        LimitCase{"a_byte_over_by_its_length", AccountReply::json(refusalOfSize(kLimit + 1)),
                  false},
        LimitCase{"two_mebibytes_by_their_length", AccountReply::json(refusalOfSize(2 * kLimit)),
                  false},
        LimitCase{"a_length_over_the_limit_before_any_body",
                  AccountReply::headOnly("application/json", 2 * kLimit), false},
        LimitCase{"at_the_limit_in_chunks",
                  AccountReply::chunked("application/json", refusalOfSize(kLimit)), true},
        LimitCase{"two_mebibytes_in_chunks",
                  AccountReply::chunked("application/json", refusalOfSize(2 * kLimit)), false},
        LimitCase{"endless_chunks",
                  AccountReply::endless("application/json", std::string(64 * 1024, ' ')), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NoReply, FromARefusedConnection) {
    HttpClient client;
    const auto replies = Replies::make();
    client.postForm(loginUrl("127.0.0.1:" + std::to_string(fixtures::refusedPort())), "name=a",
                    replies->handler());
    ASSERT_TRUE(replies->await(1, 20s));
    EXPECT_EQ(replies->got()[0].reply.body, std::nullopt);
    EXPECT_NE(replies->got()[0].reply.error, "");
}

// The handshake never completes: the connect limit ends the wait.
TEST(NoReply, WhenNoConnectionStandsWithinAboutThreeSeconds) {
    fixtures::StalledListener stalled;
    HttpClient client;
    const auto replies = Replies::make();
    const auto sent = std::chrono::steady_clock::now();
    client.postForm(loginUrl("127.0.0.1:" + std::to_string(stalled.port())), "name=a",
                    replies->handler());
    ASSERT_TRUE(replies->await(1, 20s));
    const auto waited = std::chrono::steady_clock::now() - sent;
    EXPECT_EQ(replies->got()[0].reply.body, std::nullopt);
    EXPECT_GE(waited, 2500ms);
    EXPECT_LE(waited, 10s);
}

TEST(NoReply, FromAServerThatTakesTheRequestAndNeverAnswersIsAwaitedWithoutLimit) {
    FakeAccountServer server;
    server.script({AccountReply::never()});
    HttpClient client;
    const auto replies = Replies::make();
    const auto sent = std::chrono::steady_clock::now();
    client.postForm(loginUrl(server.gateway()), "name=a", replies->handler());
    ASSERT_TRUE(server.awaitRequests(1, 20s));
    // Well past the connect limit: the connection stands, so nothing ends the exchange.
    std::this_thread::sleep_until(sent + 4500ms);
    EXPECT_TRUE(replies->got().empty());
    server.release();
    ASSERT_TRUE(replies->await(1, 20s));
    EXPECT_EQ(replies->got()[0].reply.body, std::nullopt);
}

// Sets an environment variable, or unsets it, for the lifetime of the object.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            previous_ = old;
        }
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~EnvironmentOverride() {
        previous_ ? ::setenv(name_, previous_->c_str(), 1) : ::unsetenv(name_);
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

TEST(Proxy, IsNotTakenFromTheEnvironment) {
    FakeAccountServer server;
    server.script({AccountReply::json("{}")});
    const std::string proxy = "http://127.0.0.1:" + std::to_string(fixtures::refusedPort());
    const EnvironmentOverride http("http_proxy", proxy.c_str());
    const EnvironmentOverride all("all_proxy", proxy.c_str());
    const EnvironmentOverride allUpper("ALL_PROXY", proxy.c_str());
    const EnvironmentOverride noProxy("no_proxy", nullptr);
    const EnvironmentOverride noProxyUpper("NO_PROXY", nullptr);
    const auto replies = Replies::make();
    {
        HttpClient client;
        client.postForm(loginUrl(server.gateway()), "name=a", replies->handler());
        ASSERT_TRUE(replies->await(1, 20s));
    }
    EXPECT_EQ(replies->got()[0].reply.body, "{}") << replies->got()[0].reply.error;
    EXPECT_EQ(server.requests().size(), 1U);
}

TEST(ReplyHandler, RunsOnTheThreadOfItsClientNeverOnTheSender) {
    FakeAccountServer server;
    server.script({AccountReply::json("{}")});
    HttpClient first;
    HttpClient second;
    const auto firstReplies = Replies::make();
    const auto secondReplies = Replies::make();
    first.postForm(loginUrl(server.gateway()), "n=1", firstReplies->handler());
    second.postForm(loginUrl(server.gateway()), "n=2", secondReplies->handler());
    first.postForm(loginUrl(server.gateway()), "n=3", firstReplies->handler());
    ASSERT_TRUE(firstReplies->await(2, 20s));
    ASSERT_TRUE(secondReplies->await(1, 20s));
    const auto firstGot = firstReplies->got();
    const auto secondGot = secondReplies->got();
    const auto sender = std::this_thread::get_id();
    EXPECT_NE(firstGot[0].thread, sender);
    EXPECT_EQ(firstGot[1].thread, firstGot[0].thread);
    EXPECT_NE(secondGot[0].thread, sender);
    EXPECT_NE(secondGot[0].thread, firstGot[0].thread);
}

TEST(ReplyHandler, ThatThrowsIsCalledOnceAndTheClientGoesOn) {
    FakeAccountServer server;
    server.script({AccountReply::json("{}")});
    HttpClient client;
    const auto replies = Replies::make();
    client.postForm(loginUrl(server.gateway()), "n=1",
                    [forward = replies->handler()](HttpClient::Reply reply) {
                        forward(std::move(reply));
                        throw std::runtime_error("the handler's own failure");
                    });
    ASSERT_TRUE(replies->await(1, 20s));
    client.postForm(loginUrl(server.gateway()), "n=2", replies->handler());
    ASSERT_TRUE(replies->await(2, 20s));
    const auto got = replies->got();
    ASSERT_EQ(got.size(), 2U);
    EXPECT_EQ(got[0].reply.body, "{}");
    EXPECT_EQ(got[1].reply.body, "{}");
}

TEST(DroppedClient, ReturnsAtOnceAndItsRequestStillGetsItsOneReply) {
    FakeAccountServer server;
    server.script({AccountReply::never()});
    auto client = std::make_unique<HttpClient>();
    const auto replies = Replies::make();
    client->postForm(loginUrl(server.gateway()), "name=a", replies->handler());
    ASSERT_TRUE(server.awaitRequests(1, 20s));
    auto dropping = std::async(std::launch::async, [&] { client.reset(); });
    EXPECT_EQ(dropping.wait_for(20s), std::future_status::ready)
        << "dropping the client waited for its request";
    server.release();
    dropping.wait();
    ASSERT_TRUE(replies->await(1, 20s));
    EXPECT_EQ(replies->got().size(), 1U);
    EXPECT_EQ(replies->got()[0].reply.body, std::nullopt);
}

// A window's controller owns its client, and the reply handler holds the controller: when the
// window has gone, the handler drops the last of it, on the client's own thread.
TEST(DroppedClient, MayBeDroppedByItsOwnReplyHandler) {
    struct Controller {
        HttpClient httpclient;
        std::promise<void> gone;
        ~Controller() { gone.set_value(); }
    };
    FakeAccountServer server;
    server.script({AccountReply::json("{}")});
    auto controller = std::make_shared<Controller>();
    auto gone = controller->gone.get_future();
    const auto replies = Replies::make();
    controller->httpclient.postForm(
        loginUrl(server.gateway()), "name=a",
        [controller, forward = replies->handler()](HttpClient::Reply reply) mutable {
            forward(std::move(reply));
        });
    controller.reset();
    ASSERT_EQ(gone.wait_for(20s), std::future_status::ready) << "the controller was never dropped";
    ASSERT_TRUE(replies->await(1, 20s));
    EXPECT_EQ(replies->got()[0].reply.body, "{}");
}

}  // namespace
}  // namespace com::kelto::starter
