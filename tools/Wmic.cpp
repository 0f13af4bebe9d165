// A stand-in for the Windows management tool on Linux, answering the two queries the launcher
// asks the way the tool prints them: a header naming the property, one line per item, every
// line padded with spaces to one width and ended by CR LF, and a blank line after.
//   wmic cpu get ProcessorId     the 16 hexadecimal digits of CPUID leaf 1, EDX then EAX
//   wmic diskdrive get Caption   the model of each disk under /sys/block
// Any other query exits with status 1.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

std::vector<std::string> processorIds() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
        char id[17];
        std::snprintf(id, sizeof(id), "%08X%08X", edx, eax);
        return {id};
    }
#endif
    return {};
}

std::string trimmed(const std::string& text) {
    const auto kept = [](char c) { return static_cast<unsigned char>(c) > 32; };
    const auto first = std::find_if(text.begin(), text.end(), kept);
    const auto last = std::find_if(text.rbegin(), text.rend(), kept).base();
    return first < last ? std::string(first, last) : std::string();
}

// The disks in name order; loop, RAM and compressed-RAM devices are no drives.
std::vector<std::string> diskCaptions() {
    std::vector<std::filesystem::path> devices;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/block", error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("loop") && !name.starts_with("ram") && !name.starts_with("zram")) {
            devices.push_back(entry.path());
        }
    }
    std::sort(devices.begin(), devices.end());
    std::vector<std::string> captions;
    for (const auto& device : devices) {
        std::ifstream in(device / "device" / "model");
        std::string model;
        std::getline(in, model);
        if (!trimmed(model).empty()) {
            captions.push_back(trimmed(model));
        }
    }
    return captions;
}

void print(std::string_view header, const std::vector<std::string>& items) {
    std::size_t width = header.size();
    for (const auto& item : items) {
        width = std::max(width, item.size());
    }
    width += 2;
    const auto line = [&](std::string_view text) {
        std::string padded(text);
        padded.resize(width, ' ');
        std::fputs((padded + "\r\n").c_str(), stdout);
    };
    line(header);
    for (const auto& item : items) {
        line(item);
    }
    std::fputs("\r\n", stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> query(argv + 1, argv + argc);
    if (query == std::vector<std::string_view>{"cpu", "get", "ProcessorId"}) {
        print("ProcessorId", processorIds());
    } else if (query == std::vector<std::string_view>{"diskdrive", "get", "Caption"}) {
        print("Caption", diskCaptions());
    } else {
        std::fputs(
            "wmic: this stand-in answers only 'cpu get ProcessorId' and "
            "'diskdrive get Caption'\n",
            stderr);
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
