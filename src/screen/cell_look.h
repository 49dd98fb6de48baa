// How a cell of the PC screen looks on a terminal: its colours as the
// terminal's colour numbers, and its byte where the locale cannot show
// Unicode. Free of curses, so that the rules are checked without a terminal.
#pragma once

#include <cstdint>

namespace kzr::screen {

// How a cell with a PC attribute looks on a terminal with the given number
// of colours (0 when it has none). fore and back are curses colour numbers,
// -1 when colours are not used.
struct CellLook {
    int fore = -1;
    int back = -1;
    bool bold = false;
    bool reverse = false;
    bool operator==(const CellLook&) const = default;
};
CellLook look_for_attr(std::uint8_t attr, int colours);
// A PC colour 0..15 as the terminal's colour number: ANSI order, the bright
// ones as 8..15 when the terminal has 16 colours, else as their base hue.
int terminal_colour(int pc_colour, int colours);

// For a terminal whose locale cannot show Unicode: the line-drawing letter
// (the VT100 alternate set, 'q' a horizontal line, 'l' a top-left corner,
// ...) nearest to a box or block byte, 0 for other bytes; and a plain
// ASCII stand-in 0x20..0x7E for every byte.
char line_drawing_letter(unsigned char byte);
char ascii_stand_in(unsigned char byte);

}  // namespace kzr::screen
