// Preloaded into kzr by the end-to-end tests: a read of the file that
// KZR_FAULT_FILE names (its name, found in any case of its letters) fails
// with the errno KZR_FAULT_ERRNO once it reaches the offset
// KZR_FAULT_OFFSET, and a read that would run into it gives what lies
// before, as a disk gives the sectors before a bad one.

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using ReadFunction = ssize_t (*)(int, void*, std::size_t);

bool names_the_file(int fd) {
    const char* wanted = std::getenv("KZR_FAULT_FILE");
    if (!wanted) return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    const std::string path(target);
    const std::string name = path.substr(path.find_last_of('/') + 1);
    return ::strcasecmp(name.c_str(), wanted) == 0;
}

long long number(const char* variable) {
    const char* text = std::getenv(variable);
    return text ? std::atoll(text) : 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, std::size_t count) {
    static const auto real = reinterpret_cast<ReadFunction>(::dlsym(RTLD_NEXT, "read"));
    if (names_the_file(fd)) {
        const long long at = ::lseek(fd, 0, SEEK_CUR);
        const long long fails_at = number("KZR_FAULT_OFFSET");
        if (at >= fails_at) {
            errno = static_cast<int>(number("KZR_FAULT_ERRNO"));
            return -1;
        }
        if (at + static_cast<long long>(count) > fails_at) count = static_cast<std::size_t>(fails_at - at);
    }
    return real(fd, buffer, count);
}
