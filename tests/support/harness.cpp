/*
 * Turns key scripts into key codes, hands them to the code under test and draws composed grids as
 * rows of text or colour letters for comparison. ScreenTest::run parses a script and gives the
 * codes to a ScriptedDisplay, whose wait_key throws once they are used up; run catches that and
 * reports an unfinished screen. The text pictures are built on text_at, and rows_equal prints them
 * on a mismatch. Program state is shared between tests, so the fixture resets it on both sides of
 * each one.
 */
#include "support/harness.h"

#include "app/program_state.h"
#include "bbs/cp437.h"

#include <sstream>
#include <stdexcept>

namespace kzr::testing {

void reset_all() { app::reset_program_state(); }

int ScriptedDisplay::wait_key() {
    // Throwing is the way out of a screen loop that would otherwise wait for ever. The position
    // stays put, so a further wait throws again.
    if (next_ >= keys_.size()) throw KeysExhausted{};
    return keys_[next_++];
}

std::vector<int> parse_keys(std::string_view script) {
    // The transparent comparison std::less<> lets find take a string_view without building a
    // string.
    static const std::map<std::string, int, std::less<>> names = {
        {"Up", screen::extended_key(screen::key::up)},
        {"Down", screen::extended_key(screen::key::down)},
        {"Left", screen::extended_key(screen::key::left)},
        {"Right", screen::extended_key(screen::key::right)},
        {"PgUp", screen::extended_key(screen::key::page_up)},
        {"PgDn", screen::extended_key(screen::key::page_down)},
        {"Home", screen::extended_key(screen::key::home)},
        {"End", screen::extended_key(screen::key::end)},
        {"Ins", screen::extended_key(screen::key::insert)},
        {"Del", screen::extended_key(screen::key::del)},
        {"F1", screen::extended_key(screen::key::f1)},
        {"F2", screen::extended_key(screen::key::f2)},
        {"F3", screen::extended_key(screen::key::f3)},
        {"F4", screen::extended_key(screen::key::f4)},
        {"F5", screen::extended_key(screen::key::f5)},
        {"F6", screen::extended_key(screen::key::f6)},
        {"F7", screen::extended_key(screen::key::f7)},
        {"F8", screen::extended_key(screen::key::f8)},
        {"F9", screen::extended_key(screen::key::f9)},
        {"F10", screen::extended_key(screen::key::f10)},
        {"F11", screen::extended_key(screen::key::f11)},
        {"F12", screen::extended_key(screen::key::f12)},
        {"Enter", screen::key::enter},
        {"Esc", screen::key::escape},
        {"Bs", screen::key::backspace},
        {"Del127", 127},
        {"0", 0},
        {"<", '<'},
    };
    std::vector<int> keys;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] == '<') {
            // Starting two characters on gives a name at least one character, which is what makes
            // "<<>" work: with i = 0 the search starts at index 2, finds the ">" there and leaves
            // "<" as the name.
            std::size_t close = script.find('>', i + 2);
            if (close == std::string_view::npos) throw std::invalid_argument("unclosed key name");
            auto found = names.find(script.substr(i + 1, close - i - 1));
            if (found == names.end()) throw std::invalid_argument(std::string(script.substr(i)));
            keys.push_back(found->second);
            // The loop's own increment then steps past the ">".
            i = close;
        } else {
            // The cast keeps bytes from 0x80 up positive where plain char is signed.
            keys.push_back(static_cast<unsigned char>(script[i]));
        }
    }
    return keys;
}

std::string text_at(const screen::Grid& grid, int x, int y, int length) {
    std::string out;
    // The length counts cells, not bytes, as a glyph may take several bytes in UTF-8. Cells beyond
    // the right edge are left out, so the result can be shorter than asked for.
    for (int c = x; c < x + length && c < screen::screen_cols; ++c) out += bbs::cp437_utf8(grid.at(c, y).ch);
    return out;
}

std::string text_row(const screen::Grid& grid, int row) { return text_at(grid, 0, row, screen::screen_cols); }

std::vector<std::string> text_rows(const screen::Grid& grid) {
    std::vector<std::string> rows;
    for (int y = 0; y < screen::screen_rows; ++y) rows.push_back(text_row(grid, y));
    return rows;
}

std::vector<std::string> colour_rows(const screen::Grid& grid, const Legend& legend) {
    std::vector<std::string> rows;
    for (int y = 0; y < screen::screen_rows; ++y) {
        std::string row;
        for (int x = 0; x < screen::screen_cols; ++x) {
            auto found = legend.find(grid.at(x, y).attr);
            row += found == legend.end() ? '?' : found->second;
        }
        rows.push_back(row);
    }
    return rows;
}

::testing::AssertionResult rows_equal(const std::vector<std::string>& actual,
                                      const std::vector<std::string>& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::ostringstream out;
    out << "pictures differ\n";
    std::size_t n = std::max(actual.size(), expected.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string a = i < actual.size() ? actual[i] : "<none>";
        const std::string e = i < expected.size() ? expected[i] : "<none>";
        out << (a == e ? "   " : "!! ") << i << "\n    got: |" << a << "|\n";
        if (a != e) out << "   want: |" << e << "|\n";
    }
    return ::testing::AssertionFailure() << out.str();
}

void ScreenTest::SetUp() { reset_all(); }

// This runs before the fixture's members are destroyed, so display_ still exists during the reset.
void ScreenTest::TearDown() { reset_all(); }

}  // namespace kzr::testing
