// The terminal's bytes for a screen update, composed by the program: free of
// curses and of any terminal, given the strings of a terminal description
// already expanded for every place and colour the screen uses. Each update
// sends only the cells that differ from what the terminal shows, moves the
// cursor the cheapest way the description offers, sets a colour only where
// it changes (foreground and background in one code where the terminal
// takes them so) and leaves nothing to undo at its end.
#pragma once

#include "screen/screen.h"

#include <string>
#include <string_view>

namespace kzr::screen {

// A terminal description's strings, padding taken out; an empty string is
// a capability the terminal lacks. (clang-tidy names the loop variables of
// the implicit copy of its array members reserved identifiers.)
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
struct TerminalStrings {
    std::string cup[screen_rows][screen_cols];  // to (column, row)
    std::string hpa[screen_cols];               // to a column of the row
    std::string cuf[screen_cols];               // n columns right
    std::string cub[screen_cols];               // n columns left
    std::string cr;                             // to column 0
    std::string fore[16];                       // by terminal colour number
    std::string back[16];
    std::string sgr0;
    std::string bold;
    std::string reverse;
    std::string smacs;  // into the line-drawing set and out again
    std::string rmacs;
    std::string el;                       // erase to the end of the row
    std::string ech[screen_cols + 1];     // erase n cells
    std::string repeat[screen_cols + 1];  // after a character: it n times more
    std::string clear;                    // erase all, cursor home
    std::string civis;
    std::string cnorm;
    int colours = 0;  // 16, 8, or 0 for none
    // The terminal erases in the current background (bce); otherwise an
    // erase gives its default colours.
    bool erases_in_colour = false;
    // A character in the last column of the last row would scroll the
    // screen (auto margins without the VT100's delayed wrap).
    bool last_cell_scrolls = false;
    // How each code page 437 byte shows: its bytes and whether they are
    // in the line-drawing set.
    struct Glyph {
        std::string bytes = " ";
        bool line_drawing = false;
    };
    Glyph glyphs[256];
};

// The pen of the terminal as the writer last set it.
struct Pen {
    bool known = false;
    int fore = -1;  // terminal colour number, -1 the terminal's default
    int back = -1;
    bool bold = false;
    bool reverse = false;
    int charset = -1;  // 0 plain, 1 line drawing, -1 unknown
};

class ScreenWriter {
public:
    explicit ScreenWriter(const TerminalStrings* strings = nullptr) : strings_(strings) {}

    // Nothing the terminal shows is known: the next update writes it all.
    void forget();
    // Appends to out the bytes that turn what the terminal shows into the
    // grid, its cursor placed and shown or hidden as the grid says (or at
    // its visible rest where the terminal cannot hide it).
    void update(const Grid& grid, std::string& out);
    // Appends the bytes that erase the screen in the terminal's own colours
    // with its plain character set, for leaving: a terminal without an
    // alternate screen then shows the shell's colours.
    void leave(std::string& out);

private:
    struct Place {
        bool known = false;
        int x = 0;
        int y = 0;
    };

    bool shown_is(int x, int y, const Cell& cell) const;
    void show(int x, int y, const Cell& cell);
    void set_pen(std::uint8_t attr, bool fore_seen, std::string& out);
    void set_charset(int charset, std::string& out);
    void move_to(int x, int y, const Grid& grid, std::string& out);
    bool rewrite_costs(int from, int to, int y, const Grid& grid, std::size_t& cost) const;
    void put_cell(int x, int y, const Cell& cell, std::string& out);
    int write_run(int x, int y, const Grid& grid, std::string& out);
    void start_screen(const Grid& grid, std::string& out);

    const TerminalStrings* strings_;
    Cell shown_[screen_rows][screen_cols];
    bool shown_known_[screen_rows][screen_cols] = {};
    bool screen_known_ = false;
    Pen pen_;
    Place cursor_;
    int cursor_shown_ = -1;  // as last sent: 1 shown, 0 hidden, -1 unknown
};

// Joins SGR settings ("ESC [ params m") into one: each part that ends in one
// gives its parameters to the joined code and sends what stands before it
// as it is; a part of another form is sent whole. Empty parts are skipped.
std::string join_settings(std::string_view first, std::string_view second, std::string_view third = {},
                          std::string_view fourth = {});

}  // namespace kzr::screen
