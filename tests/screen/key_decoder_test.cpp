// The key decoder on byte strings: every sequence of its table, what each
// emulator sends for each key (the table of terminal-keys measurements,
// the keypad in application mode and left numeric), sequences split by a
// pause, sequences of no key dropped whole, Escape alone and with a key,
// UTF-8.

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

// clang-format off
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
    {"c1_ss3_and_strings_as_utf8", {"\xc2\x8fP\xc2\x90q\x07\xc2\x9d" "0;t\x07y"}, {f1, 'y'}},
    // Escape alone, then a key within the delay (or Alt and the key: the
    // same bytes), twice, and before a sequence.
    {"lone_escape", {"\x1b"}, {key::escape}},
    {"escape_then_letter", {"\x1bv"}, {'v'}},
    {"escape_then_letters", {"\x1b" "ab"}, {'a', 'b'}},
    {"escape_then_digit_and_space", {"\x1b" "1\x1b "}, {'1', ' '}},
    {"escape_then_enter", {"\x1b\r"}, {key::enter}},
    {"escape_then_backspace", {"\x1b\x7f"}, {127}},
    {"escape_then_code_page_letter", {"\x1b\xc3\xa9"}, {0x82}},
    {"escape_escape", {"\x1b\x1b"}, {key::escape, key::escape}},
    {"escape_then_arrow", {"\x1b\x1b[A"}, {key::escape, up}},
    {"escape_inside_sequence", {"\x1b[1\x1b[B"}, {down}},
    {"control_byte_ends_sequence", {"\x1b[1\rx"}, {key::enter, 'x'}},
    // DEL and a byte past ASCII are no part of a sequence either: the
    // sequence is dropped and they type, and the letter after them too.
    {"delete_ends_sequence", {"\x1b[1\x7f" "A"}, {127, 'A'}},
    {"utf8_letter_ends_sequence", {"\x1b[1\xc3\xa9" "A"}, {0x82, 'A'}},
    // The Escape that ends a string begins the key after it, unless it is
    // the string terminator's.
    {"osc_ended_by_arrow", {"\x1b]0;title\x1b[A"}, {up}},
    {"dcs_ended_by_function_key", {"\x1bP+q544e\x1bOP"}, {f1}},
    {"osc_ended_by_escape_and_letter", {"\x1b]0;x\x1bv"}, {'v'}},
    // Split by a pause longer than the escape delay: the part before it is
    // dropped (or is Escape), what follows types.
    {"arrow_split_after_escape", {"\x1b", "[A"}, {key::escape, '[', 'A'}},
    {"arrow_split_inside", {"\x1b[", "A"}, {'A'}},
    {"string_ended_by_pause", {"\x1b]0;tit", "x"}, {'x'}},
    // Plain keys, UTF-8 and what the PC cannot type.
    {"plain", {"ux\r\x7f\x08 ~"}, {'u', 'x', key::enter, 127, 8, ' ', '~'}},
    {"line_feed_is_enter", {"\n"}, {key::enter}},
    {"nul_is_no_key", {std::string("\0a", 2)}, {'a'}},
    {"utf8_code_page_letters", {"\xc3\xa9\xc3\xbc\xe2\x96\x91"}, {0x82, 0x81, 0xB0}},
    {"utf8_outside_code_page", {"\xe4\xb8\x80z"}, {'z'}},
    {"utf8_broken", {"\xc3z\x80\xff\xed\xa0\x80y"}, {'z', 'y'}},
    // Overlong forms of '/' and of a code page letter in two, three and
    // four bytes: no character has them.
    {"utf8_overlong", {"\xc0\xafq\xe0\x80\xafq\xf0\x80\x80\xafq\xe0\x83\xa9q\xc1\xbfq"}, {'q', 'q', 'q', 'q', 'q'}},
    {"utf8_shortest_forms", {"\xc3\xa9\xe0\xa0\x80\xf0\x90\x80\x80q"}, {0x82, 'q'}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Bytes, Decoding, ::testing::ValuesIn(decode_cases),
                         [](const ::testing::TestParamInfo<DecodeCase>& param_info) { return param_info.param.label; });

// ------------------------------------------------ every row of the table

struct RowCase {
    const char* label;
    const char* bytes;
    int code;
};

std::ostream& operator<<(std::ostream& out, const RowCase& c) { return out << c.label; }

class TableRow : public ::testing::TestWithParam<RowCase> {};

// Each sequence of the decoder's own table, its code whatever a terminal
// description says.
TEST_P(TableRow, IsItsKey) {
    EXPECT_EQ(pc_key_for_sequence(GetParam().bytes), GetParam().code);
    EXPECT_EQ(decode({GetParam().bytes}), std::vector<int>{GetParam().code});
}

const RowCase table_rows[] = {
    {"csi_up", "\x1b[A", up},
    {"csi_down", "\x1b[B", down},
    {"csi_right", "\x1b[C", right},
    {"csi_left", "\x1b[D", left},
    {"ss3_up", "\x1bOA", up},
    {"ss3_down", "\x1bOB", down},
    {"ss3_right", "\x1bOC", right},
    {"ss3_left", "\x1bOD", left},
    {"csi_home", "\x1b[H", home},
    {"csi_end", "\x1b[F", end},
    {"ss3_home", "\x1bOH", home},
    {"ss3_end", "\x1bOF", end},
    {"csi_centre", "\x1b[E", centre},
    {"ss3_centre", "\x1bOE", centre},
    {"csi_g_centre", "\x1b[G", centre},
    {"ss3_g_centre", "\x1bOG", centre},
    {"st_insert", "\x1b[4h", insert},
    {"st_delete", "\x1b[P", del},
    {"vt220_home", "\x1b[1~", home},
    {"vt220_insert", "\x1b[2~", insert},
    {"vt220_delete", "\x1b[3~", del},
    {"vt220_end", "\x1b[4~", end},
    {"vt220_page_up", "\x1b[5~", page_up},
    {"vt220_page_down", "\x1b[6~", page_down},
    {"rxvt_home", "\x1b[7~", home},
    {"rxvt_end", "\x1b[8~", end},
    {"keypad_7", "\x1bOw", home},
    {"keypad_8", "\x1bOx", up},
    {"keypad_9", "\x1bOy", page_up},
    {"keypad_4", "\x1bOt", left},
    {"keypad_5", "\x1bOu", centre},
    {"keypad_6", "\x1bOv", right},
    {"keypad_1", "\x1bOq", end},
    {"keypad_2", "\x1bOr", down},
    {"keypad_3", "\x1bOs", page_down},
    {"keypad_0", "\x1bOp", insert},
    {"keypad_point", "\x1bOn", del},
    {"keypad_enter", "\x1bOM", key::enter},
    {"pf1", "\x1bOP", f1},
    {"pf2", "\x1bOQ", extended_key(key::f2)},
    {"pf3", "\x1bOR", extended_key(key::f3)},
    {"pf4", "\x1bOS", extended_key(key::f4)},
    {"vt220_f1", "\x1b[11~", f1},
    {"vt220_f2", "\x1b[12~", extended_key(key::f2)},
    {"vt220_f3", "\x1b[13~", extended_key(key::f3)},
    {"vt220_f4", "\x1b[14~", extended_key(key::f4)},
    {"vt220_f5", "\x1b[15~", extended_key(key::f5)},
    {"vt220_f6", "\x1b[17~", extended_key(key::f6)},
    {"vt220_f7", "\x1b[18~", extended_key(key::f7)},
    {"vt220_f8", "\x1b[19~", extended_key(key::f8)},
    {"vt220_f9", "\x1b[20~", extended_key(key::f9)},
    {"vt220_f10", "\x1b[21~", extended_key(key::f10)},
    {"vt220_f11", "\x1b[23~", extended_key(key::f11)},
    {"vt220_f12", "\x1b[24~", extended_key(key::f12)},
    {"linux_f1", "\x1b[[A", f1},
    {"linux_f2", "\x1b[[B", extended_key(key::f2)},
    {"linux_f3", "\x1b[[C", extended_key(key::f3)},
    {"linux_f4", "\x1b[[D", extended_key(key::f4)},
    {"linux_f5", "\x1b[[E", extended_key(key::f5)},
    {"back_tab", "\x1b[Z", extended_key(key::back_tab)},
};

INSTANTIATE_TEST_SUITE_P(Sequences, TableRow, ::testing::ValuesIn(table_rows),
                         [](const ::testing::TestParamInfo<RowCase>& param_info) { return param_info.param.label; });

// ------------------------------------------- the keypad left numeric

struct SentKey {
    const char* key;
    std::string bytes;  // empty: the emulator sends nothing for it
    std::vector<int> codes;
};

struct EmulatorCase {
    const char* label;
    std::vector<SentKey> keys;
};

std::ostream& operator<<(std::ostream& out, const EmulatorCase& c) { return out << c.label; }

class NumericKeypad : public ::testing::TestWithParam<EmulatorCase> {};

// What each emulator sends with the keypad numeric (the program sends no
// ESC =): with NumLock on the keypad types, with it off it moves, in every
// emulator of the measurements.
TEST_P(NumericKeypad, NumLockDecides) {
    for (const SentKey& k : GetParam().keys)
        EXPECT_EQ(decode({k.bytes}), k.codes) << k.key << " " << ::testing::PrintToString(k.bytes);
}

// NumLock on, every emulator and tmux alike: the same bytes as the main keys.
const std::vector<SentKey> numlock_on = {
    {"KP 0..9", "0123456789", {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}},
    {"KP . / * - +", "./*-+", {'.', '/', '*', '-', '+'}},
    {"KP Enter", "\r", {key::enter}},
};

// NumLock off with the cursor keys in application mode (what the program
// sets), then the keys that differ with them in normal mode.
std::vector<SentKey> numlock_off(const char* kp0, const char* kp1, const char* kp5, const char* kp7,
                                 const char* kp_point, const char* kp_enter) {
    auto codes_of = [](const char* bytes, int code) { return *bytes ? std::vector<int>{code} : std::vector<int>{}; };
    return {
        {"KP 0 (Insert)", kp0, codes_of(kp0, insert)},
        {"KP 1 (End)", kp1, codes_of(kp1, end)},
        {"KP 2 4 6 8", "\x1bOB\x1bOD\x1bOC\x1bOA", {down, left, right, up}},
        {"KP 3 9", "\x1b[6~\x1b[5~", {page_down, page_up}},
        {"KP 5", kp5, codes_of(kp5, centre)},
        {"KP 7 (Home)", kp7, codes_of(kp7, home)},
        {"KP . (Delete)", kp_point, codes_of(kp_point, del)},
        {"KP / * - +", "/*-+", {'/', '*', '-', '+'}},
        {"KP Enter", kp_enter, {key::enter}},
        {"cursor keys in normal mode", "\x1b[B\x1b[D\x1b[C\x1b[A", {down, left, right, up}},
    };
}

std::vector<SentKey> with(std::vector<SentKey> keys, const std::vector<SentKey>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

// clang-format off
const EmulatorCase emulator_cases[] = {
    {"numlock_on", numlock_on},
    {"xterm", with(numlock_off("\x1b[2~", "\x1bOF", "\x1bOE", "\x1bOH", "\x1b[3~", "\r"),
                   {{"Home End, cursor keys normal", "\x1b[H\x1b[F", {home, end}},
                    {"KP 5, cursor keys normal", "\x1b[E", {centre}}})},
    {"pterm", with(numlock_off("\x1b[2~", "\x1b[4~", "\x1bOG", "\x1b[1~", "\x1b[3~", "\r"),
                   {{"KP 5, cursor keys normal", "\x1b[G", {centre}}})},
    {"urxvt", numlock_off("\x1b[2~", "\x1b[8~", "", "\x1b[7~", "\x1b[3~", "\r")},
    {"st", with(numlock_off("\x1b[4h", "\x1b[4~", "\x1b[E", "\x1b[1~", "\x1b[P", "\r"),
                {{"Home, cursor keys normal", "\x1b[H", {home}}})},
    {"mlterm", with(numlock_off("\x1b[2~", "\x1bOF", "\x1b[E", "\x1bOH", "", "\r"),
                    {{"Home End, cursor keys normal", "\x1b[H\x1b[F", {home, end}},
                     {"main Delete", "\x1b[3~", {del}}})},
    {"tmux_in_xterm", numlock_off("\x1b[2~", "\x1b[4~", "\x1bOE", "\x1b[1~", "\x1b[3~", "\n")},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Emulators, NumericKeypad, ::testing::ValuesIn(emulator_cases),
                         [](const ::testing::TestParamInfo<EmulatorCase>& param_info) {
                             return param_info.param.label;
                         });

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
    EXPECT_FALSE(decoder.name_sequence("\x1bx", up));   // not a control sequence
    EXPECT_FALSE(decoder.name_sequence("\x1b[1", up));  // unfinished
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
    // A byte past ASCII ends a sequence here as it does in UTF-8.
    EXPECT_EQ(decode({"\x1bO\351A\x1b[1\374A"}, KeyDecoder(false)), (std::vector<int>{0x82, 'A', 0x81, 'A'}));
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
    // clang-format off
    const struct {
        const char* value;
        int ms;
    } cases[] = {
        {nullptr, 100}, {"", 100}, {"25", 25}, {"0", 0}, {"250", 250}, {"99999999999", 10000},
        {"-5", 100},    {"5ms", 100}, {" 5", 100}, {"+5", 100},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(escape_delay_ms(c.value), c.ms) << (c.value ? c.value : "unset");
}

}  // namespace
}  // namespace kzr::screen
