// The notice every backend shows while its screen is smaller than the PC
// screen, in place of the screen, until it has grown.
#pragma once

#include <string>
#include <vector>

namespace kzr::screen {

// The notice in lines of at most cols characters and no more than rows
// lines: the size needed and the size it is, then how to go on.
std::vector<std::string> notice_lines(int cols, int rows);

}  // namespace kzr::screen
