// A BBS file open for reading, over the platform's open: only a regular
// file is ever opened.

#include "bbs/read_only_file.h"

#include "bbs/bbs.h"
#include "platform/platform.h"

#include <cerrno>

namespace kzr::bbs {

ReadOnlyFile::ReadOnlyFile(std::string_view dos_path) : path_(host_path(dos_path)) {
    const platform::OpenedFile file = platform::open_for_reading(path_);
    kind_ = file.kind;
    fd_ = file.fd;
    open_error_ = file.error;
    size_ = file.size;
}

ReadOnlyFile::~ReadOnlyFile() { platform::close_file(fd_); }

long long ReadOnlyFile::read_some(unsigned char* buffer, std::size_t length) {
    if (fd_ < 0) return -EBADF;
    return platform::read_some(fd_, buffer, length);
}

platform::FileVersion ReadOnlyFile::version() const {
    if (fd_ < 0) return {0, 0, EBADF};
    return platform::file_version(fd_);
}

int ReadOnlyFile::rewind() { return fd_ < 0 ? EBADF : platform::rewind_file(fd_); }

}  // namespace kzr::bbs
