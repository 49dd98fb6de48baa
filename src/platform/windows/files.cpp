// The Windows side's reading and writing. Descriptors are the C runtime's,
// always in binary mode, so the report's CR LF and the export's LF reach
// the file or the pipe as they are.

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
    // Shared for writing and deleting, so the BBS goes on while a file is
    // read; a pipe or a device in the file's place is only looked at.
    HANDLE handle = CreateFileW(windows::wide(path).c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (path.empty() || handle == INVALID_HANDLE_VALUE) {
        opened.error = path.empty() ? ENOENT : windows::last_errno();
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

long long read_some(int fd, void* buffer, std::size_t length) {
    const unsigned part = length > INT_MAX ? INT_MAX : static_cast<unsigned>(length);
    int got;
    do {
        got = _read(fd, buffer, part);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? -static_cast<long long>(errno) : got;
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

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const unsigned part = bytes.size() > INT_MAX ? INT_MAX : static_cast<unsigned>(bytes.size());
        const int written = _write(fd, bytes.data(), part);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A console or pipe that takes nothing has gone.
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
bool is_terminal(int fd) {
    DWORD mode = 0;
    return GetConsoleMode(handle_of(fd), &mode) != 0;
}

std::string error_text(int error) { return std::strerror(error); }

}  // namespace kzr::platform
