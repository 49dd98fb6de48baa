// Holds a file as a BBS node holds one it writes, for the wine tests:
//   hold_file PATH MILLISECONDS [none|read-write]
// opens the file for reading and writing, sharing nothing (none, the
// default) or only reading and writing, says "holding" on standard output
// once it has it, keeps it that long, then closes it and ends with 0. A
// file it cannot open ends it with 1.

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void say(HANDLE out, const char* text) {
    DWORD written = 0;
    WriteFile(out, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

std::wstring wide(const char* utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), n);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (argc < 3 || argc > 4) {
        say(GetStdHandle(STD_ERROR_HANDLE), "usage: hold_file PATH MILLISECONDS [none|read-write]\n");
        return 2;
    }
    const DWORD share = argc == 4 && std::strcmp(argv[3], "read-write") == 0 ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    HANDLE held = CreateFileW(wide(argv[1]).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        say(GetStdHandle(STD_ERROR_HANDLE), "hold_file: cannot open the file\n");
        return 1;
    }
    say(out, "holding\n");
    FlushFileBuffers(out);
    Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
    CloseHandle(held);
    return 0;
}
