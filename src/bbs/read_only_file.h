// Opening and reading a BBS file for the loaders: read only, never created,
// and only when the path names a regular file, so that a directory, a FIFO
// or a device in place of a BBS file counts as missing and never blocks.
#pragma once

#include "bbs/byte_source.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kzr::bbs {

class ReadOnlyFile final : public ByteSource {
public:
    // Opens the file that host_path maps the DOS path to; is_open() tells
    // whether it is open.
    explicit ReadOnlyFile(std::string_view dos_path);
    ~ReadOnlyFile() override;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool is_open() const override { return fd_ >= 0; }
    int open_error() const override { return open_error_; }
    // The file's length when it was opened.
    long long size() const override { return size_; }
    std::string path() const override { return path_; }
    platform::FileKind kind() const override { return kind_; }
    // One operating-system read of up to length bytes, retried when a signal
    // interrupts it: the bytes read, 0 at end of file, minus the error.
    long long read_some(unsigned char* buffer, std::size_t length) override;
    platform::FileVersion version() const override;
    int rewind() override;

private:
    std::string path_;
    platform::FileKind kind_ = platform::FileKind::missing;
    int fd_ = -1;
    int open_error_ = 0;
    long long size_ = 0;
};

}  // namespace kzr::bbs
