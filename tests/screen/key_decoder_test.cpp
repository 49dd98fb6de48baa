// The key decoder on byte strings: what each emulator sends for each key
// (the table of terminal-keys measurements), sequences split by a pause,
// sequences of no key dropped whole, Escape alone and with a key, UTF-8.

#include "screen/key_decoder.h"
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kzr::screen {
namespace {

// Feeds each piece in turn, with a pause (nothing more within the escape
// delay) after each one.
std::vector<int> decode(const std::vector<std::string>& pieces, KeyDecoder decoder = KeyDecoder()) {
    std::vector<int> codes;
    for (const std::string& piece : pieces) {
        for (char c : piece)
            if (const int code = decoder.feed(static_cast<unsigned char>(c))) codes.push_back(code);
        if (const int code = decoder.pause()) codes.push_back(code);
    }
    return codes;
}

const int up = extended_key(key::up);
const int down = extended_key(key::down);
const int left = extended_key(key::left);
const int right = extended_key(key::right);
const int page_up = extended_key(key::page_up);
const int page_down = extended_key(key::page_down);
const int home = extended_key(key::home);
const int end = extended_key(key::end);
const int insert = extended_key(key::insert);
const int del = extended_key(key::del);
const int centre = extended_key(0x4C);
const int f1 = extended_key(key::f1);

struct DecodeCase {
    const char* label;
    std::vector<std::string> pieces;
    std::vector<int> codes;
};

std::ostream& operator<<(std::ostream& out, const DecodeCase& c) { return out << c.label; }

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, GivesThePcCodes) {
    EXPECT_EQ(decode(GetParam().pieces), GetParam().codes);
    // A pause only where the table puts one: bytes that come in one burst
    // decode the same whether they came in one read or byte by byte.
    std::string all;
    for (const std::string& piece : GetParam().pieces) all += piece;
    if (GetParam().pieces.size() == 1) {
        KeyDecoder decoder;
        std::vector<int> codes;
        for (char c : all) {
            if (const int code = decoder.feed(static_cast<unsigned char>(c))) codes.push_back(code);
        }
        if (const int code = decoder.pause()) codes.push_back(code);
        EXPECT_EQ(codes, GetParam().codes);
    }
}

const DecodeCase decode_cases[] = {
    // Cursor keys in both modes and the editing keys.
    {"cursor_keys", {"\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOB\x1bOC\x1bOD"}, {up, down, right, left, up, down, right, left}},
    {"pages", {"\x1b[5~\x1b[6~"}, {page_up, page_down}},
    {"home_end_xterm", {"\x1bOH\x1bOF\x1b[H\x1b[F"}, {home, end, home, end}},
    {"home_end_vt220", {"\x1b[1~\x1b[4~"}, {home, end}},
    {"home_end_rxvt", {"\x1b[7~\x1b[8~"}, {home, end}},
    {"insert_delete", {"\x1b[2~\x1b[3~"}, {insert, del}},
    // The application keypad, 7 8 9 4 5 6 1 2 3 0 . and Enter.
    {"keypad", {"\x1bOw\x1bOx\x1bOy\x1bOt\x1bOu\x1bOv\x1bOq\x1bOr\x1bOs\x1bOp\x1bOn\x1bOM"},
     {home, up, page_up, left, centre, right, end, down, page_down, insert, del, key::enter}},
    {"keypad_centre_xterm", {"\x1b[E\x1bOE"}, {centre, centre}},
    {"function_keys", {"\x1bOP\x1bOS\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~"},
     {f1, extended_key(0x3E), f1, extended_key(0x3F), extended_key(0x40), extended_key(key::f10),
      extended_key(key::f11), extended_key(key::f12)}},
    {"linux_console_function_keys", {"\x1b[[A\x1b[[E"}, {f1, extended_key(0x3F)}},
    {"shift_tab", {"\x1b[Z"}, {extended_key(0x0F)}},
    // Sequences of no key are dropped whole, their letters with them.
    {"unknown_csi", {"\x1b[2xa"}, {'a'}},
    {"csi_with_modifiers", {"\x1b[1;5Ab"}, {'b'}},
    {"csi_private_and_intermediate", {"\x1b[?25h\x1b[2 qc"}, {'c'}},
    {"unknown_ss3", {"\x1bOjx"}, {'x'}},
    {"ss3_with_modifier", {"\x1bO2Px"}, {'x'}},
    {"very_long_csi", {"\x1b[" + std::string(300, '1') + "Ax"}, {'x'}},
    {"osc_bel", {"\x1b]0;title x\x07y"}, {'y'}},
    {"osc_st", {"\x1b]0;x\x1b\\y"}, {'y'}},
    {"dcs", {"\x1bP+q544e\x1b\\z"}, {'z'}},
    {"apc_pm_sos", {"\x1b_x\x07\x1b^x\x07\x1bXx\x07q"}, {'q'}},
    {"c1_csi_as_utf8", {"\xc2\23331mx"}, {'x'}},
    // Escape alone, with a key (Alt), twice, and before a sequence.
    {"lone_escape", {"\x1b"}, {key::escape}},
    {"alt_letter", {"\x1bx"}, {}},
    {"alt_enter", {"\x1b\r"}, {}},
    {"escape_escape", {"\x1b\x1b"}, {key::escape, key::escape}},
    {"escape_then_arrow", {"\x1b\x1b[A"}, {key::escape, up}},
    {"escape_inside_sequence", {"\x1b[1\x1b[B"}, {down}},
    {"control_byte_ends_sequence", {"\x1b[1\rx"}, {key::enter, 'x'}},
    // Split by a pause longer than the escape delay: the part before it is
    // dropped (or is Escape), what follows types.
    {"arrow_split_after_escape", {"\x1b", "[A"}, {key::escape, '[', 'A'}},
    {"arrow_split_inside", {"\x1b[", "A"}, {'A'}},
    {"string_ended_by_pause", {"\x1b]0;tit", "x"}, {'x'}},
    // Plain keys, UTF-8 and what the PC cannot type.
    {"plain", {"ux\r\x7f\x08 ~"}, {'u', 'x', key::enter, 127, 8, ' ', '~'}},
    {"nul_is_no_key", {std::string("\0a", 2)}, {'a'}},
    {"utf8_code_page_letters", {"\xc3\xa9\xc3\xbc\xe2\x96\x91"}, {0x82, 0x81, 0xB0}},
    {"utf8_outside_code_page", {"\xe4\xb8\x80z"}, {'z'}},
    {"utf8_broken", {"\xc3z\x80\xff\xed\xa0\x80y"}, {'z', 'y'}},
    {"utf8_overlong", {"\xc0\xafq"}, {'q'}},
};

INSTANTIATE_TEST_SUITE_P(Bytes, Decoding, ::testing::ValuesIn(decode_cases),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.label; });

// What each emulator sends (NumLock off, keypad in application mode) gives
// one code for one key, whichever emulator sent it.
TEST(KeyDecoder, EveryEmulatorsKeysGiveTheSameCodes) {
    const struct {
        int code;
        std::vector<std::string> sent;  // xterm, PuTTY, urxvt, st, mlterm, tmux keypad
    } keys[] = {
        {up, {"\x1bOA", "\x1b[A", "\x1bOx"}},
        {down, {"\x1bOB", "\x1b[B", "\x1bOr"}},
        {left, {"\x1bOD", "\x1b[D", "\x1bOt"}},
        {right, {"\x1bOC", "\x1b[C", "\x1bOv"}},
        {page_up, {"\x1b[5~", "\x1bOy"}},
        {page_down, {"\x1b[6~", "\x1bOs"}},
        {home, {"\x1bOH", "\x1b[1~", "\x1b[7~", "\x1bOw"}},
        {end, {"\x1bOF", "\x1b[4~", "\x1b[8~", "\x1bOq"}},
        {f1, {"\x1bOP", "\x1b[11~"}},
    };
    for (const auto& k : keys)
        for (const std::string& bytes : k.sent) EXPECT_EQ(decode({bytes}), std::vector<int>{k.code}) << bytes.substr(1);
}

// A description's name for a sequence the table holds changes nothing
// (putty's and mlterm's ka3 is keypad 3, PgDn); one the table lacks is
// taken; no name can make a code the program does not read.
TEST(KeyDecoder, TerminalDescriptionsAddButDoNotOverride) {
    KeyDecoder decoder;
    EXPECT_FALSE(decoder.name_sequence("\x1bOs", page_up));
    EXPECT_TRUE(decoder.name_sequence("\x1b[25~", f1));
    EXPECT_FALSE(decoder.name_sequence("\x1b[25~", page_up));  // named once
    EXPECT_FALSE(decoder.name_sequence("\x1b[26~", extended_key(0x99)));
    EXPECT_FALSE(decoder.name_sequence("\x1bx", up));      // not a control sequence
    EXPECT_FALSE(decoder.name_sequence("\x1b[1", up));     // unfinished
    EXPECT_FALSE(decoder.name_sequence("\x08", key::backspace));
    EXPECT_EQ(decode({"\x1bOs\x1b[25~\x1b[26~"}, decoder), (std::vector<int>{page_down, f1}));
}

TEST(KeyDecoder, PendingWhileASequenceIsUnfinished) {
    KeyDecoder decoder;
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(decoder.feed(0x1B), 0);
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(decoder.feed('['), 0);
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(decoder.feed('B'), down);
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(decoder.feed(0xC3), 0);
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(decoder.pause(), 0);
    EXPECT_EQ(decoder.feed('a'), 'a');
}

TEST(KeyDecoder, WithoutUtf8EachByteIsACharacter) {
    EXPECT_EQ(decode({"\351\374a\2331Ab"}, KeyDecoder(false)), (std::vector<int>{0x82, 0x81, 'a', 'b'}));
}

TEST(KeyDecoder, KeyCodesTheProgramReads) {
    for (int c = 1; c < 256; ++c) EXPECT_TRUE(is_key_code(c)) << c;
    EXPECT_FALSE(is_key_code(0));
    EXPECT_FALSE(is_key_code(256));
    for (int code : {up, down, left, right, page_up, page_down, home, end, insert, del, centre, f1})
        EXPECT_TRUE(is_key_code(code)) << code;
    EXPECT_FALSE(is_key_code(extended_key(0x01)));
    EXPECT_FALSE(is_key_code(0x1000 | key::up));
}

TEST(KeyDecoder, EscapeDelayFromTheEnvironment) {
    const struct {
        const char* value;
        int ms;
    } cases[] = {
        {nullptr, 100}, {"", 100}, {"25", 25}, {"0", 0}, {"250", 250}, {"99999999999", 10000},
        {"-5", 100},    {"5ms", 100}, {" 5", 100}, {"+5", 100},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_delay_ms(c.value), c.ms) << (c.value ? c.value : "unset");
}

}  // namespace
}  // namespace kzr::screen
