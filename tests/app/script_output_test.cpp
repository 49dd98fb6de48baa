// Names from outside shown in messages: nothing in them reaches a terminal
// as a control, and every character a name may hold shows as itself.

#include "app/script_output.h"

#include <gtest/gtest.h>

#include <string>

namespace kzr::app {
namespace {

struct PrintableCase {
    std::string text;
    std::string shown;
};

// clang-format off
const PrintableCase printable_cases[] = {
    {"/srv/bbs/node1",                   "/srv/bbs/node1"},
    {"C:\\bbs\\Donn\xC3\xA9" "es",       "C:\\bbs\\Donn\xC3\xA9" "es"},     // UTF-8 as it is, backslashes too
    {"\xCE\xA9 \xE2\x94\x80 \xF0\x9F\x98\x80", "\xCE\xA9 \xE2\x94\x80 \xF0\x9F\x98\x80"},
    {"a\x1B[31mred",                     "a\\033[31mred"},                    // an escape sequence
    {"a\nb\tc\rd\a\b\v\f",               "a\\nb\\tc\\rd\\a\\b\\v\\f"},
    {std::string("x\0y", 3),             "x\\000y"},
    {"del\x7F",                          "del\\177"},
    {"csi\xC2\x9B" "2J",                 "csi\\302\\2332J"},                  // C1 CSI in UTF-8
    {"bare\x9B" "c",                     "bare\\233c"},                       // 8-bit CSI, no UTF-8
    {"Montr\x82" "al",                   "Montr\\202al"},                     // code page 437, not UTF-8
    {"over\xC0\xAF",                     "over\\300\\257"},                   // an overlong "/"
    {"sur\xED\xA0\x80",                  "sur\\355\\240\\200"},               // a surrogate
    {"cut\xE2\x94",                      "cut\\342\\224"},                    // a character cut short
};
// clang-format on

TEST(Printable, EscapesControlsAndKeepsCharacters) {
    for (const PrintableCase& c : printable_cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace kzr::app
