// The terminal backend's tables, checked without a terminal: code page 437
// to Unicode and back, the key map, the colour map and the stand-ins for a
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

// Curses' key numbers are fixed by its interface: KEY_DOWN is 0402, KEY_F0
// 0410 and so on.
TEST(TerminalKeys, FunctionKeysBecomeExtendedKeys) {
    const struct {
        int curses_code;
        int pc_key;
    } cases[] = {
        {0402, extended_key(key::down)},      {0403, extended_key(key::up)},
        {0404, extended_key(key::left)},      {0405, extended_key(key::right)},
        {0406, extended_key(key::home)},      {0550, extended_key(key::end)},
        {0523, extended_key(key::page_up)},   {0522, extended_key(key::page_down)},
        {0513, extended_key(key::insert)},    {0512, extended_key(key::del)},
        {0410 + 1, extended_key(key::f1)},    {0410 + 10, extended_key(key::f10)},
        {0410 + 11, extended_key(key::f11)},  {0410 + 12, extended_key(key::f12)},
        {0534, extended_key(key::home)},      {0535, extended_key(key::page_up)},
        {0537, extended_key(key::end)},       {0540, extended_key(key::page_down)},
        {0527, key::enter},                   {0407, key::backspace},
        {0632, 0},                            {0410 + 40, 0},  // resize, an F-key the PC lacks
    };
    for (const auto& c : cases) EXPECT_EQ(pc_key_for_curses_code(c.curses_code), c.pc_key) << std::oct << c.curses_code;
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
