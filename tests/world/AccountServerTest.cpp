// The local world's account server, started for real on its port, asked as the launcher asks:
// the forms of the launcher's account protocol, posted by its HTTP client, and the replies read
// as the login and registration windows read them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "StartedProgram.h"
#include "starter/account/AccountProtocol.h"
#include "starter/account/HttpClient.h"
#include "tests/support/NamedRows.h"

namespace com::kelto::starter {
namespace {

using namespace std::chrono_literals;
using fixtures::StartedProgram;
using ::kelto::test::PrintTo;

// Before main, so before any thread.
const bool kHttpReady = (HttpClient::globalInit(), true);

const MachineIdentifiers kMachine{"00-1a-2b-3c-4d-5e", "BFEBFBFF000906EA", "QEMU HARDDISK"};
const std::string kGateway = "127.0.0.1:7777";
const LoggedIn kIntoTheWorld{"world", {"127.0.0.1,7000/本机"}};
const Failed kRefused{"账号或密码错误"};

class AccountServer : public testing::Test {
protected:
    void start(std::vector<std::string> options = {}) {
        options.insert(options.begin(), KELTO_FAKE_ACCOUNT_SERVER);
        server_ = std::make_unique<StartedProgram>(options);
        ASSERT_TRUE(server_->awaitLineStarting("listening on " + kGateway, 20s))
            << "waited 20 s for the account server to listen";
    }

    // The body of the reply to `body` posted to `url`.
    std::optional<std::string> post(const std::string& url, const std::string& body) {
        auto reply = std::make_shared<std::promise<HttpClient::Reply>>();
        auto replied = reply->get_future();
        client_.postForm(url, body, [reply](HttpClient::Reply got) { reply->set_value(got); });
        if (replied.wait_for(20s) != std::future_status::ready) {
            ADD_FAILURE() << "waited 20 s for the reply to " << url;
            return std::nullopt;
        }
        return replied.get().body;
    }

    LoginOutcome login(std::string_view account, std::string_view password) {
        const std::string sign(32, '0');
        return readLoginReply(
            post(loginUrl(kGateway), ofFormData(loginForm(account, password, sign, kMachine))));
    }

    StartedProgram& server() { return *server_; }

private:
    std::unique_ptr<StartedProgram> server_;
    HttpClient client_;
};

struct LoginCase {
    const char* name;
    std::string account;
    std::string password;
    LoginOutcome outcome;
};

class Logins : public AccountServer, public testing::WithParamInterface<LoginCase> {};

TEST_P(Logins, LetInOnlyTheTestAccount) {
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(login(GetParam().account, GetParam().password), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    TestAccount, Logins,
    testing::Values(LoginCase{"as_it_stands", "tester", "tester123", kIntoTheWorld},
                    LoginCase{"typed_with_blanks_around", "  tester ", " tester123  ",
                              kIntoTheWorld},
                    LoginCase{"another_password", "tester", "tester12", kRefused},
                    LoginCase{"a_blank_inside_the_password", "tester", "tester 123", kRefused},
                    LoginCase{"another_account", "someone", "tester123", kRefused},
                    LoginCase{"nothing_typed", "", "", kRefused}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountServer, RefusesANameSentWithTheBlanksAroundIt) {
    ASSERT_NO_FATAL_FAILURE(start());
    // What a launcher that forgot to trim the name would send.
    EXPECT_EQ(readLoginReply(post(loginUrl(kGateway), "name=+tester+&pass=tester123")),
              LoginOutcome{kRefused});
}

TEST_F(AccountServer, PrintsEachRequestAndItsAnswerButNeverThePassword) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(login(" tester ", "tester123"), LoginOutcome{kIntoTheWorld});
    ASSERT_EQ(login("tester", "wrong-one"), LoginOutcome{kRefused});

    ASSERT_TRUE(server().awaitLineStarting(
        "name=tester&pass=******&version=V3.0.0&client=1.0.3.94&sign=", 20s));
    ASSERT_TRUE(server().awaitLine(
        [](std::string_view line) { return line.find("账号或密码错误") != line.npos; }, 20s));
    const auto lines = server().lines();
    EXPECT_THAT(lines, testing::Contains("POST /login.do HTTP/1.1"));
    EXPECT_THAT(lines, testing::Contains(testing::StartsWith("answered 200 {\"retcode\":0,")));
    for (const auto& line : lines) {
        EXPECT_THAT(line, testing::Not(testing::HasSubstr("wrong-one")));
        EXPECT_THAT(line, testing::Not(testing::HasSubstr("pass=tester123")));
    }
}

TEST_F(AccountServer, PointsItsServerLineAtTheGamePortItIsGiven) {
    ASSERT_NO_FATAL_FAILURE(start({"--game-port", "7123"}));
    EXPECT_EQ(login("tester", "tester123"),
              LoginOutcome(LoggedIn{"world", {"127.0.0.1,7123/本机"}}));
}

TEST_F(AccountServer, RegistersAnyAccount) {
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(readRegistrationReply(
                  post(registerUrl(kGateway),
                       ofFormData(registrationForm("newcomer", "secret", 12345, kMachine)))),
              RegistrationOutcome{Registered{}});
}

}  // namespace
}  // namespace com::kelto::starter
