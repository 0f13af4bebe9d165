# Script mode: writes OUT, a C++ file defining SYMBOL() over the bytes of INPUTS.
set(body "")
set(entries "")
set(index 0)
foreach(input IN LISTS INPUTS)
    get_filename_component(name ${input} NAME)
    file(READ ${input} hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR size "${hexLength} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x..,){32})" "\\1\n    " bytes "${bytes}")
    string(APPEND body "const unsigned char data${index}[${size} + 1] = {\n    ${bytes}0};\n")
    string(APPEND entries "        {\"/${name}\", {data${index}, ${size}}},\n")
    math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUT}.tmp "// Generated from the files it names; do not edit.
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace {
${body}}

namespace com::kelto::starter {
const std::vector<std::pair<std::string_view, std::span<const unsigned char>>>& ${SYMBOL}() {
    static const std::vector<std::pair<std::string_view, std::span<const unsigned char>>> files{
${entries}    };
    return files;
}
}  // namespace com::kelto::starter
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
