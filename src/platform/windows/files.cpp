// The Windows side's reading and writing. Descriptors are the C runtime's,
// always in binary mode, so the report's CR LF and the export's LF reach
// the file or the pipe as they are. A console is the one place bytes are
// not written as they are: it would show them in its code page, so it is
// given the characters they stand for, in UTF-16.

#include "platform/platform.h"
#include "platform/windows/host.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace kzr::platform {

namespace windows {

int descriptor_for(void* handle, int flags) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) CloseHandle(handle);
    return fd;
}

void* handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace windows

using windows::descriptor_for;
using windows::handle_of;

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The standard descriptors too, from the start: what the program writes
// to standard error ends its lines as on any other host.
const bool standard_descriptors_binary = [] {
    for (int fd : {standard_input, standard_output, standard_error}) _setmode(fd, _O_BINARY);
    return true;
}();

}  // namespace

OpenedFile open_for_reading(const std::string& path) {
    OpenedFile opened;
    if (path.empty()) {
        opened.error = ENOENT;
        return opened;
    }
    // Shared for writing and deleting, so the BBS goes on while a file is
    // read; a pipe or a device in the file's place is only looked at. A
    // node that opened the file sharing nothing is waited for a while.
    const std::wstring name = windows::wide(path);
    HANDLE handle = INVALID_HANDLE_VALUE;
    const unsigned long error = windows::retry_while_in_use([&] {
        handle = CreateFileW(name.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        return handle == INVALID_HANDLE_VALUE ? GetLastError() : 0UL;
    });
    if (handle == INVALID_HANDLE_VALUE) {
        opened.error = windows::errno_of(error);
        return opened;
    }
    const DWORD type = GetFileType(handle);
    BY_HANDLE_FILE_INFORMATION about;
    if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &about) ||
        (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        opened.kind = type == FILE_TYPE_CHAR   ? FileKind::device
                      : type == FILE_TYPE_PIPE ? FileKind::fifo
                      : type == FILE_TYPE_DISK ? FileKind::directory
                                               : FileKind::other;
        opened.error = opened.kind == FileKind::directory ? EISDIR : ENXIO;
        CloseHandle(handle);
        return opened;
    }
    opened.kind = FileKind::regular;
    opened.size =
        static_cast<long long>((static_cast<unsigned long long>(about.nFileSizeHigh) << 32) | about.nFileSizeLow);
    opened.fd = descriptor_for(handle, _O_RDONLY);
    if (opened.fd < 0) opened.error = EMFILE;
    return opened;
}

// Straight from the handle, which keeps the Windows error that says a
// region is locked; the runtime's descriptor is in binary mode and holds
// no bytes of its own for a file.
long long read_some(int fd, void* buffer, std::size_t length) {
    const DWORD part = length > INT_MAX ? INT_MAX : static_cast<DWORD>(length);
    HANDLE handle = handle_of(fd);
    return windows::read_retrying([&](unsigned long& got, unsigned long& error) {
        DWORD read = 0;
        const bool done = ReadFile(handle, buffer, part, &read, nullptr) != 0;
        got = read;
        if (!done) error = GetLastError();
        return done || error == ERROR_HANDLE_EOF;
    });
}

int close_file(int fd) { return _close(fd) == 0 ? 0 : errno; }

FileVersion file_version(int fd) {
    BY_HANDLE_FILE_INFORMATION about;
    if (!GetFileInformationByHandle(handle_of(fd), &about)) return {0, 0, windows::last_errno()};
    const auto whole = [](DWORD high, DWORD low) {
        return static_cast<long long>((static_cast<unsigned long long>(high) << 32) | low);
    };
    return {whole(about.nFileSizeHigh, about.nFileSizeLow),
            whole(about.ftLastWriteTime.dwHighDateTime, about.ftLastWriteTime.dwLowDateTime), 0};
}

int rewind_file(int fd) { return _lseeki64(fd, 0, SEEK_SET) == 0 ? 0 : errno; }

namespace {

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// The bytes as the characters they stand for: UTF-8, or code page 437 as a
// text file holds it (CR LF a line end, not two glyphs).
std::wstring characters(std::string_view bytes, Text text) {
    if (text == Text::utf8) return windows::wide(bytes);
    const int size = static_cast<int>(bytes.size());
    const int n = MultiByteToWideChar(437, 0, bytes.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(437, 0, bytes.data(), size, wide.data(), n);
    return wide;
}

int write_console(HANDLE console, std::string_view bytes, Text text) {
    // In parts a console takes at once; a pair of surrogates stays whole.
    constexpr std::size_t most = 8192;
    const std::wstring all = characters(bytes, text);
    std::wstring_view rest = all;
    while (!rest.empty()) {
        std::size_t part = rest.size() > most ? most : rest.size();
        if (part < rest.size() && rest[part - 1] >= 0xD800 && rest[part - 1] <= 0xDBFF) --part;
        DWORD written = 0;
        if (!WriteConsoleW(console, rest.data(), static_cast<DWORD>(part), &written, nullptr))
            return windows::last_errno();
        if (written == 0) return EPIPE;
        rest.remove_prefix(written);
    }
    return 0;
}

}  // namespace

int write_all(int fd, std::string_view bytes, Text text) {
    if (bytes.empty()) return 0;
    if (HANDLE handle = handle_of(fd); is_console(handle)) return write_console(handle, bytes, text);
    while (!bytes.empty()) {
        const unsigned part = bytes.size() > INT_MAX ? INT_MAX : static_cast<unsigned>(bytes.size());
        const int written = _write(fd, bytes.data(), part);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A pipe that takes nothing has gone.
        if (written == 0) return EPIPE;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Windows has no SIGPIPE: a write to a pipe whose reader has gone fails
// with EPIPE already.
void ignore_broken_pipe() {}

void set_binary_mode(int fd) { _setmode(fd, _O_BINARY); }

// A console, not merely a character device: NUL is one too.
bool is_terminal(int fd) { return is_console(handle_of(fd)); }

// The runtime's words for EBUSY name a device; here it is always a file
// that another program holds.
std::string error_text(int error) { return error == EBUSY ? "in use by another program" : std::strerror(error); }

}  // namespace kzr::platform
