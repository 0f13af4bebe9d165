#pragma once

namespace com::kelto::starter::win32 {

// The binding of shell32. Windows answers through the real function; other systems stand in
// with their nearest equivalent.
class Shell32 {
public:
    // The one binding, usable from the first call on.
    static const Shell32 INSTANCE;

    // True when the process runs with administrator rights (elsewhere: effective user id 0).
    bool IsUserAnAdmin() const;

private:
    constexpr Shell32() = default;
};

}  // namespace com::kelto::starter::win32
