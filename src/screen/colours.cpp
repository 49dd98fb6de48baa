// The PC's colour numbers against the terminal's.

#include "screen/colours.h"

namespace kzr::screen {

// PC:   black blue green cyan red magenta brown light_grey
// ANSI: 0     4    2     6    1   5       3     7
const std::array<int, 8> pc_to_ansi = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace kzr::screen
