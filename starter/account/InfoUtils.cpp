#include "starter/account/InfoUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/Process.h"
#include "protocol/Utf8.h"
#include "starter/account/AccountProtocol.h"

namespace com::kelto::starter {
namespace {

using platform::Process;

bool isSiteLocal(const std::array<std::uint8_t, 4>& address) {
    return address[0] == 10 || (address[0] == 172 && (address[1] & 0xF0) == 16) ||
           (address[0] == 192 && address[1] == 168);
}

// The standard output of one run of wmic, line by line. A line ends at LF, CR or CR LF and is
// decoded as UTF-8 (the line ends are bytes that never occur inside a UTF-8 sequence). Reading
// waits at most until InfoUtils::TOOL_LIMIT after the start.
class ToolLines {
public:
    ToolLines(const char* group, const char* property)
        : tool_(Process::start({"wmic", group, "get", property},
                               {.searchPath = true, .readOutput = true})),
          deadline_(std::chrono::steady_clock::now() + InfoUtils::TOOL_LIMIT) {}
    ~ToolLines() { close(); }
    ToolLines(const ToolLines&) = delete;
    ToolLines& operator=(const ToolLines&) = delete;

    // The next line, nothing once the output has ended. Throws std::system_error when reading
    // fails or the time is over.
    std::optional<std::string> next() {
        for (;;) {
            while (at_ < got_) {
                const char c = bytes_[at_++];
                if (afterCr_ && c == '\n') {
                    afterCr_ = false;
                    continue;
                }
                afterCr_ = c == '\r';
                if (c == '\r' || c == '\n') {
                    return take();
                }
                pending_ += c;
            }
            if (ended_) {
                return pending_.empty() ? std::nullopt : std::optional(take());
            }
            got_ = tool_->readOutput(bytes_, deadline_);
            at_ = 0;
            ended_ = got_ == 0;
        }
    }
    // Closes the reader; a failed close changes nothing that was read.
    void close() noexcept {
        try {
            tool_->closeOutput();
        } catch (...) {
        }
    }
    // Waits for the tool's end, until the time is over; whether it ended.
    bool ended() const { return tool_->waitFor(deadline_); }

private:
    std::string take() {
        std::string line = protocol::decodeUtf8(
            {reinterpret_cast<const std::uint8_t*>(pending_.data()), pending_.size()});
        pending_.clear();
        return line;
    }

    std::unique_ptr<Process> tool_;
    Process::Deadline deadline_;
    char bytes_[512];
    std::size_t got_ = 0;
    std::size_t at_ = 0;
    bool ended_ = false;
    std::string pending_;
    bool afterCr_ = false;
};

// The tool's value on `line`, or nothing for a blank line or its header (which names the
// queried property; tested before trimming, case and all).
std::optional<std::string> valueOn(const std::string& line, const char* header) {
    std::string value = trimmed(line);
    if (value.empty() || line.find(header) != std::string::npos) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string localMacAddress(const std::vector<platform::NetworkInterface>& interfaces) {
    for (const auto& candidate : interfaces) {
        if (candidate.virtualSubInterface || candidate.loopback || !candidate.up) {
            continue;
        }
        // An address of 127.x is never site-local, so this test skips it too.
        if (std::none_of(candidate.ipv4.begin(), candidate.ipv4.end(), isSiteLocal)) {
            continue;
        }
        if (candidate.hardwareAddress.empty()) {
            return InfoUtils::UNKNOWN;
        }
        std::string text;
        for (const std::uint8_t byte : candidate.hardwareAddress) {
            char pair[3];
            std::snprintf(pair, sizeof(pair), "%02x", byte);
            text += text.empty() ? "" : "-";
            text += pair;
        }
        return text;
    }
    return InfoUtils::UNKNOWN;
}

std::string InfoUtils::getLocalMacAddress() {
    try {
        return localMacAddress(platform::networkInterfaces());
    } catch (...) {
        return UNKNOWN;
    }
}

// Reads only until the value's line and leaves the tool to end on its own.
std::string InfoUtils::getCPUSerialNumber() {
    try {
        ToolLines lines("cpu", "ProcessorId");
        while (const auto line = lines.next()) {
            if (auto value = valueOn(*line, "ProcessorId")) {
                return *value;
            }
        }
        return UNKNOWN;
    } catch (...) {
        return UNKNOWN;
    }
}

// Waits for the tool to end, then takes the first drive it listed. The output is taken in while
// the tool runs, so a tool with more to say than a pipe holds cannot stall on a full pipe.
std::string InfoUtils::getDiskSerialNumber() {
    try {
        ToolLines lines("diskdrive", "Caption");
        std::vector<std::string> all;
        while (auto line = lines.next()) {
            all.push_back(std::move(*line));
        }
        lines.close();
        if (!lines.ended()) {
            return UNKNOWN;
        }
        for (const auto& line : all) {
            if (auto value = valueOn(line, "Caption")) {
                return *value;
            }
        }
        return UNKNOWN;
    } catch (...) {
        return UNKNOWN;
    }
}

}  // namespace com::kelto::starter
