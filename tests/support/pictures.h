// Golden pictures more than one screen test compares with.
#pragma once

#include "kzr_version.h"

#include <string>
#include <vector>

namespace kzr::testing {

// The version as the title, the usage text and the report show it.
inline const std::string version_line = "  Version - v" KZR_VERSION;

// A row of the main screen's frame with the text at column x of the screen.
inline std::string framed_row(int x, const std::string& text) {
    const std::size_t before = static_cast<std::size_t>(x - 1);
    return "║" + std::string(before, ' ') + text + std::string(78 - before - text.size(), ' ') + "║";
}

// The main screen: the title in work_win, the main command line in
// command_win, rows 0 and 20 blank.
inline const std::vector<std::string> main_screen = {
    "                                                                                ",
    "╔══════════════════════════════════════════════════════════════════════════════╗",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                           Kazerin                                            ║",
    "║                                                                              ║",
    framed_row(30, "Version - v" KZR_VERSION),
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                        Thank you for using KZR.                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "╚══════════════════════════════════════════════════════════════════════════════╝",
    "                                                                                ",
    "┌──────────────────────────────────────────────────────────────────────────────┐",
    "│        (F)iles list  ---  (M)essage list  ---  (U)ser list                   │",
    "│                              e(X)it                                          │",
    "└──────────────────────────────────────────────────────────────────────────────┘",
};

// The usage text, as the program prints it on standard output.
// clang-format off
inline const std::string usage_text =
    "Kazerin\n"
    "  Version - v" KZR_VERSION "\n"
    "\n"
    "Usage   :    KZR <path>\n"
    "             where <path> is your first node directory\n"
    "\n"
    "example :    KZR d:\\tribbs\n";
// clang-format on

}  // namespace kzr::testing
