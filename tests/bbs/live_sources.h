// Byte sources that behave as a file of a running BBS may: a read that
// fails once it reaches an offset, and a file rewritten while it is read.
#pragma once

#include "bbs/byte_source.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

namespace kzr::bbs::test {

// The bytes, read as their file would be, until a read reaches fail_at:
// that read and every one after it fail with the error.
class FailingBytes final : public ByteSource {
public:
    FailingBytes(std::span<const unsigned char> bytes, std::size_t fail_at, int error)
        : bytes_(bytes), fail_at_(fail_at), error_(error) {}

    bool is_open() const override { return true; }
    long long size() const override { return static_cast<long long>(bytes_.size()); }
    long long read_some(unsigned char* buffer, std::size_t length) override {
        if (position_ >= fail_at_) return -error_;
        // A read that runs into the failing place gives what lies before it,
        // as a disk gives the sectors before a bad one.
        length = std::min({length, bytes_.size() - position_, fail_at_ - position_});
        if (length > 0) std::memcpy(buffer, bytes_.data() + position_, length);
        position_ += length;
        return static_cast<long long>(length);
    }
    platform::FileVersion version() const override { return {size(), 0, 0}; }
    int rewind() override {
        position_ = 0;
        return 0;
    }

private:
    std::span<const unsigned char> bytes_;
    std::size_t position_ = 0;
    std::size_t fail_at_;
    int error_;
};

// Two versions of a file and a writer between them. Each pass from the
// start (the reader rewinds between passes) reads the bytes that
// content(pass, offset) names, 0 for the first version and 1 for the
// second, and version() gives the time of writing that stamp(call) says
// for its call-th call.
class RewrittenBytes final : public ByteSource {
public:
    RewrittenBytes(std::vector<unsigned char> first, std::vector<unsigned char> second,
                   std::function<int(int pass, std::size_t offset)> content, std::function<long long(int call)> stamp)
        : versions_{std::move(first), std::move(second)}, content_(std::move(content)), stamp_(std::move(stamp)) {}

    bool is_open() const override { return true; }
    long long size() const override { return static_cast<long long>(versions_[0].size()); }
    long long read_some(unsigned char* buffer, std::size_t length) override {
        const std::size_t count = std::min(length, versions_[0].size() - position_);
        for (std::size_t i = 0; i < count; ++i, ++position_)
            buffer[i] = versions_[static_cast<std::size_t>(content_(pass_, position_))][position_];
        return static_cast<long long>(count);
    }
    platform::FileVersion version() const override { return {size(), stamp_(stamp_calls_++), 0}; }
    int rewind() override {
        position_ = 0;
        ++pass_;
        return 0;
    }
    int passes() const { return pass_ + 1; }

private:
    std::vector<unsigned char> versions_[2];
    std::function<int(int, std::size_t)> content_;
    std::function<long long(int)> stamp_;
    std::size_t position_ = 0;
    int pass_ = 0;
    mutable int stamp_calls_ = 0;
};

}  // namespace kzr::bbs::test
