#pragma once

#include <exception>
#include <string_view>

#include "protocol/Printer.h"

namespace com::kelto::starter {

// The log of the launcher and the relay: lines on standard output, UTF-8, no levels.
class LogHelper {
public:
    static const protocol::Printer out;

    static void println(std::string_view text);
    // The error's description line, then its trace, which repeats that line first.
    static void println(const std::exception& error);

    LogHelper() = delete;
};

}  // namespace com::kelto::starter
