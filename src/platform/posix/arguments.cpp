// The command line on a POSIX host: argv is already what paths are taken
// as, bytes that the file system takes as they are.

#include "platform/platform.h"

namespace kzr::platform {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace kzr::platform
