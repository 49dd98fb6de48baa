// A host's UTF-8 text shown in the screen's cells: each character the byte
// of code page 437 that draws it, '?' where the code page has none.

#include "bbs/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace kzr::bbs {
namespace {

TEST(Cp437FromUtf8, GivesTheByteOfEachCharacterAndAQuestionMarkForTheRest) {
    const struct {
        std::string utf8;
        std::string cells;
    } cases[] = {
        // clang-format off
        {"/srv/bbs/node1",                          "/srv/bbs/node1"},
        {"Donn\xC3\xA9" "es-\xC3\xB6",              "Donn\x82" "es-\x94"},    // é, ö
        {"\xCE\xA9 \xE2\x95\x90 \xC3\x9F",          "\xEA \xCD \xE1"},        // Ω, ═, ß
        {"\xE2\x82\xAC \xF0\x9F\x98\x80",           "? ?"},                   // € and an emoji: none
        {"Montr\x82" "al",                          "Montr?al"},              // a byte that is no UTF-8
        {"over\xC0\xAF \xED\xA0\x80 cut\xC3",       "over?? ??? cut?"},       // overlong, surrogate, cut short
        // clang-format on
    };
    for (const auto& c : cases) EXPECT_EQ(cp437_from_utf8(c.utf8), c.cells) << c.utf8;
}

}  // namespace
}  // namespace kzr::bbs
