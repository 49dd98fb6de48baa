// Reading and writing through descriptors on a POSIX host.

#include "platform/platform.h"
#include "platform/posix/posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace kzr::platform {

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

int Descriptor::close() { return close_file(std::exchange(fd_, -1)); }

OpenedFile open_for_reading(const std::string& path) {
    OpenedFile file;
    // The kind is checked before the open, so that a FIFO or a device is
    // never even opened, and again on the descriptor, for whatever was
    // swapped in between. O_NONBLOCK keeps that open from waiting.
    const FileInfo info = file_info(path);
    file.kind = info.kind;
    file.error = info.error;
    if (info.kind != FileKind::regular) return file;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.error = errno;
        ::close(fd);
        return file;
    }
    file.kind = kind_of(st.st_mode);
    if (file.kind != FileKind::regular) {
        ::close(fd);
        return file;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.fd = fd;
    file.size = static_cast<long long>(st.st_size);
    return file;
}

long long read_some(int fd, void* buffer, std::size_t length) {
    ssize_t got;
    do {
        got = ::read(fd, buffer, length);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? -static_cast<long long>(errno) : got;
}

int close_file(int fd) {
    if (fd < 0) return 0;
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

FileVersion file_version(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {0, 0, errno};
    constexpr long long nanoseconds = 1000000000LL;
    return {static_cast<long long>(st.st_size),
            static_cast<long long>(st.st_mtim.tv_sec) * nanoseconds + static_cast<long long>(st.st_mtim.tv_nsec), 0};
}

int rewind_file(int fd) { return ::lseek(fd, 0, SEEK_SET) == 0 ? 0 : errno; }

// A terminal here takes bytes: what they are is the terminal's to show.
int write_all(int fd, std::string_view bytes, Text) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

void ignore_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }

void set_binary_mode(int) {}

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

std::string error_text(int error) { return std::strerror(error); }

}  // namespace kzr::platform
