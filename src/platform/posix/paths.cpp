// Paths and folder entries on a POSIX host: "/" separates, a path that
// begins with one is absolute, and names are compared byte for byte, so the
// lookup ignoring case reads the folder.

#include "platform/platform.h"
#include "platform/posix/posix.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace kzr::platform {

namespace {

// Folds A to Z only, so names whose letters outside ASCII differ in case don't match.
constexpr char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower_ascii(x) == lower_ascii(y); });
}

struct DirCloser {
    // unique_ptr calls this only for a non-null pointer, so a failed opendir never reaches
    // closedir.
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

FileKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::regular;
    if (S_ISDIR(mode)) return FileKind::directory;
    if (S_ISFIFO(mode)) return FileKind::fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::device;
    if (S_ISSOCK(mode)) return FileKind::socket;
    return FileKind::other;
}

char separator() { return '/'; }

bool is_separator(char c) { return c == '/'; }

std::size_t root_length(std::string_view path) { return !path.empty() && path.front() == '/' ? 1 : 0; }

std::string join(std::string_view directory, std::string_view name) {
    std::string joined(directory);
    // An empty directory gets no separator, or a relative name would become absolute: "" and "a"
    // give "a", "/" and "a" give "/a".
    if (!joined.empty() && joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

bool entry_exists(const std::string& path) {
    struct stat st {};
    // lstat doesn't follow a link, so a dangling one still counts as an entry. Any failure reads
    // as absent.
    return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> find_ignoring_case(const std::string& directory, std::string_view wanted) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.empty() ? "." : directory.c_str()));
    if (!dir) return std::nullopt;
    std::optional<std::string> first;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !same_ignoring_case(name, wanted)) continue;
        // Names differing only in case can share a folder. The lowest in byte order wins, whatever
        // order readdir gives: "README" before "readme". The copy is needed because the next
        // readdir may overwrite the entry.
        if (!first || name < *first) first = std::string(name);
    }
    return first;
}

int list_directory_error(const std::string& path) {
    // Opening is the whole test; no entry is read.
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(path.empty() ? "." : path.c_str()));
    return dir ? 0 : errno;
}

FileInfo file_info(const std::string& path) {
    FileInfo info;
    struct stat st {};
    // stat follows links, so a dangling one gives ENOENT here although entry_exists finds it.
    if (::stat(path.c_str(), &st) != 0) {
        info.error = errno;
        return info;
    }
    info.kind = kind_of(st.st_mode);
    // Other kinds keep the size FileInfo starts with.
    if (info.kind == FileKind::regular) info.size = static_cast<long long>(st.st_size);
    return info;
}

}  // namespace kzr::platform
