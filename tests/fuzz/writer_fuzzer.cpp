// The terminal backend's writer on random screens: the input picks a
// terminal description and a locale, then a run of window operations,
// keys and updates. The keys go through the key decoder and what they give
// is typed into the current window, as read_line echoes it. Every update
// is composed by the ScreenWriter from the real description's strings, as
// the program sends it, and fed to libvterm; what libvterm then shows
// must be, cell for cell, the model's grid: each byte as the glyph the
// backend chose for it on that terminal, the colours, and the cursor
// where the grid rests it. An update may also meet a terminal
// whose screen is not known (after a resize or Ctrl-Z).

#include "e2e/vterm_screen.h"

#include "screen/backend.h"
#include "screen/key_decoder.h"
#include "screen/screen.h"
#include "screen/writer.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kzr::screen;

// clang-format off
const char* const terms[] = {"xterm-256color", "xterm", "screen", "tmux-256color",
                             "linux", "vt100", "putty", "rxvt"};
// clang-format on

class Recipe {
public:
    Recipe(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    int upto(int n) { return next() % n; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A description's strings, and what takes the terminal as the program
// does (the alternate screen, the line-drawing set made ready).
struct Described {
    TerminalStrings strings;
    std::string taking;
};

// The strings of each description and locale, read once: expanding them
// for every place on the screen is the slow part.
const Described& strings_for(const char* term, bool utf8) {
    static std::map<std::pair<std::string, bool>, Described> known;
    const auto key = std::make_pair(std::string(term), utf8);
    auto found = known.find(key);
    if (found != known.end()) return found->second;
    if (!backend::load_description(term)) {
        std::fprintf(stderr, "writer: no description of %s\n", term);
        std::abort();
    }
    // The glyphs follow the locale's character set, as in the program.
    std::setlocale(LC_CTYPE, utf8 ? "C.UTF-8" : "C");
    Described described{backend::terminal_strings(utf8), backend::expand("smcup") + backend::expand("enacs")};
    backend::drop_description();
    return known.emplace(key, std::move(described)).first->second;
}

WindowDef random_window(Recipe& r) {
    WindowDef def;
    def.x1 = static_cast<std::uint16_t>(r.upto(screen_cols));
    def.y1 = static_cast<std::uint16_t>(r.upto(screen_rows));
    def.x2 = static_cast<std::uint16_t>(def.x1 + r.upto(screen_cols - def.x1));
    def.y2 = static_cast<std::uint16_t>(def.y1 + r.upto(screen_rows - def.y1));
    const std::uint8_t look = r.next();
    def.fore = look & 0x0F;
    def.back = look >> 4;
    const std::uint8_t flags = r.next();
    def.cursor_on = flags & 1;
    def.frame_on = (flags >> 1) & 1;
    def.hidden = (flags >> 2) & 1 && (flags >> 3) & 1;
    for (int i = 0; i < 8; ++i) def.frame_chars[i] = r.next();
    def.frame_fore = r.next() & 0x0F;
    def.frame_back = r.next() & 0x0F;
    return def;
}

void check(kzr::testing::VtermScreen& terminal, ScreenWriter& writer, const TerminalStrings& strings, const char* term,
           bool utf8) {
    Grid grid = compose();
    std::string bytes;
    writer.update(grid, bytes);
    terminal.feed(bytes);
    // A terminal that cannot hide its cursor shows it at the visible rest.
    if (!grid.cursor_visible && strings.civis.empty()) {
        grid.cursor_x = grid.visible_rest_x;
        grid.cursor_y = grid.visible_rest_y;
    }
    const std::string mismatch = terminal.mismatch(grid, strings.colours, true, &strings);
    if (mismatch.empty()) return;
    std::fprintf(stderr, "writer: %s%s: %s\n%s", term, utf8 ? "" : " (no UTF-8)", mismatch.c_str(),
                 terminal.text().c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Recipe r(data, size);
    const std::uint8_t choice = r.next();
    const char* term = terms[choice % std::size(terms)];
    const bool utf8 = (choice & 0x80) == 0;
    const Described& described = strings_for(term, utf8);
    const TerminalStrings& strings = described.strings;

    reset_screen();
    ScreenWriter writer(&strings);
    kzr::testing::VtermScreen terminal(screen_cols, screen_rows, utf8);
    terminal.feed(described.taking);
    KeyDecoder decoder(utf8);
    std::vector<WindowHandle> open;
    while (r.more()) {
        switch (r.upto(11)) {
        case 0:
            if (open.size() < 16) open.push_back(win_open(random_window(r)));
            break;
        case 1:
            if (!open.empty()) {
                const std::size_t at = static_cast<std::size_t>(r.upto(static_cast<int>(open.size())));
                win_close(open[at]);
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(at));
            }
            break;
        case 2:
            if (!open.empty()) win_use(open[static_cast<std::size_t>(r.upto(static_cast<int>(open.size())))]);
            break;
        case 3: {
            const int column = r.upto(screen_cols + 2);
            win_gotoxy(column, r.upto(screen_rows + 2));
            break;
        }
        case 4: win_text_color(r.upto(16)); break;
        case 5: {
            std::string text;
            for (int n = r.upto(40); n > 0; --n) text += static_cast<char>(r.next());
            win_put_text(text);
            break;
        }
        case 6: win_clear(); break;
        case 7: {
            // Key bytes, typed where read_line would echo them.
            for (int n = r.upto(12); n > 0; --n) {
                const int code = decoder.feed(r.next());
                if (code > 0 && code < 256) win_put_text(std::string(1, static_cast<char>(code)));
            }
            if (const int code = decoder.pause(); code > 0 && code < 256)
                win_put_text(std::string(1, static_cast<char>(code)));
            break;
        }
        case 8: win_cursor_off(); break;
        case 9: writer.forget(); break;
        default: check(terminal, writer, strings, term, utf8); break;
        }
    }
    check(terminal, writer, strings, term, utf8);
    reset_screen();
    return 0;
}
