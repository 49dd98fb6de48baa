#include "screen/writer.h"

#include "screen/cell_look.h"

namespace kzr::screen {

namespace {

// Gaps of unchanged cells up to this long may be written again rather than
// jumped, when that is cheaper.
constexpr int longest_rewrite = 8;

// The parameters of a part that ends in "ESC [ digits and ; m", and where
// that code begins; false for a part of another form.
bool split_setting(std::string_view part, std::size_t& begins, std::string_view& params) {
    if (part.size() < 3 || part.back() != 'm') return false;
    std::size_t at = part.size() - 1;
    while (at > 0 && ((part[at - 1] >= '0' && part[at - 1] <= '9') || part[at - 1] == ';')) --at;
    if (at < 2 || part[at - 1] != '[' || part[at - 2] != '\x1b') return false;
    begins = at - 2;
    params = part.substr(at, part.size() - 1 - at);
    return true;
}

bool is_blank(const Cell& cell) { return cell.ch == ' '; }

}  // namespace

std::string join_settings(std::string_view first, std::string_view second, std::string_view third,
                          std::string_view fourth) {
    std::string out;
    std::string joined;
    auto flush = [&] {
        if (joined.empty()) return;
        out += "\x1b[" + joined + "m";
        joined.clear();
    };
    for (std::string_view part : {first, second, third, fourth}) {
        if (part.empty()) continue;
        std::size_t begins = 0;
        std::string_view params;
        if (!split_setting(part, begins, params)) {
            flush();
            out += part;
            continue;
        }
        if (begins > 0) {
            flush();
            out += part.substr(0, begins);
        }
        if (!joined.empty()) joined += ';';
        joined += params.empty() ? std::string_view("0") : params;
    }
    flush();
    return out;
}

void ScreenWriter::forget() {
    screen_known_ = false;
    pen_ = Pen{};
    cursor_ = Place{};
    cursor_shown_ = -1;
    for (auto& row : shown_known_)
        for (bool& known : row) known = false;
}

bool ScreenWriter::shown_is(int x, int y, const Cell& cell) const {
    if (!shown_known_[y][x]) return false;
    const Cell& shown = shown_[y][x];
    if (shown == cell) return true;
    // A blank shows no foreground where the colours are not reversed.
    if (!is_blank(shown) || !is_blank(cell)) return false;
    const CellLook a = look_for_attr(shown.attr, strings_->colours);
    const CellLook b = look_for_attr(cell.attr, strings_->colours);
    return a.back == b.back && a.reverse == b.reverse && !a.reverse;
}

void ScreenWriter::show(int x, int y, const Cell& cell) {
    shown_[y][x] = cell;
    shown_known_[y][x] = true;
}

void ScreenWriter::set_pen(std::uint8_t attr, bool fore_seen, std::string& out) {
    const TerminalStrings& s = *strings_;
    const CellLook look = look_for_attr(attr, s.colours);
    std::string_view reset;
    if (!pen_.known || (pen_.bold && !look.bold && fore_seen) || (pen_.reverse && !look.reverse)) {
        reset = s.sgr0;
        const int charset = !s.rmacs.empty() && s.sgr0.find(s.rmacs) != std::string::npos ? 0 : pen_.charset;
        pen_ = Pen{true, -1, -1, false, false, charset};
    }
    const bool bold = look.bold && fore_seen && !pen_.bold;
    const bool reverse = look.reverse && !pen_.reverse;
    // A blank keeps the pen's foreground when that is not seen, but a
    // reversed blank shows its foreground as its background.
    const bool fore = look.fore >= 0 && (fore_seen || look.reverse) && look.fore != pen_.fore;
    const bool back = look.back >= 0 && look.back != pen_.back;
    std::string_view fore_code = fore ? std::string_view(s.fore[look.fore]) : std::string_view();
    std::string_view back_code = back ? std::string_view(s.back[look.back]) : std::string_view();
    std::string_view bold_code = bold ? std::string_view(s.bold) : std::string_view();
    std::string_view reverse_code = reverse ? std::string_view(s.reverse) : std::string_view();
    if (!reset.empty()) {
        std::size_t begins = 0;
        std::string_view params;
        // A reset of a form that cannot be joined goes first, on its own.
        if (!split_setting(reset, begins, params) || begins != 0) {
            out += reset;
            reset = {};
        }
    }
    const std::string attributes = join_settings(bold_code, reverse_code);
    out += join_settings(reset, attributes, fore_code, back_code);
    if (bold) pen_.bold = true;
    if (reverse) pen_.reverse = true;
    if (fore) pen_.fore = look.fore;
    if (back) pen_.back = look.back;
}

void ScreenWriter::set_charset(int charset, std::string& out) {
    if (pen_.charset == charset) return;
    out += charset ? strings_->smacs : strings_->rmacs;
    pen_.charset = charset;
}

// The cells from..to-1 of the row, already shown, written again in the
// pen as it stands: possible when each has that pen's look and charset.
bool ScreenWriter::rewrite_costs(int from, int to, int y, const Grid& grid, std::size_t& cost) const {
    if (to - from > longest_rewrite || !pen_.known) return false;
    cost = 0;
    for (int x = from; x < to; ++x) {
        const Cell& cell = grid.at(x, y);
        const TerminalStrings::Glyph& glyph = strings_->glyphs[cell.ch];
        const CellLook look = look_for_attr(cell.attr, strings_->colours);
        if (look.bold != pen_.bold || look.reverse != pen_.reverse || look.back != pen_.back) return false;
        if (!is_blank(cell) && (look.fore != pen_.fore || glyph.line_drawing != (pen_.charset == 1))) return false;
        cost += glyph.bytes.size();
    }
    return true;
}

void ScreenWriter::move_to(int x, int y, const Grid& grid, std::string& out) {
    if (cursor_.known && cursor_.x == x && cursor_.y == y) return;
    const TerminalStrings& s = *strings_;
    const std::string* best = &s.cup[y][x];
    std::size_t best_cost = best->size();
    bool rewrite = false;
    if (cursor_.known && cursor_.y == y) {
        auto consider = [&](const std::string& way) {
            if (!way.empty() && way.size() < best_cost) {
                best = &way;
                best_cost = way.size();
            }
        };
        consider(s.hpa[x]);
        if (x == 0) consider(s.cr);
        if (x > cursor_.x) consider(s.cuf[x - cursor_.x]);
        if (x < cursor_.x) consider(s.cub[cursor_.x - x]);
        std::size_t cost = 0;
        if (x > cursor_.x && rewrite_costs(cursor_.x, x, y, grid, cost) && cost < best_cost) rewrite = true;
    }
    if (rewrite) {
        for (int at = cursor_.x; at < x; ++at) out += s.glyphs[grid.at(at, y).ch].bytes;
    } else {
        out += *best;
    }
    cursor_ = {true, x, y};
}

void ScreenWriter::put_cell(int x, int y, const Cell& cell, std::string& out) {
    const TerminalStrings::Glyph& glyph = strings_->glyphs[cell.ch];
    set_pen(cell.attr, !is_blank(cell), out);
    // The plain set is taken to be in use until the line-drawing set is.
    if (!is_blank(cell) && (glyph.line_drawing || pen_.charset == 1)) set_charset(glyph.line_drawing ? 1 : 0, out);
    out += glyph.bytes;
    show(x, y, cell);
    // In the last column the cursor waits to wrap, or has wrapped: where it
    // stands is not known.
    cursor_ = x + 1 < screen_cols ? Place{true, x + 1, y} : Place{};
}

// Writes the changed cell at (x, y) and what follows it that one string
// can do as well: a blank to the end of the row or a stretch of blanks
// erased, a character repeated. Gives the column after what was done.
int ScreenWriter::write_run(int x, int y, const Grid& grid, std::string& out) {
    const TerminalStrings& s = *strings_;
    const Cell& cell = grid.at(x, y);
    int end = x + 1;
    while (end < screen_cols && grid.at(end, y) == cell) ++end;
    const int count = end - x;
    const CellLook look = look_for_attr(cell.attr, s.colours);
    if (is_blank(cell) && count > 1) {
        // An erase gives the current background where the terminal erases
        // in colour, else the default look, which is this blank's only
        // on a terminal without colours.
        const bool erases_right = s.erases_in_colour || (s.colours == 0 && !look.reverse);
        if (erases_right) {
            const std::string* erase = nullptr;
            if (end == screen_cols && !s.el.empty() && s.el.size() < static_cast<std::size_t>(count))
                erase = &s.el;
            else if (end < screen_cols && !s.ech[count].empty() &&
                     s.ech[count].size() + s.cuf[count].size() < static_cast<std::size_t>(count))
                erase = &s.ech[count];
            if (erase) {
                set_pen(cell.attr, false, out);
                out += *erase;
                for (int at = x; at < end; ++at) show(at, y, cell);
                return end;
            }
        }
    }
    put_cell(x, y, cell, out);
    // Only a plain character is repeated: some terminals (tmux among them)
    // repeat nothing after a character of several bytes or of the
    // line-drawing set.
    const TerminalStrings::Glyph& glyph = s.glyphs[cell.ch];
    if (count > 2 && !is_blank(cell) && glyph.bytes.size() == 1 && !glyph.line_drawing &&
        !s.repeat[count - 1].empty()) {
        if (s.repeat[count - 1].size() < static_cast<std::size_t>(count - 1)) {
            out += s.repeat[count - 1];
            for (int at = x + 1; at < end; ++at) show(at, y, cell);
            // Terminals differ on where a repeat leaves the cursor near the
            // row's end (libvterm wraps the next character): it is placed
            // anew.
            cursor_ = Place{};
            return end;
        }
    }
    return x + 1;
}

// The first update after the terminal was taken or changed size: the
// screen erased at once where the erase gives the look of its most common
// blank, so that only the other cells are written.
void ScreenWriter::start_screen(const Grid& grid, std::string& out) {
    screen_known_ = true;
    const TerminalStrings& s = *strings_;
    if (s.clear.empty()) return;
    int counts[256] = {};
    for (const auto& row : grid.cells)
        for (const Cell& cell : row)
            if (is_blank(cell)) ++counts[cell.attr];
    int most = 0;
    for (int attr = 1; attr < 256; ++attr)
        if (counts[attr] > counts[most]) most = attr;
    const auto attr = static_cast<std::uint8_t>(most);
    const CellLook look = look_for_attr(attr, s.colours);
    if (!s.erases_in_colour && (s.colours > 0 || look.reverse)) return;
    set_pen(attr, false, out);
    out += s.clear;
    cursor_ = {true, 0, 0};
    for (int y = 0; y < screen_rows; ++y)
        for (int x = 0; x < screen_cols; ++x) show(x, y, Cell{' ', attr});
}

void ScreenWriter::update(const Grid& grid, std::string& out) {
    const TerminalStrings& s = *strings_;
    const bool can_hide = !s.civis.empty();
    if (cursor_shown_ != 0 && !grid.cursor_visible && can_hide) {
        out += s.civis;
        cursor_shown_ = 0;
    }
    if (!screen_known_) start_screen(grid, out);
    for (int y = 0; y < screen_rows; ++y) {
        for (int x = 0; x < screen_cols;) {
            const Cell& cell = grid.at(x, y);
            const bool last = y == screen_rows - 1 && x == screen_cols - 1;
            if (shown_is(x, y, cell) || (last && s.last_cell_scrolls)) {
                ++x;
                continue;
            }
            move_to(x, y, grid, out);
            x = write_run(x, y, grid, out);
        }
    }
    if (grid.cursor_visible || can_hide)
        move_to(grid.cursor_x, grid.cursor_y, grid, out);
    else
        move_to(grid.visible_rest_x, grid.visible_rest_y, grid, out);
    if (cursor_shown_ != 1 && grid.cursor_visible) {
        out += s.cnorm;
        cursor_shown_ = 1;
    }
}

void ScreenWriter::leave(std::string& out) {
    const TerminalStrings& s = *strings_;
    out += s.sgr0;
    if (!s.rmacs.empty() && s.sgr0.find(s.rmacs) == std::string::npos) out += s.rmacs;
    out += s.clear;
    forget();
}

}  // namespace kzr::screen
