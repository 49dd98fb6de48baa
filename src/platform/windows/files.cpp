// The Windows side's reading and writing. Descriptors are the C runtime's,
// always in binary mode, so the report's CR LF and the export's LF reach
// the file as they are. A file is replaced through a temporary file beside
// it and ReplaceFileW, which keeps the old file's attributes and access
// list, or MoveFileExW where there is no old file.

#include "platform/platform.h"
#include "platform/windows/host.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace kzr::platform {

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A descriptor for the handle, which it then owns; -1 (the handle closed)
// when the runtime has no descriptor left.
int descriptor_for(HANDLE handle, int flags) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) CloseHandle(handle);
    return fd;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The temporary file being written, removed should the console end the
// process before it is renamed (Ctrl-C, Ctrl-Break, the window closed).
wchar_t temporary_path[MAX_PATH * 4];
volatile LONG temporary_held = 0;

BOOL WINAPI remove_temporary(DWORD) {
    if (InterlockedExchange(&temporary_held, 0) != 0) DeleteFileW(temporary_path);
    return FALSE;  // the process ends as it would have
}

// Makes a new file beside the path, named after it and this process, and
// gives its descriptor; -1 with errno set when none can be made.
int make_temporary(const std::wstring& path, std::wstring& made) {
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = path + L".kzr-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial) + L".tmp";
        if (made.size() >= sizeof temporary_path / sizeof temporary_path[0]) {
            errno = ENAMETOOLONG;
            return -1;
        }
        HANDLE handle = CreateFileW(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            std::memcpy(temporary_path, made.c_str(), (made.size() + 1) * sizeof(wchar_t));
            InterlockedExchange(&temporary_held, 1);
            return descriptor_for(handle, _O_WRONLY);
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            errno = windows::last_errno();
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

void forget_temporary(const std::wstring& made, bool remove) {
    if (InterlockedExchange(&temporary_held, 0) != 0 && remove) DeleteFileW(made.c_str());
}

// Writes and flushes the whole file to the descriptor, which it closes.
int write_and_close(int fd, const FileWriter& write) {
    int error = write(fd);
    if (error == 0 && !FlushFileBuffers(handle_of(fd))) error = windows::last_errno();
    if (_close(fd) != 0 && error == 0) error = errno;
    return error;
}

// No temporary file could be made: the old file is rewritten where it is.
int rewrite_in_place(const std::wstring& path, const FileWriter& write, int temporary_error) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return temporary_error;
    if (GetFileType(handle) != FILE_TYPE_DISK || !SetEndOfFile(handle)) {
        CloseHandle(handle);
        return temporary_error;
    }
    const int fd = descriptor_for(handle, _O_WRONLY);
    if (fd < 0) return temporary_error;
    return write_and_close(fd, write);
}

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
    opened.size = static_cast<long long>((static_cast<unsigned long long>(about.nFileSizeHigh) << 32) |
                                         about.nFileSizeLow);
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
    return got;
}

int close_file(int fd) { return _close(fd) == 0 ? 0 : errno; }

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

int replace_file(const std::string& path, const FileWriter& write) {
    const std::wstring target = windows::wide(path);
    // As a rename onto a folder fails on POSIX.
    const DWORD there = GetFileAttributesW(target.c_str());
    if (there != INVALID_FILE_ATTRIBUTES && (there & FILE_ATTRIBUTE_DIRECTORY)) return EISDIR;
    std::wstring made;
    SetConsoleCtrlHandler(remove_temporary, TRUE);
    const int fd = make_temporary(target, made);
    if (fd < 0) {
        const int error = errno;
        SetConsoleCtrlHandler(remove_temporary, FALSE);
        return rewrite_in_place(target, write, error);
    }
    int error = write_and_close(fd, write);
    if (error == 0) {
        const DWORD old = GetFileAttributesW(target.c_str());
        const bool have_old = old != INVALID_FILE_ATTRIBUTES && !(old & FILE_ATTRIBUTE_DIRECTORY);
        const BOOL replaced =
            have_old ? ReplaceFileW(target.c_str(), made.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                    nullptr)
                     : MoveFileExW(made.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!replaced) error = windows::last_errno();
    }
    forget_temporary(made, error != 0);
    SetConsoleCtrlHandler(remove_temporary, FALSE);
    return error;
}

int write_output_file(const std::string& path, const FileWriter& write) {
    // A device (CON, NUL, a port) or a pipe is written as it stands.
    HANDLE handle = CreateFileW(windows::wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_DISK) {
        const int fd = descriptor_for(handle, _O_WRONLY);
        if (fd < 0) return EMFILE;
        const int error = write(fd);
        const int closed = _close(fd) == 0 ? 0 : errno;
        return error != 0 ? error : closed;
    }
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return replace_file(path, write);
}

// A console, not merely a character device: NUL is one too.
bool is_terminal(int fd) {
    DWORD mode = 0;
    return GetConsoleMode(handle_of(fd), &mode) != 0;
}

std::string error_text(int error) { return std::strerror(error); }

}  // namespace kzr::platform
