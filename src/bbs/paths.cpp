// Where the BBS files are: the paths composed from the node directory, and
// the mapping of those DOS texts to this host's file system.
//
// The BBS keeps DOS names, and a node directory copied from a DOS machine
// often holds them in capitals (MWORK/USERS.DAT), so a name that is not
// found as written is looked up again ignoring ASCII case.

#include "bbs/bbs.h"
#include "bbs/read_only_file.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kzr::bbs {

std::string node_dir;
std::string users_path;
std::string conferences_path;
std::string file_areas_path;

void compose_paths(std::string_view node_directory) {
    node_dir.assign(node_directory);
    users_path = node_dir + "\\mwork\\users.dat";
    conferences_path = node_dir + "\\mwork\\mconf.dat";
    file_areas_path = node_dir + "\\mwork\\farea.dat";
}

std::string to_lower_ascii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = to_lower_ascii(c);
    return lowered;
}

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (to_lower_ascii(a[i]) != to_lower_ascii(b[i])) return false;
    }
    return true;
}

std::string join(const std::string& directory, std::string_view name) {
    if (directory.empty()) return std::string(name);
    std::string joined = directory;
    if (joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

bool entry_exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The entry of the directory whose name equals the wanted one ignoring ASCII
// case. Of several such entries the first in byte order is taken, so that
// the same directory always gives the same file.
std::optional<std::string> entry_ignoring_case(const std::string& directory, std::string_view wanted) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.empty() ? "." : directory.c_str()));
    if (!dir) return std::nullopt;
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (same_ignoring_case(name, wanted)) matches.emplace_back(name);
    }
    if (matches.empty()) return std::nullopt;
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::string host_path(std::string_view dos_path) {
    const bool absolute = !dos_path.empty() && is_separator(dos_path.front());
    std::string path(absolute ? 1 : 0, '/');
    // Once a component is missing under every spelling, nothing below it
    // can exist: the rest is kept as written.
    bool resolving = true;
    std::size_t start = 0;
    while (start < dos_path.size()) {
        std::size_t end = start;
        while (end < dos_path.size() && !is_separator(dos_path[end])) ++end;
        std::string_view component = dos_path.substr(start, end - start);
        start = end + 1;
        // Doubled separators, as a node directory given with a trailing
        // separator produces, name nothing.
        if (component.empty()) continue;
        std::string candidate = join(path, component);
        if (resolving && !entry_exists(candidate)) {
            if (auto match = entry_ignoring_case(path, component)) {
                candidate = join(path, *match);
            } else {
                resolving = false;
            }
        }
        path = std::move(candidate);
    }
    return path;
}

bool file_exists(std::string_view dos_path) {
    std::string path = host_path(dos_path);
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

ReadOnlyFile::ReadOnlyFile(std::string_view dos_path) {
    std::string path = host_path(dos_path);
    // Anything but a regular file counts as missing; the check before the
    // open keeps a device from even being opened, the one after it holds
    // whatever was swapped in between.
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    size_ = st.st_size;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
}

ssize_t ReadOnlyFile::read_some(unsigned char* buffer, std::size_t length) {
    if (fd_ < 0) return -1;
    ssize_t got;
    do {
        got = ::read(fd_, buffer, length);
    } while (got < 0 && errno == EINTR);
    return got;
}

}  // namespace kzr::bbs
