#pragma once

#include <ostream>

namespace kelto::test {

// Test rows show by their names, in test lists and in failures. GoogleTest finds it by the
// row's namespace, so a test file brings it there: `using ::kelto::test::PrintTo;`.
template <typename Case>
requires requires(const Case& c) {
    c.name;
}
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

}  // namespace kelto::test
