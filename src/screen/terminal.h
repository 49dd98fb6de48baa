// The terminal the program runs on: shows the composed screen and turns the
// terminal's keys into PC key codes. The only part of the program that
// speaks curses; this header keeps curses out of everyone else's sight.
#pragma once

#include "screen/key_decoder.h"
#include "screen/screen.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kzr::screen {

// Takes the terminal into full-screen mode for its lifetime and gives it
// back when destroyed. Ctrl-C, SIGTERM, a hang-up or the end of input end
// the process from within wait_key (status 130, 143, 129) with the terminal
// given back; a crash restores the terminal's modes before it goes on.
// Only one may exist at a time.
class Terminal : public Display {
public:
    // Throws std::runtime_error when curses cannot use the terminal.
    Terminal();
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void present(const Grid& grid) override;
    int wait_key() override;
};

// The backend's tables and rules, free of curses so they can be checked
// without a terminal. The key decoder is in key_decoder.h.
//
// A terminal description's name of a key (its capability name: "kcuu1",
// "knp", "kf1", ...) to the key's PC code; 0 for names of no key.
int pc_key_for_capability(std::string_view name);

// The locale rule: a character-type locale of plain C or POSIX, while
// LC_ALL (the first argument) is unset or empty, gives way to C.UTF-8 for
// the screen and the keys. LC_ALL=C keeps the terminal's line-drawing set.
bool use_utf8_for_plain_locale(const char* lc_all, const char* ctype_locale);

// The notice shown while the terminal is smaller than the screen, in lines
// of at most cols characters and no more than rows lines: the size needed
// and the size it is, then how to go on.
std::vector<std::string> notice_lines(int cols, int rows);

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
