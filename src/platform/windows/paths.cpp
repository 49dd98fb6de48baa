// The Windows side's paths and folder entries. Paths are taken as typed: a
// DOS path such as d:\bbs\node1, / as well as \ between the parts, a
// drive-relative d:node1, a share \\server\bbs. UTF-8 texts become the wide
// paths the file API takes, so any name the file system holds can be named.

#include "platform/platform.h"
#include "platform/windows/host.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace kzr::platform {

namespace windows {

std::wstring wide(std::string_view utf8_text) {
    if (utf8_text.empty()) return {};
    const int size = static_cast<int>(utf8_text.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8_text.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8_text.data(), size, text.data(), n);
    return text;
}

std::string utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

namespace {

struct ErrorPair {
    DWORD windows_error;
    int errno_value;
};
// clang-format off
constexpr ErrorPair error_pairs[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},      {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},       {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},        {ERROR_INVALID_NAME, ENOENT},
    {ERROR_BAD_PATHNAME, ENOENT},        {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_ACCESS_DENIED, EACCES},       {ERROR_SHARING_VIOLATION, EBUSY},
    {ERROR_LOCK_VIOLATION, EBUSY},       {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_FILE_EXISTS, EEXIST},         {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_DISK_FULL, ENOSPC},           {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_BROKEN_PIPE, EPIPE},          {ERROR_NO_DATA, EPIPE},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},   {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_INVALID_HANDLE, EBADF},       {ERROR_NOT_READY, ENXIO},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
};
// clang-format on

}  // namespace

int errno_of(unsigned long windows_error) {
    for (const ErrorPair& p : error_pairs)
        if (p.windows_error == windows_error) return p.errno_value;
    return EIO;
}

int last_errno() { return errno_of(GetLastError()); }

}  // namespace windows

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

// The end of the part of path that starts at from: the next separator or
// the end.
std::size_t part_end(std::string_view path, std::size_t from) {
    while (from < path.size() && !is_separator(path[from])) ++from;
    return from;
}

// A drive and what follows it: "d:\" 3, the drive-relative "d:" 2, else 0.
std::size_t drive_length(std::string_view path) {
    if (path.size() < 2 || !is_letter(path[0]) || path[1] != ':') return 0;
    return path.size() > 2 && is_separator(path[2]) ? 3 : 2;
}

}  // namespace

char separator() { return '\\'; }

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::size_t root_length(std::string_view path) {
    if (const std::size_t drive = drive_length(path)) return drive;
    if (path.empty() || !is_separator(path[0])) return 0;
    if (path.size() < 2 || !is_separator(path[1])) return 1;
    // \\?\d:\ and \\.\d:\ name a drive; \\server\share\ a share.
    if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && is_separator(path[3])) {
        if (const std::size_t drive = drive_length(path.substr(4))) return 4 + drive;
        const std::size_t device = part_end(path, 4);
        return device < path.size() ? device + 1 : device;
    }
    const std::size_t share = part_end(path, part_end(path, 2) + 1);
    return share < path.size() ? share + 1 : std::min(share, path.size());
}

std::string join(std::string_view directory, std::string_view name) {
    std::string joined(directory);
    if (directory.empty()) return std::string(name);
    // A bare drive names its current directory: d: and node1 are d:node1.
    if (!is_separator(joined.back()) && joined.back() != ':') joined += separator();
    joined += name;
    return joined;
}

// Only under the name spelt as the folder holds it: the file system finds
// a name in any case, and a name typed in another case then resolves, as on
// any host, through find_ignoring_case to the name as it is stored.
bool entry_exists(const std::string& path) {
    if (path.empty()) return false;
    const std::size_t root = root_length(path);
    std::size_t last = path.size();
    while (last > root && !is_separator(path[last - 1])) --last;
    const std::string_view name = std::string_view(path).substr(last);
    const std::wstring wide_path = windows::wide(path);
    // A root, . and .. have no entry of their own to compare with.
    if (name.empty() || name == "." || name == "..")
        return GetFileAttributesW(wide_path.c_str()) != INVALID_FILE_ATTRIBUTES;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(wide_path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return windows::utf8(found.cFileName) == name;
}

std::optional<std::string> find_ignoring_case(const std::string& directory, std::string_view wanted) {
    const std::wstring pattern = windows::wide(join(directory.empty() ? "." : directory, "*"));
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<std::string> matches;
    do {
        std::string name = windows::utf8(found.cFileName);
        if (name == "." || name == "..") continue;
        if (same_ignoring_case(name, wanted)) matches.push_back(std::move(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    if (matches.empty()) return std::nullopt;
    return *std::min_element(matches.begin(), matches.end());
}

int list_directory_error(const std::string& path) {
    const std::wstring pattern = windows::wide(join(path.empty() ? "." : path, "*"));
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return windows::last_errno();
    FindClose(search);
    return 0;
}

FileInfo file_info(const std::string& path) {
    FileInfo info;
    if (path.empty()) {
        info.error = ENOENT;
        return info;
    }
    // Opened for no access at all, only to learn what it is: a device or a
    // pipe tells its type, a file or a folder its attributes and size.
    HANDLE handle = CreateFileW(windows::wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        info.error = windows::last_errno();
        return info;
    }
    switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR: info.kind = FileKind::device; break;
    case FILE_TYPE_PIPE: info.kind = FileKind::fifo; break;
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION about;
        if (!GetFileInformationByHandle(handle, &about)) {
            info.kind = FileKind::other;
            break;
        }
        if (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            info.kind = FileKind::directory;
            break;
        }
        info.kind = FileKind::regular;
        info.size =
            static_cast<long long>((static_cast<unsigned long long>(about.nFileSizeHigh) << 32) | about.nFileSizeLow);
        break;
    }
    default: info.kind = FileKind::other; break;
    }
    CloseHandle(handle);
    return info;
}

}  // namespace kzr::platform
