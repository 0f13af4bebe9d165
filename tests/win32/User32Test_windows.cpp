// The focus bindings on Windows. A message-only window needs no display, so this runs under
// wine without one.

#include <windows.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "starter/win32/Kernel32.h"
#include "starter/win32/User32.h"

namespace com::kelto::starter::win32 {
namespace {

const User32& user32 = User32::INSTANCE;

// A message-only window made on a thread of its own, which keeps it until the window goes.
class WindowOnAThread {
public:
    WindowOnAThread() {
        std::promise<void> made;
        thread_ = std::thread([this, &made] {
            thread_id_ = ::GetCurrentThreadId();
            window_ = ::CreateWindowExW(0, L"STATIC", L"probe", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                        nullptr, ::GetModuleHandleW(nullptr), nullptr);
            made.set_value();
            MSG message;
            while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            }
            ::DestroyWindow(window_);
        });
        made.get_future().wait();
    }
    ~WindowOnAThread() { destroy(); }

    // Gone once this returns.
    void destroy() {
        if (thread_.joinable()) {
            ::PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
            thread_.join();
        }
    }
    std::uint64_t handle() const { return reinterpret_cast<std::uintptr_t>(window_); }
    DWORD thread() const { return thread_id_; }

private:
    std::thread thread_;
    DWORD thread_id_ = 0;
    HWND window_ = nullptr;
};

TEST(User32, GivesTheThreadAndProcessOfAWindowAndFailsForOneThatIsGone) {
    WindowOnAThread window;
    ASSERT_NE(window.handle(), 0U) << "no window: " << ::GetLastError();

    std::uint32_t processId = 0;
    EXPECT_EQ(user32.GetWindowThreadProcessId(window.handle(), &processId), window.thread());
    EXPECT_EQ(processId, Kernel32::INSTANCE.GetCurrentProcessId());

    window.destroy();
    processId = 7;
    EXPECT_EQ(user32.GetWindowThreadProcessId(window.handle(), &processId), 0U);
    EXPECT_EQ(user32.GetWindowThreadProcessId(0, &processId), 0U);
    EXPECT_EQ(processId, 7U);
}

}  // namespace
}  // namespace com::kelto::starter::win32
