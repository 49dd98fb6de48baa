// The Windows side's safe replacement of a file: a temporary file beside
// it, written whole and flushed, then put in the file's place with
// ReplaceFileW, which keeps the old file's attributes and access list, or
// with MoveFileExW where there is no old file. Where no temporary file can
// be made, an old file is rewritten in place.

#include "platform/platform.h"
#include "platform/windows/host.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace kzr::platform {

using windows::descriptor_for;
using windows::handle_of;

namespace {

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
        HANDLE handle =
            CreateFileW(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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

// The path with its last part spelt as the folder holds it: a file found
// in another case keeps its name when it is replaced.
std::wstring name_as_stored(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return path;
    FindClose(search);
    std::size_t last = path.find_last_of(L"\\/");
    last = last == std::wstring::npos ? (path.size() > 1 && path[1] == L':' ? 2 : 0) : last + 1;
    return path.substr(0, last) + found.cFileName;
}

// Writes and flushes the whole file to the descriptor, which it closes.
int write_and_close(int fd, const FileWriter& write) {
    int error = write(fd);
    if (error == 0 && !FlushFileBuffers(handle_of(fd))) error = windows::last_errno();
    if (_close(fd) != 0 && error == 0) error = errno;
    return error;
}

// No temporary file could be made: the old file is written over from its
// start and cut where the new bytes end, only once they are all written,
// so that a failure part way leaves no less than the old file's tail.
int rewrite_in_place(const std::wstring& path, const FileWriter& write, int temporary_error) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return temporary_error;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return temporary_error;
    }
    const int fd = descriptor_for(handle, _O_WRONLY);
    if (fd < 0) return temporary_error;
    return write_and_close(fd, [&write](int out) {
        if (const int error = write(out)) return error;
        return SetEndOfFile(handle_of(out)) ? 0 : windows::last_errno();
    });
}

}  // namespace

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
        const bool have_old = there != INVALID_FILE_ATTRIBUTES;
        const std::wstring name = have_old ? name_as_stored(target) : target;
        const BOOL replaced =
            have_old
                ? ReplaceFileW(name.c_str(), made.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                : MoveFileExW(made.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!replaced) error = windows::last_errno();
        // Not every ReplaceFileW keeps the attributes (wine's does not).
        if (replaced && have_old && GetFileAttributesW(name.c_str()) != there) SetFileAttributesW(name.c_str(), there);
    }
    forget_temporary(made, error != 0);
    SetConsoleCtrlHandler(remove_temporary, FALSE);
    return error;
}

int write_output_file(const std::string& path, const FileWriter& write) {
    // A device (CON, NUL, a port) or a pipe is written as it stands.
    HANDLE handle = CreateFileW(windows::wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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

}  // namespace kzr::platform
