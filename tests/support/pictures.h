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

}  // namespace kzr::testing
