#include "protocol/Printer.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <vector>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define KELTO_HAS_CXXABI 1
#endif

namespace com::kelto::protocol {
namespace {

// Shared by every printer, so lines never mix whichever printer wrote them.
std::mutex outputLock;

std::string typeName(const std::exception& error) {
    std::string name = typeid(error).name();
#ifdef KELTO_HAS_CXXABI
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), &std::free);
    if (status == 0 && demangled) {
        name = demangled.get();
    }
#endif
    // Printed the way the program names its types elsewhere: dotted.
    for (std::size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at + 1)) {
        name.replace(at, 2, ".");
    }
    return name;
}

void writeLines(std::FILE* file, const std::vector<std::string>& lines) {
    std::FILE* out = file != nullptr ? file : stdout;
    const std::lock_guard lock(outputLock);
    for (const auto& line : lines) {
        std::fwrite(line.data(), 1, line.size(), out);
        // A text stream turns '\n' into the platform's line break.
        std::fputc('\n', out);
        std::fflush(out);
    }
}

void collectTrace(const std::exception& error, std::vector<std::string>& lines, bool cause) {
    lines.push_back(cause ? "Caused by: " + describe(error) : describe(error));
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& nested) {
        collectTrace(nested, lines, true);
    } catch (...) {
        lines.emplace_back("Caused by: an error of unknown type");
    }
}

}  // namespace

std::string describe(const std::exception& error) {
    std::string text = typeName(error);
    const std::string_view message = error.what();
    if (!message.empty()) {
        text += ": ";
        text += message;
    }
    return text;
}

void Printer::println(std::string_view text) const {
    writeLines(file_, {std::string(text)});
}

void Printer::printStackTrace(const std::exception& error) const {
    std::vector<std::string> lines;
    collectTrace(error, lines, false);
    writeLines(file_, lines);
}

}  // namespace com::kelto::protocol
