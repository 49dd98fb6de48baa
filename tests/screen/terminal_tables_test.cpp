// The terminal backend's tables, checked without a terminal: code page 437
// to Unicode and back, the key names, the locale rule, the size notice, the colour map and the stand-ins for a
// terminal without Unicode.

#include "screen/colours.h"
#include "screen/cp437.h"
#include "screen/screen.h"
#include "screen/terminal.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kzr::screen {
namespace {

// Decodes one UTF-8 character; -1 unless the text is exactly one.
long decode_one(const std::string& text) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.size() == 1 && b(0) < 0x80) return b(0);
    if (text.size() == 2 && (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80)
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    if (text.size() == 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80)
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return -1;
}

TEST(Cp437, KnownGlyphs) {
    const struct {
        unsigned char byte;
        char32_t glyph;
    } cases[] = {
        {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x03, U'\u2665'}, {0x0A, U'\u25D9'},
        {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},
        {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'},
        {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'},
        {0xD9, U'\u2518'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'},
        {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const auto& c : cases) EXPECT_EQ(cp437_to_unicode[c.byte], c.glyph) << int(c.byte);
}

// Every byte has a glyph of its own, ASCII is itself, and the UTF-8 form
// decodes back to the table's character.
TEST(Cp437, EveryByteItsOwnGlyph) {
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        const char32_t glyph = cp437_to_unicode[static_cast<std::size_t>(b)];
        if (b >= 0x20 && b < 0x7F) {
            EXPECT_EQ(glyph, static_cast<char32_t>(b));
        }
        if (b != 0x00) {
            EXPECT_TRUE(seen.insert(glyph).second) << "byte " << b << " repeats a glyph";
        }
        EXPECT_EQ(decode_one(cp437_utf8(static_cast<unsigned char>(b))), static_cast<long>(glyph)) << b;
    }
}

TEST(TerminalKeys, TypedCharactersBecomePcCodes) {
    for (std::uint32_t c = 1; c < 0x80; ++c) EXPECT_EQ(pc_key_for_char(c), static_cast<int>(c));
    // Characters of the upper half come back as their code page 437 byte.
    for (int b = 0x80; b < 256; ++b) EXPECT_EQ(pc_key_for_char(cp437_to_unicode[static_cast<std::size_t>(b)]), b);
    EXPECT_EQ(pc_key_for_char(0), 0);
    EXPECT_EQ(pc_key_for_char(0x4E00), 0);   // not in the code page
    EXPECT_EQ(pc_key_for_char(0x263A), 0);   // a control byte's picture is no key
}

// The description names of keys; the keypad's corners by their place.
TEST(TerminalKeys, CapabilityNamesBecomePcCodes) {
    const struct {
        const char* name;
        int pc_key;
    } cases[] = {
        {"kcuu1", extended_key(key::up)},     {"kcud1", extended_key(key::down)},
        {"kcub1", extended_key(key::left)},   {"kcuf1", extended_key(key::right)},
        {"kpp", extended_key(key::page_up)},  {"knp", extended_key(key::page_down)},
        {"khome", extended_key(key::home)},   {"kend", extended_key(key::end)},
        {"kich1", extended_key(key::insert)}, {"kdch1", extended_key(key::del)},
        {"kf1", extended_key(key::f1)},       {"kf10", extended_key(key::f10)},
        {"kf11", extended_key(key::f11)},     {"kf12", extended_key(key::f12)},
        {"ka1", extended_key(key::home)},     {"ka3", extended_key(key::page_up)},
        {"kc1", extended_key(key::end)},      {"kc3", extended_key(key::page_down)},
        {"kent", key::enter},                 {"kf13", 0},
        {"cup", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(pc_key_for_capability(c.name), c.pc_key) << c.name;
}

TEST(TerminalLocale, PlainLocaleWithoutLcAllUsesUtf8) {
    const struct {
        const char* lc_all;
        const char* ctype;
        bool utf8;
    } cases[] = {
        {nullptr, "C", true},          {"", "C", true},           {nullptr, "POSIX", true},
        {"C", "C", false},             {"POSIX", "POSIX", false}, {nullptr, "C.UTF-8", false},
        {nullptr, "en_GB.UTF-8", false}, {nullptr, "de_DE.ISO-8859-1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(use_utf8_for_plain_locale(c.lc_all, c.ctype), c.utf8)
            << (c.lc_all ? c.lc_all : "unset") << " " << c.ctype;
}

TEST(TerminalNotice, SaysTheSizeAndHowToGoOn) {
    EXPECT_EQ(notice_lines(80, 24), (std::vector<std::string>{
                                         "Kazerin needs a screen of 80 x 25; this one is 80 x 24.",
                                         "Enlarge the window to 25 rows, or press Ctrl-C to quit.",
                                     }));
    EXPECT_EQ(notice_lines(60, 20), (std::vector<std::string>{
                                         "Kazerin needs a screen of 80 x 25; this one is 60 x 20.",
                                         "Enlarge the window to 80 columns and 25 rows, or press",
                                         "Ctrl-C to quit.",
                                     }));
    EXPECT_EQ(notice_lines(70, 30)[1], "Enlarge the window to 80 columns, or press Ctrl-C to quit.");
    // Narrow and short: by words, a word longer than a line cut, no more
    // lines than rows.
    EXPECT_EQ(notice_lines(10, 3), (std::vector<std::string>{"Kazerin", "needs a", "screen of"}));
    for (const std::string& line : notice_lines(4, 50)) EXPECT_LE(line.size(), 4u) << line;
    EXPECT_TRUE(notice_lines(0, 0).empty());
}

TEST(TerminalColours, PcOrderToAnsiOrder) {
    const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc) {
        EXPECT_EQ(terminal_colour(pc, 256), ansi[pc]) << pc;
        EXPECT_EQ(terminal_colour(pc, 8), ansi[pc] & 7) << pc;
    }
}

TEST(TerminalColours, CellLooks) {
    const struct {
        int fore, back, colours;
        CellLook look;
    } cases[] = {
        {colour::white, colour::blue, 256, {15, 4, false, false}},
        {colour::white, colour::blue, 16, {15, 4, false, false}},
        {colour::white, colour::blue, 8, {7, 4, true, false}},
        {colour::light_grey, colour::black, 8, {7, 0, false, false}},
        {colour::blue, colour::light_grey, 256, {4, 7, false, false}},
        {colour::white, colour::magenta, 8, {7, 5, true, false}},
        // Without colours only what stands on grey or magenta shows reversed.
        {colour::white, colour::blue, 0, {-1, -1, false, false}},
        {colour::light_grey, colour::black, 0, {-1, -1, false, false}},
        {colour::white, colour::magenta, 0, {-1, -1, false, true}},
        {colour::black, colour::light_grey, 0, {-1, -1, false, true}},
        {colour::blue, colour::light_grey, 0, {-1, -1, false, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(look_for_attr(make_attr(c.fore, c.back), c.colours), c.look)
            << c.fore << " on " << c.back << " with " << c.colours;
}

TEST(TerminalFallback, FrameBytesDrawAsLineDrawing) {
    const unsigned char double_set[] = {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC};
    const unsigned char single_set[] = {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9};
    const std::string letters = "lqkxxmqj";
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(line_drawing_letter(double_set[i]), letters[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(line_drawing_letter(single_set[i]), letters[static_cast<std::size_t>(i)]) << i;
    }
    for (int b = 0xB0; b <= 0xDF; ++b)
        EXPECT_NE(std::string("aqxlkmjtuvwnh0").find(line_drawing_letter(static_cast<unsigned char>(b))),
                  std::string::npos)
            << b;
    EXPECT_EQ(line_drawing_letter('A'), 0);
    EXPECT_EQ(line_drawing_letter(0xE0), 0);
}

// Whatever the byte, a terminal without Unicode gets a printable ASCII
// character, and ASCII is left as it is.
TEST(TerminalFallback, AsciiStandIns) {
    for (int b = 0; b < 256; ++b) {
        const char c = ascii_stand_in(static_cast<unsigned char>(b));
        EXPECT_GE(c, 0x20) << b;
        EXPECT_LT(c, 0x7F) << b;
        if (b >= 0x20 && b < 0x7F) {
            EXPECT_EQ(c, static_cast<char>(b));
        }
    }
    EXPECT_EQ(ascii_stand_in(0x00), ' ');
    EXPECT_EQ(ascii_stand_in(0x82), 'e');  // e acute
    EXPECT_EQ(ascii_stand_in(0x9A), 'U');  // U umlaut
}

}  // namespace
}  // namespace kzr::screen
