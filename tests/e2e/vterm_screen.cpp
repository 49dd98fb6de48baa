/*
 * Interprets terminal output with libvterm in memory and compares the result with a grid of wanted
 * cells. Bytes given to feed change the libvterm screen, and the reading methods then fetch that
 * screen cell by cell without altering it. The constructor first asks a throwaway terminal what
 * the line-drawing set shows for each letter, so expected and shown glyphs come from the same
 * library. Comparisons work on code points and colour numbers, and an empty string means that
 * nothing differed.
 */
#include "e2e/vterm_screen.h"

#include "screen/cell_look.h"
#include "bbs/cp437.h"

#include <vterm.h>

#include <sstream>

namespace kzr::testing {

namespace {

// Appends one code point in its shortest UTF-8 form. U+2500, for instance, takes the three-byte
// branch and gives E2 94 80.
void put_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Default is a flag that libvterm keeps beside the colour's kind, so it is tested before the
// palette index; otherwise a default colour could come back as a number.
int colour_number(const VTermColor& c, bool fore) {
    if (fore ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;  // a colour the program never sends
}

// The user pointer is the owning object's alternate_ flag, registered in the constructor.
// Returning 1 tells libvterm that the property was handled.
int on_alternate(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_ALTSCREEN) *static_cast<bool*>(user) = value->boolean != 0;
    return 1;
}

}  // namespace

struct VtermScreen::Parts {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    // libvterm keeps only a pointer to this table, so it has to live as long as vt.
    VTermScreenCallbacks callbacks{};
    // What the line-drawing set shows each letter as, read from libvterm
    // itself.
    std::uint32_t line_drawing[128] = {};
};

VtermScreen::VtermScreen(int cols, int rows, bool utf8)
    : parts_(std::make_unique<Parts>()), utf8_(utf8), cols_(cols), rows_(rows) {
    // One row of two columns is enough: each letter lands in column 0 and the carriage return
    // brings the cursor back, so the next letter overwrites it. Entries outside 0x20..0x7E stay 0.
    VTerm* probe = vterm_new(1, 2);
    VTermScreen* probe_screen = vterm_obtain_screen(probe);
    vterm_screen_reset(probe_screen, 1);
    for (int letter = 0x20; letter < 0x7F; ++letter) {
        const char bytes[] = {'\x1b', '(', '0', static_cast<char>(letter), '\r'};
        vterm_input_write(probe, bytes, sizeof bytes);
        VTermScreenCell cell{};
        vterm_screen_get_cell(probe_screen, VTermPos{0, 0}, &cell);
        parts_->line_drawing[letter] = cell.chars[0];
    }
    vterm_free(probe);

    parts_->vt = vterm_new(rows, cols);
    vterm_set_utf8(parts_->vt, utf8 ? 1 : 0);
    parts_->screen = vterm_obtain_screen(parts_->vt);
    // Without this libvterm has no second buffer and ignores a switch to the alternate screen, so
    // alternate_ would never become true.
    vterm_screen_enable_altscreen(parts_->screen, 1);
    parts_->callbacks.settermprop = on_alternate;
    vterm_screen_set_callbacks(parts_->screen, &parts_->callbacks, &alternate_);
    vterm_screen_reset(parts_->screen, 1);
}

// Freeing the terminal also frees its screen. The destructor is defined here because unique_ptr
// needs the complete Parts to delete it.
VtermScreen::~VtermScreen() { vterm_free(parts_->vt); }

// A sequence may be split between calls, as libvterm keeps its parsing state from one write to the
// next.
void VtermScreen::feed(std::string_view bytes) {
    vterm_input_write(parts_->vt, bytes.data(), bytes.size());
    vterm_screen_flush_damage(parts_->screen);
}

// The character of a glyph's bytes: one UTF-8 character, or one byte.
std::uint32_t first_character(const std::string& bytes, bool utf8) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (!utf8 || lead < 0x80) return lead;
    const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 following bytes. C3 A9
    // gives 3, then (3 << 6) | 0x29 = 0xE9.
    std::uint32_t c = lead & (0x3Fu >> more);
    for (int i = 1; i <= more && i < static_cast<int>(bytes.size()); ++i)
        c = (c << 6) | (static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]) & 0x3Fu);
    return c;
}

std::string VtermScreen::mismatch(const screen::Grid& grid, int colours, bool with_cursor,
                                  const screen::TerminalStrings* glyphs) const {
    for (int y = 0; y < screen::screen_rows && y < rows_; ++y) {
        for (int x = 0; x < screen::screen_cols && x < cols_; ++x) {
            const screen::Cell& want = grid.at(x, y);
            VTermScreenCell got{};
            vterm_screen_get_cell(parts_->screen, VTermPos{y, x}, &got);
            // A cell that was never written or was erased holds 0, which looks the same as a
            // space.
            const std::uint32_t shown = got.chars[0] == 0 ? U' ' : got.chars[0];
            std::uint32_t expected = 0;
            bool line_drawing = false;
            if (glyphs) {
                const screen::TerminalStrings::Glyph& glyph = glyphs->glyphs[want.ch];
                line_drawing = glyph.line_drawing;
                expected = line_drawing ? parts_->line_drawing[static_cast<unsigned char>(glyph.bytes[0]) & 0x7F]
                                        : first_character(glyph.bytes, utf8_);
            } else if (utf8_) {
                expected = bbs::cp437_to_unicode[want.ch];
            } else if (want.ch >= 0x20 && want.ch < 0x7F) {
                expected = want.ch;
            } else if (const char letter = screen::line_drawing_letter(want.ch)) {
                expected = parts_->line_drawing[static_cast<unsigned char>(letter)];
                line_drawing = true;
            } else {
                expected = static_cast<unsigned char>(screen::ascii_stand_in(want.ch));
            }
            const bool blank = expected == U' ';
            const screen::CellLook look = screen::look_for_attr(want.attr, colours);
            std::ostringstream where;
            where << "cell (" << x << "," << y << "): ";
            if (shown != expected) {
                std::string a, b;
                put_utf8(a, shown);
                put_utf8(b, expected);
                return where.str() + "'" + a + "' for '" + b + "'" + (line_drawing ? " (line drawing)" : "");
            }
            if ((got.attrs.reverse != 0) != look.reverse) return where.str() + "reverse";
            if (colour_number(got.bg, false) != look.back) return where.str() + "background";
            // Reverse and background show even on a blank, so they were checked above. A reversed
            // blank is painted in its foreground colour, so it goes on to the remaining checks.
            if (blank && !look.reverse) continue;
            if (colour_number(got.fg, true) != look.fore) return where.str() + "foreground";
            if ((got.attrs.bold != 0) != look.bold) return where.str() + "bold";
        }
    }
    // Reached only when all compared cells match, so a wrong cell is reported before a wrong
    // cursor.
    if (with_cursor) {
        VTermPos cursor{};
        vterm_state_get_cursorpos(vterm_obtain_state(parts_->vt), &cursor);
        if (cursor.row != grid.cursor_y || cursor.col != grid.cursor_x)
            return "cursor at (" + std::to_string(cursor.col) + "," + std::to_string(cursor.row) + ") for (" +
                   std::to_string(grid.cursor_x) + "," + std::to_string(grid.cursor_y) + ")";
    }
    return "";
}

// Covers the whole terminal, not just the part a grid would fill. The foreground and bold of a
// blank are ignored.
std::string VtermScreen::first_not_plain() const {
    for (int y = 0; y < rows_; ++y) {
        for (int x = 0; x < cols_; ++x) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(parts_->screen, VTermPos{y, x}, &cell);
            if ((cell.chars[0] != 0 && cell.chars[0] != U' ') || colour_number(cell.bg, false) != -1 ||
                cell.attrs.reverse)
                return "cell (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    }
    return "";
}

std::string VtermScreen::text() const {
    std::string out;
    for (int y = 0; y < rows_; ++y) {
        for (int x = 0; x < cols_; ++x) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(parts_->screen, VTermPos{y, x}, &cell);
            // Empty cells become spaces so that later characters keep their columns.
            put_utf8(out, cell.chars[0] == 0 ? U' ' : cell.chars[0]);
        }
        out += '\n';
    }
    return out;
}

}  // namespace kzr::testing
