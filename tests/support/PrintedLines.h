#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace kelto::test {

// The lines of printed text, without their line breaks (LF here, CR LF under Windows).
inline std::vector<std::string> printedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace kelto::test
