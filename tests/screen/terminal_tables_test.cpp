// The terminal backends' tables and rules, checked without a terminal:
// code page 437 to Unicode (against the system's own table) and back, the
// key names, the cursor keys' mode, the locale rule, the size notice, the
// colour map and the stand-ins for a terminal without Unicode.

#include "screen/cell_look.h"
#include "screen/colours.h"
#include "bbs/cp437.h"
#include "screen/key_decoder.h"
#include "screen/notice.h"
#include "screen/screen.h"
#include "screen/terminal_rules.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <set>
#include <string>

namespace kzr::screen {
namespace {

using bbs::cp437_to_unicode;
using bbs::cp437_utf8;

// Decodes one UTF-8 character; -1 unless the text is exactly one.
long decode_one(const std::string& text) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.size() == 1 && b(0) < 0x80) return b(0);
    if (text.size() == 2 && (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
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

// The pictures the PC's character generator draws for the control bytes,
// where the system's code page table has the controls themselves; a blank
// cell holds 0x00, which shows as a space.
constexpr char32_t pc_control_glyphs[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};
constexpr char32_t pc_delete_glyph = U'\u2302';  // 0x7F, a house

// Every byte against the system's own code page 437 (glibc's iconv), but
// for the controls, which the screen shows as the PC's pictures.
TEST(Cp437, EveryByteAsTheSystemsCodePage) {
    const iconv_t to_utf8 = iconv_open("UTF-8", "CP437");
    if (to_utf8 == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv has no CP437 here";
    for (int b = 0; b < 256; ++b) {
        char32_t expected = 0;
        if (b < 0x20) {
            expected = pc_control_glyphs[b];
        } else if (b == 0x7F) {
            expected = pc_delete_glyph;
        } else {
            char in[1] = {static_cast<char>(b)};
            char out[8] = {};
            char* in_at = in;
            char* out_at = out;
            std::size_t in_left = 1;
            std::size_t out_left = sizeof out;
            ASSERT_NE(iconv(to_utf8, &in_at, &in_left, &out_at, &out_left), static_cast<std::size_t>(-1)) << b;
            expected = static_cast<char32_t>(decode_one(std::string(out, sizeof out - out_left)));
        }
        EXPECT_EQ(static_cast<std::uint32_t>(cp437_to_unicode[static_cast<std::size_t>(b)]),
                  static_cast<std::uint32_t>(expected))
            << "byte 0x" << std::hex << b;
    }
    iconv_close(to_utf8);
}

TEST(TerminalKeys, TypedCharactersBecomePcCodes) {
    for (std::uint32_t c = 1; c < 0x80; ++c) EXPECT_EQ(pc_key_for_char(c), static_cast<int>(c));
    // Characters of the upper half come back as their code page 437 byte.
    for (int b = 0x80; b < 256; ++b) EXPECT_EQ(pc_key_for_char(cp437_to_unicode[static_cast<std::size_t>(b)]), b);
    EXPECT_EQ(pc_key_for_char(0), 0);
    EXPECT_EQ(pc_key_for_char(0x4E00), 0);  // not in the code page
    EXPECT_EQ(pc_key_for_char(0x263A), 0);  // a control byte's picture is no key
}

// The description names of keys; the keypad's corners by their place.
TEST(TerminalKeys, CapabilityNamesBecomePcCodes) {
    // clang-format off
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
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(pc_key_for_capability(c.name), c.pc_key) << c.name;
}

struct LocaleCase {
    const char* label;
    LocaleEnvironment env;
    const char* loaded;  // what setlocale made of it; nullptr: not installed
    bool c_utf8;
};

std::ostream& operator<<(std::ostream& out, const LocaleCase& c) { return out << c.label; }

class LocaleRule : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleRule, DecidesWhetherTheScreenUsesCUtf8) {
    EXPECT_EQ(use_c_utf8(GetParam().env, GetParam().loaded), GetParam().c_utf8);
}

const LocaleCase locale_cases[] = {
    // A plain locale nobody asked for with LC_ALL: the server's is unset.
    {"all_unset", {}, "C", true},
    {"lc_all_empty", {"", nullptr, nullptr}, "C", true},
    {"lang_posix", {nullptr, nullptr, "POSIX"}, "POSIX", true},
    {"lc_ctype_c_over_utf8_lang", {nullptr, "C", "en_GB.UTF-8"}, "C", true},
    // Asked for with LC_ALL, the line-drawing set stays.
    {"lc_all_c", {"C", nullptr, nullptr}, "C", false},
    {"lc_all_posix", {"POSIX", nullptr, "en_GB.UTF-8"}, "POSIX", false},
    // Installed locales are used as they are.
    {"c_utf8", {nullptr, nullptr, "C.UTF-8"}, "C.UTF-8", false},
    {"installed_utf8", {nullptr, nullptr, "en_GB.UTF-8"}, "en_GB.UTF-8", false},
    {"installed_latin1", {"de_DE.ISO-8859-1", nullptr, nullptr}, "de_DE.ISO-8859-1", false},
    // A UTF-8 locale this machine lacks still means UTF-8, however spelt
    // and whichever variable decides.
    {"missing_utf8_lc_all", {"en_US.UTF-8", nullptr, nullptr}, nullptr, true},
    {"missing_utf8_spelt_utf8", {"en_US.utf8", nullptr, nullptr}, nullptr, true},
    {"missing_utf8_lc_ctype", {nullptr, "de_DE.UTF-8@euro", "C"}, nullptr, true},
    {"missing_utf8_lang", {nullptr, nullptr, "fr_FR.Utf-8"}, nullptr, true},
    {"missing_latin1_lc_all", {"de_DE.ISO-8859-1", nullptr, "en_US.UTF-8"}, nullptr, false},
    {"missing_without_codeset", {"en_US", nullptr, nullptr}, nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(Environments, LocaleRule, ::testing::ValuesIn(locale_cases),
                         [](const ::testing::TestParamInfo<LocaleCase>& param_info) { return param_info.param.label; });

// The keypad's switch to application mode (ESC =) is left out; what sets
// the cursor keys' mode stays.
TEST(TerminalKeys, CursorKeysModeLeavesTheKeypadNumeric) {
    EXPECT_EQ(cursor_keys_mode("\x1b[?1h\x1b="), "\x1b[?1h");  // xterm, putty, screen, vt100
    EXPECT_EQ(cursor_keys_mode("\x1b="), "");                  // rxvt-unicode
    EXPECT_EQ(cursor_keys_mode("\x1b=\x1b[?1h"), "\x1b[?1h");
    EXPECT_EQ(cursor_keys_mode(""), "");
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
