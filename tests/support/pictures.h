// Golden pictures more than one screen test compares with.
#pragma once

#include <string>
#include <vector>

namespace kzr::testing {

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
    "║                             Version - v1.2                                   ║",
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
inline const std::string usage_text =
    "Kazerin\n"
    "  Version - v1.2\n"
    "\n"
    "Usage   :    KZR <path>\n"
    "             where <path> is your first node directory\n"
    "\n"
    "example :    KZR d:\\tribbs\n";

}  // namespace kzr::testing
