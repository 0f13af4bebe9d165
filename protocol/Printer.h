#pragma once

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

namespace com::kelto::protocol {

// A line printer over standard output: UTF-8 bytes as given, the platform's line break, a
// flush after every line. Lines from all printers and threads come out whole.
class Printer {
public:
    constexpr Printer() = default;
    // Prints to `file` instead of standard output.
    explicit constexpr Printer(std::FILE* file) : file_(file) {}

    void println(std::string_view text) const;

    // The error's trace: its description line, then "Caused by: " and the description of each
    // nested cause. C++ keeps no call frames, so there are no frame lines.
    void printStackTrace(const std::exception& error) const;

private:
    std::FILE* file_ = nullptr;
};

// "qualified.type.Name: message", or the type name alone for an empty message.
std::string describe(const std::exception& error);

}  // namespace com::kelto::protocol
