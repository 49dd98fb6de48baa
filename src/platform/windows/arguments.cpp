// The command line on Windows. The C runtime gives main its arguments in
// the ANSI code page, where a name outside it (and every name outside
// ASCII once converted back) is lost; the process's wide command line
// holds every character as typed, so the arguments are split from that
// one, as the runtime splits them, and made UTF-8.

#include "platform/platform.h"
#include "platform/windows/host.h"

#include <windows.h>

#include <memory>

namespace kzr::platform {

namespace {

// The array CommandLineToArgvW hands back is one block of the local heap.
struct LocalBlockFreer {
    void operator()(LPWSTR* block) const { LocalFree(block); }
};

}  // namespace

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    int count = 0;
    const std::unique_ptr<LPWSTR, LocalBlockFreer> wide_arguments(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!wide_arguments || count < 1) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(windows::utf8(wide_arguments.get()[i]));
    return arguments;
}

}  // namespace kzr::platform
