// A terminal in memory: libvterm fed the bytes the program wrote, read back
// cell by cell and compared with the window model's grid, so that the
// program's bytes are checked as a terminal reads them.
#pragma once

#include "screen/screen.h"
#include "screen/writer.h"

#include <memory>
#include <string>
#include <string_view>

namespace kzr::testing {

class VtermScreen {
public:
    // utf8: the terminal decodes UTF-8, else one byte is one character.
    VtermScreen(int cols, int rows, bool utf8);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(std::string_view bytes);

    // The first cell whose character or look differs from the grid as a
    // terminal of that many colours (16, 8 or 0) and locale shows it, or
    // "": the character set's glyph where the locale lacks the character,
    // the colours of cell_look.h. The foreground and character set of a
    // blank are not seen, so they are not compared. With with_cursor, the
    // cursor must also stand where the grid rests it. With glyphs, each
    // byte is to show as the writer's glyph for it instead.
    std::string mismatch(const screen::Grid& grid, int colours, bool with_cursor = false,
                         const screen::TerminalStrings* glyphs = nullptr) const;

    // The first cell that is not a blank in the terminal's own colours, or "".
    std::string first_not_plain() const;

    // The screen as text, one line a row, for a failure's message.
    std::string text() const;
    // Whether the terminal is on its alternate screen.
    bool alternate() const { return alternate_; }

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    bool utf8_;
    bool alternate_ = false;
    int cols_;
    int rows_;
};

}  // namespace kzr::testing
