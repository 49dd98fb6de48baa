// What the loaders read a BBS file's bytes through: the open file itself
// (ReadOnlyFile), or bytes already in memory, so that one loading and
// decoding serves both and the loaders can be driven without a file.
#pragma once

#include "platform/platform.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <string>

namespace kzr::bbs {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // False when there is nothing to read: a file that could not be opened.
    virtual bool is_open() const = 0;
    // Why it is not open: the errno of the lookup or the open, 0 for a path
    // that names something other than a regular file.
    virtual int open_error() const { return 0; }
    // The length in bytes when it was opened.
    virtual long long size() const = 0;
    // The host path it was opened from; empty for bytes that are no file.
    virtual std::string path() const { return {}; }
    // What the open found at the path: a regular file when it is open.
    virtual platform::FileKind kind() const {
        return is_open() ? platform::FileKind::regular : platform::FileKind::missing;
    }
    // Up to length bytes from where the last read ended: the bytes read, 0 at
    // the end, or minus the error (an errno value) of a read that failed.
    virtual long long read_some(unsigned char* buffer, std::size_t length) = 0;
    // What tells this version of the bytes from the next: the BBS may write
    // the file while it is read.
    virtual platform::FileVersion version() const = 0;
    // Back to the first byte, to read them all again: 0, or the errno.
    virtual int rewind() = 0;

protected:
    ByteSource() = default;
    ByteSource(const ByteSource&) = default;
    ByteSource& operator=(const ByteSource&) = default;
};

// Bytes in memory, read as a file of those bytes would be; the bytes must
// outlive it.
class MemoryBytes final : public ByteSource {
public:
    explicit MemoryBytes(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    bool is_open() const override { return true; }
    long long size() const override { return static_cast<long long>(bytes_.size()); }
    long long read_some(unsigned char* buffer, std::size_t length) override {
        const std::size_t count = std::min(length, bytes_.size() - position_);
        if (count > 0) std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        return static_cast<long long>(count);
    }
    platform::FileVersion version() const override { return {size(), 0, 0}; }
    int rewind() override {
        position_ = 0;
        return 0;
    }

private:
    std::span<const unsigned char> bytes_;
    std::size_t position_ = 0;
};

}  // namespace kzr::bbs
