#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "starter/win32/Shell32.h"

namespace com::kelto::starter::win32 {
namespace {

// Root counts as administrator; the same program started by an ordinary user must not.
TEST(Shell32, OnlyRootIsAdministrator) {
    if (::geteuid() != 0) {
        EXPECT_FALSE(Shell32::INSTANCE.IsUserAnAdmin());
        GTEST_SKIP() << "the root half needs root";
    }
    EXPECT_TRUE(Shell32::INSTANCE.IsUserAnAdmin());

    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "no user 'nobody' to drop to";
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool dropped = ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0;
        ::_exit(!dropped ? 2 : Shell32::INSTANCE.IsUserAnAdmin() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: nobody taken for an administrator, 2: could not drop root";
}

}  // namespace
}  // namespace com::kelto::starter::win32
