// The console's key events as the PC codes the screens take: the console
// reports the keyboard's scan codes, so an extended key is its scan code,
// and a character its code page 437 byte.

#include "screen/console.h"
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kzr::screen {
namespace {

// One key event and the code it must give. The event's values are the virtual key, the scan code,
// the character and whether Shift is down; a repeat count may follow and is left out here.
struct KeyCase {
    const char* name;
    ConsoleKey event;
    // A character gives its byte, so é is 0x82; a key without one gives an extended code. 0 means
    // no key for the screens, as for Shift alone or for Ā, which code page 437 lacks.
    int code;
};

std::ostream& operator<<(std::ostream& out, const KeyCase& c) { return out << c.name; }

// Virtual keys and scan codes as a PC keyboard gives them.
constexpr unsigned vk_tab = 0x09, vk_shift = 0x10, vk_prior = 0x21, vk_next = 0x22, vk_end = 0x23, vk_home = 0x24,
                   vk_up = 0x26, vk_down = 0x28, vk_clear = 0x0C, vk_delete = 0x2E, vk_f1 = 0x70, vk_f11 = 0x7A,
                   vk_f12 = 0x7B, vk_return = 0x0D, vk_escape = 0x1B, vk_cancel = 0x03;

class ConsoleKeyTest : public ::testing::TestWithParam<KeyCase> {};

// The cases fix which part of an event wins. Shift+Tab carries a tab character and is still the
// extended back tab; Page Down with a scan code of 0 is known by its virtual key; Ctrl+Break has
// no character and gives the same interrupt as Ctrl+C.
TEST_P(ConsoleKeyTest, GivesThePcCode) { EXPECT_EQ(pc_key_for_console_key(GetParam().event), GetParam().code); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Console, ConsoleKeyTest,
    ::testing::Values(
        KeyCase{"Letter", {0x55, 0x16, U'u', false}, 'u'},
        KeyCase{"CapitalLetter", {0x55, 0x16, U'U', true}, 'U'},
        KeyCase{"Enter", {vk_return, 0x1C, U'\r', false}, key::enter},
        KeyCase{"Escape", {vk_escape, 0x01, 0x1B, false}, key::escape},
        KeyCase{"CodePage437Letter", {0xDE, 0x28, U'é', false}, 0x82},
        KeyCase{"CharacterOutsideCodePage437", {0x41, 0x1E, U'Ā', false}, 0},
        KeyCase{"Down", {vk_down, 0x50, 0, false}, extended_key(key::down)},
        KeyCase{"Up", {vk_up, 0x48, 0, false}, extended_key(key::up)},
        KeyCase{"PgDn", {vk_next, 0x51, 0, false}, extended_key(key::page_down)},
        KeyCase{"PgUp", {vk_prior, 0x49, 0, false}, extended_key(key::page_up)},
        KeyCase{"Home", {vk_home, 0x47, 0, false}, extended_key(key::home)},
        KeyCase{"End", {vk_end, 0x4F, 0, false}, extended_key(key::end)},
        KeyCase{"Delete", {vk_delete, 0x53, 0, false}, extended_key(key::del)},
        KeyCase{"KeypadCentre", {vk_clear, 0x4C, 0, false}, extended_key(key::centre)},
        KeyCase{"F1", {vk_f1, 0x3B, 0, false}, extended_key(key::f1)},
        KeyCase{"F11HasItsPcCodeNotItsScanCode", {vk_f11, 0x57, 0, false}, extended_key(key::f11)},
        KeyCase{"F12HasItsPcCodeNotItsScanCode", {vk_f12, 0x58, 0, false}, extended_key(key::f12)},
        KeyCase{"PutInWithoutAScanCode", {vk_next, 0, 0, false}, extended_key(key::page_down)},
        KeyCase{"ShiftTab", {vk_tab, 0x0F, U'\t', true}, extended_key(key::back_tab)},
        KeyCase{"Tab", {vk_tab, 0x0F, U'\t', false}, '\t'},
        KeyCase{"ShiftAlone", {vk_shift, 0x2A, 0, true}, 0},
        KeyCase{"CtrlC", {0x43, 0x2E, U'\x03', false}, interrupt_key},
        KeyCase{"CtrlBreakIsTheInterrupt", {vk_cancel, 0x46, 0, false}, interrupt_key}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

// A key held down comes as one event with its repeat count: so many
// presses of the key, then none until the next event.
struct RepeatCase {
    const char* name;
    ConsoleKey event;
    // The codes in the order they must come out. A count of 0 still gives one press, while Shift
    // held for 5 gives an empty list, as an event without a code is not repeated.
    std::vector<int> presses;
};

std::ostream& operator<<(std::ostream& out, const RepeatCase& c) { return out << c.name; }

class ConsoleRepeatTest : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(ConsoleRepeatTest, GivesEveryPress) {
    ConsoleKeyQueue queue;
    queue.take(GetParam().event);
    std::vector<int> presses;
    // next gives 0 once the event is used up, which ends the loop. The limit of 100 is there for a
    // queue that never runs dry: the test then fails on the comparison instead of hanging.
    for (int code; (code = queue.next()) != 0 && presses.size() < 100;) presses.push_back(code);
    EXPECT_EQ(presses, GetParam().presses);
}

// Defined above the list that uses it: objects at namespace scope in one file are initialized in
// order, so the value is ready when the cases are built.
const int down = extended_key(key::down);

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Console, ConsoleRepeatTest,
    ::testing::Values(
        RepeatCase{"DownHeldFor5", {vk_down, 0x50, 0, false, 5}, {down, down, down, down, down}},
        RepeatCase{"LetterHeldFor3", {0x55, 0x16, U'u', false, 3}, {'u', 'u', 'u'}},
        RepeatCase{"OnePress", {vk_down, 0x50, 0, false, 1}, {down}},
        RepeatCase{"PutInWithACountOf0", {vk_down, 0x50, 0, false, 0}, {down}},
        RepeatCase{"ShiftHeldIsNoKey", {vk_shift, 0x2A, 0, true, 5}, {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

TEST(ConsoleKeyQueue, TheNextEventComesAfterEveryPressOfTheLast) {
    ConsoleKeyQueue queue;
    // An empty queue answers 0 at once; a caller takes that as the sign to fetch another event.
    EXPECT_EQ(queue.next(), 0);
    queue.take({vk_next, 0x51, 0, false, 2});
    EXPECT_EQ(queue.next(), extended_key(key::page_down));
    EXPECT_EQ(queue.next(), extended_key(key::page_down));
    // Two presses were taken in and two came out, so the third call finds nothing. The next event
    // is handed over only after this 0.
    EXPECT_EQ(queue.next(), 0);
    queue.take({0x58, 0x2D, U'x', false, 1});
    EXPECT_EQ(queue.next(), 'x');
    // A single press again: nothing of the earlier count of 2 is carried into the new event.
    EXPECT_EQ(queue.next(), 0);
}

}  // namespace
}  // namespace kzr::screen
