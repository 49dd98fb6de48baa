// The 16 PC text colours and how a terminal shows them.
#pragma once

#include <array>

namespace kzr::screen {

namespace colour {
constexpr int black = 0;
constexpr int blue = 1;
constexpr int green = 2;
constexpr int cyan = 3;
constexpr int red = 4;
constexpr int magenta = 5;
constexpr int brown = 6;
constexpr int light_grey = 7;
constexpr int dark_grey = 8;
constexpr int light_blue = 9;
constexpr int light_green = 10;
constexpr int light_cyan = 11;
constexpr int light_red = 12;
constexpr int light_magenta = 13;
constexpr int yellow = 14;
constexpr int white = 15;
}  // namespace colour

// The ANSI colour number (0..7) of each PC colour's base hue. The orders
// differ: PC counts blue, green, cyan, red; ANSI counts red, green, yellow,
// blue. A PC colour of 8 and above is the bright form of colour & 7.
extern const std::array<int, 8> pc_to_ansi;

constexpr bool is_bright(int pc_colour) { return (pc_colour & 0x08) != 0; }

}  // namespace kzr::screen
