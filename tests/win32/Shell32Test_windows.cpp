#include <gtest/gtest.h>
#include <windows.h>

#include "starter/win32/Shell32.h"

namespace com::kelto::starter::win32 {
namespace {

// What Windows documents the call to mean: the token is a member of BUILTIN\Administrators.
bool tokenIsAdministrator() {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                  0, 0, 0, 0, 0, &administrators)) {
        ADD_FAILURE() << "AllocateAndInitializeSid failed: " << GetLastError();
        return false;
    }
    BOOL member = FALSE;
    if (!CheckTokenMembership(nullptr, administrators, &member)) {
        ADD_FAILURE() << "CheckTokenMembership failed: " << GetLastError();
    }
    FreeSid(administrators);
    return member != FALSE;
}

TEST(Shell32, AdministratorIsAMemberOfTheAdministratorsGroup) {
    EXPECT_EQ(Shell32::INSTANCE.IsUserAnAdmin(), tokenIsAdministrator());
}

}  // namespace
}  // namespace com::kelto::starter::win32
