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
// The console's handler runs on a thread of its own, beside the writer:
// the guard makes the file's making, its renaming and its removal each
// happen whole, before or after the handler, never during it. The handler
// keeps the guard, so a writer that comes to it after the handler waits
// there for the process to end.
SRWLOCK temporary_guard = SRWLOCK_INIT;
wchar_t temporary_path[MAX_PATH * 4];
bool temporary_held = false;

class Guarded {
public:
    Guarded() { AcquireSRWLockExclusive(&temporary_guard); }
    ~Guarded() { ReleaseSRWLockExclusive(&temporary_guard); }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;
};

BOOL WINAPI remove_temporary(DWORD) {
    AcquireSRWLockExclusive(&temporary_guard);
    // The writer may still have it open: it shares deleting, so the file
    // goes when the process's handles close.
    if (temporary_held) DeleteFileW(temporary_path);
    temporary_held = false;
    return FALSE;  // the process ends as it would have
}

void forget_temporary(const std::wstring& made, bool remove) {
    const Guarded guarded;
    if (temporary_held && remove) DeleteFileW(made.c_str());
    temporary_held = false;
}

// Below every other handler, a console event ends the process as the
// signal it stands for ends one on POSIX: with 128 and the signal's number.
// The console's own default ends it with STATUS_CONTROL_C_EXIT, which wine
// gives the shell as 0, a run that could not finish taken for success.
UINT status_of(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return 128 + 2;  // SIGINT
    case CTRL_CLOSE_EVENT: return 128 + 1;  // SIGHUP
    default: return 128 + 15;               // SIGTERM: logoff, shutdown
    }
}

// Ended at once: ExitProcess would run the runtime's exit on this thread
// while the writer's thread may hold the runtime's locks.
BOOL WINAPI end_as_signalled(DWORD event) {
    TerminateProcess(GetCurrentProcess(), status_of(event));
    return TRUE;
}

const bool ended_as_signalled = SetConsoleCtrlHandler(end_as_signalled, TRUE) != 0;

bool delete_when_closed(HANDLE handle, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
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
        HANDLE handle = INVALID_HANDLE_VALUE;
        DWORD error = 0;
        {
            const Guarded guarded;
            handle = CreateFileW(made.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            error = GetLastError();
            if (handle != INVALID_HANDLE_VALUE) {
                // Gone with the last handle until it is complete, so that no
                // end of the process leaves it, not even one no handler
                // sees (wine's on a hang-up, a program killed); a file
                // system that keeps no such mark leaves it to the handler.
                delete_when_closed(handle, true);
                std::memcpy(temporary_path, made.c_str(), (made.size() + 1) * sizeof(wchar_t));
                temporary_held = true;
            }
        }
        if (handle != INVALID_HANDLE_VALUE) {
            const int fd = descriptor_for(handle, _O_WRONLY);
            if (fd < 0) forget_temporary(made, true);
            return fd;
        }
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            errno = windows::errno_of(error);
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// Whether the old file may be replaced now: ERROR_SHARING_VIOLATION while
// another program has it open without sharing its deletion. Asked first,
// as a ReplaceFileW that meets a held file may leave a backup file of its
// own beside it (wine's does).
unsigned long may_replace(const std::wstring& name) {
    HANDLE handle = CreateFileW(name.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return 0;
    }
    const DWORD error = GetLastError();
    return windows::in_use(error) ? error : 0UL;
}

// The path from the root: a ReplaceFileW given a bare file name finds no
// folder for it (wine's fails with ERROR_DIRECTORY).
std::wstring full_path(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return full;
}

// Puts the written temporary file in the path's place, retried while
// another program holds the old file; gives 0 or the Windows error.
unsigned long put_in_place(const std::wstring& made_here, const std::wstring& name_here, bool have_old) {
    const std::wstring made = full_path(made_here);
    const std::wstring name = full_path(name_here);
    return windows::retry_while_in_use([&] {
        if (const unsigned long held = may_replace(name)) return held;
        const Guarded guarded;
        const BOOL replaced =
            have_old
                ? ReplaceFileW(name.c_str(), made.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                : MoveFileExW(made.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!replaced) return GetLastError();
        temporary_held = false;
        return 0UL;
    });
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
    HANDLE handle = INVALID_HANDLE_VALUE;
    const unsigned long opened = windows::retry_while_in_use([&] {
        handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle == INVALID_HANDLE_VALUE ? GetLastError() : 0UL;
    });
    if (handle == INVALID_HANDLE_VALUE) return windows::in_use(opened) ? EBUSY : temporary_error;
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
    int error = write(fd);
    if (error == 0 && !FlushFileBuffers(handle_of(fd))) error = windows::last_errno();
    if (error == 0 && !delete_when_closed(handle_of(fd), false)) error = windows::last_errno();
    if (_close(fd) != 0 && error == 0) error = errno;
    if (error == 0) {
        const bool have_old = there != INVALID_FILE_ATTRIBUTES;
        const std::wstring name = have_old ? name_as_stored(target) : target;
        const unsigned long failure = put_in_place(made, name, have_old);
        if (failure != 0) error = windows::errno_of(failure);
        // Not every ReplaceFileW keeps the attributes (wine's does not).
        if (failure == 0 && have_old && GetFileAttributesW(name.c_str()) != there)
            SetFileAttributesW(name.c_str(), there);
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
