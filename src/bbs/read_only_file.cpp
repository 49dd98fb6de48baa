// A BBS file open for reading, over the platform's open: only a regular
// file is ever opened.

#include "bbs/read_only_file.h"

#include "bbs/bbs.h"
#include "platform/platform.h"

namespace kzr::bbs {

ReadOnlyFile::ReadOnlyFile(std::string_view dos_path) {
    const platform::OpenedFile file = platform::open_for_reading(host_path(dos_path));
    fd_ = file.fd;
    size_ = file.size;
}

ReadOnlyFile::~ReadOnlyFile() { platform::close_file(fd_); }

long long ReadOnlyFile::read_some(unsigned char* buffer, std::size_t length) {
    if (fd_ < 0) return -1;
    return platform::read_some(fd_, buffer, length);
}

}  // namespace kzr::bbs
