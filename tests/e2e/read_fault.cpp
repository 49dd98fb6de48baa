// Preloaded into kzr by the end-to-end tests: a read of the file that
// KZR_FAULT_FILE names (its name, found in any case of its letters) fails
// with the errno KZR_FAULT_ERRNO once it reaches the offset
// KZR_FAULT_OFFSET, and a read that would run into it gives what lies
// before, as a disk gives the sectors before a bad one. With
// KZR_FAULT_OPEN_ERRNO set, the open of that file fails with that errno
// instead, as for a file the BBS's own user may read and kzr's may not
// (which root, who runs the tests, cannot be kept from). With KZR_OPEN_LOG
// set, every path the program opens is added to that file, a line each,
// so that a test can count the opens of each BBS file.

#include <dlfcn.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using ReadFunction = ssize_t (*)(int, void*, std::size_t);
using OpenFunction = int (*)(const char*, int, ...);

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

// The log is opened through the real open, so that it is not logged itself,
// and written in one write, so that a line is never split.
void log_open(OpenFunction real, const char* path) {
    const char* log = std::getenv("KZR_OPEN_LOG");
    if (!log || !path) return;
    const int fd = real(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string line = std::string(path) + "\n";
    (void)!::write(fd, line.data(), line.size());
    ::close(fd);
}

// Whether the open of the path is to fail, and with which errno.
int open_fault(const char* path) {
    const char* wanted = std::getenv("KZR_FAULT_FILE");
    const long long error = number("KZR_FAULT_OPEN_ERRNO");
    if (!wanted || !path || error == 0) return 0;
    const std::string name(path);
    return ::strcasecmp(name.substr(name.find_last_of('/') + 1).c_str(), wanted) == 0 ? static_cast<int>(error) : 0;
}

int logged_open(const char* symbol, const char* path, int flags, mode_t mode) {
    if (const int error = open_fault(path); error != 0) {
        errno = error;
        return -1;
    }
    const auto real = reinterpret_cast<OpenFunction>(::dlsym(RTLD_NEXT, symbol));
    const int saved = errno;
    log_open(real, path);
    errno = saved;
    return real(path, flags, mode);
}

// The mode is there only when the open may create the file.
mode_t mode_of(int flags, std::va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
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

extern "C" int open(const char* path, int flags, ...) {
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return logged_open("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return logged_open("open64", path, flags, mode);
}
