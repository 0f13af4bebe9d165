#pragma once

// The settings compiled into the program (CMake cache variables). One generated file,
// BuildConfig.cpp, defines them beside the codec's scrambling key, so changing one rebuilds that
// file only; it is built into the codec's model, the library every role may include.

#include <string_view>

namespace com::kelto::starter {

// The account server's host name or address (KELTO_GATEWAY_HOST).
extern const std::string_view GATEWAY_HOST;
// The 5 ASCII characters the login signature starts and ends with, shared with the account
// server (KELTO_SIGNING_TEXT). A secret: hash it, never show, print or log it.
extern const std::string_view SIGNING_TEXT;

}  // namespace com::kelto::starter
