#pragma once

#include <string_view>

namespace com::kelto::tools {

// One picture cut out of a shared skin sheet: the element of style class `styleClass`, in
// state `state` (empty: its normal look), shows the sheet's pixels from (x, y) on, one to one,
// `width` by `height`. A region that starts left of or above the sheet shows transparent
// pixels there. With an `end`, the picture's last `end` columns are on the sheet a second
// time, at its right edge and the same height: an element narrower than the region shows the
// region's left part and then those columns, so its right edge is the picture's own.
struct SkinRegion {
    std::string_view styleClass;
    std::string_view state;
    std::string_view sheet;
    int x, y, width, height;
    int end = 0;
};

// The regions the style sheet cuts out of the sheets. global.css says the same in its own
// terms; the skin generator paints these regions and the style tests hold the two together.
inline constexpr SkinRegion skinRegions[] = {
    {"login-header", "", "skin/login/bg1.png", 5, 650, 870, 80},
    {"login-footer", "", "skin/login/bg1.png", -5, 735, 870, 60},
    {"login-left", "", "skin/login/bg1.png", 540, 60, 394, 40},
    {"login-right", "", "skin/login/bg1.png", 540, 20, 394, 40},
    {"btn-close", "", "skin/login/bg2.png", 982, 148, 23, 23},
    {"servers-button", "", "skin/login/bg2.png", 1, 367, 124, 43},
    {"servers-button", "hover", "skin/login/bg2.png", 129, 367, 124, 43},
    {"servers-button", "pressed", "skin/login/bg2.png", 257, 367, 124, 43},
    {"text-input", "", "skin/login/bg3.png", 138, 76, 154, 35},
    {"text-input-small", "", "skin/login/bg3.png", 555, 115, 218, 23, 4},
    {"info-window", "", "skin/login/bg5.png", 10, 0, 342, 215},
};

struct SkinSheet {
    std::string_view path;
    int width, height;
};

// The sheets' sizes; the style sheet's cuts count from their edges.
inline constexpr SkinSheet skinSheets[] = {
    {"skin/login/bg1.png", 1000, 800},
    {"skin/login/bg2.png", 1024, 416},
    {"skin/login/bg3.png", 800, 160},
    {"skin/login/bg5.png", 362, 215},
};

}  // namespace com::kelto::tools
