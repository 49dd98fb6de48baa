// Reading a file the BBS may be writing: a read that fails is kept as the
// file's error with the record where it stopped, and a file that changes
// under the read is read again until one version of it has been read.
//
// A version is told by the file's length and time of writing, taken
// before and after the read, and by a second pass over the same bytes:
// the time of writing alone can miss a write that lands within the tick
// of the one before it.

#include "bbs/bbs.h"
#include "bbs/byte_source.h"
#include "bbs/read_only_file.h"
#include "platform/platform.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

namespace kzr::bbs {

namespace {

// The waits before each further read: six reads within about a second.
constexpr std::array<int, 5> retry_waits_ms = {25, 50, 100, 200, 400};
constexpr int reads_in_all = static_cast<int>(retry_waits_ms.size()) + 1;

long records_of(long long bytes, int record_size) { return static_cast<long>((bytes + record_size - 1) / record_size); }

// The bytes from the start up to limit or the end of the file; reaching
// the end is told apart from reaching the limit. Gives 0, or the errno of
// the read that failed, with the bytes before it kept.
int read_pass(ByteSource& file, std::vector<unsigned char>& out, std::size_t limit, std::size_t record_size,
              std::size_t read_size, bool& reached_end) {
    out.clear();
    reached_end = false;
    while (out.size() < limit) {
        std::size_t want = read_size != 0 ? read_size : record_size - out.size() % record_size;
        want = std::min(want, limit - out.size());
        const std::size_t had = out.size();
        out.resize(had + want);
        const long long got = file.read_some(out.data() + had, want);
        out.resize(had + static_cast<std::size_t>(got > 0 ? got : 0));
        if (got < 0) return static_cast<int>(-got);
        if (got == 0) {
            reached_end = true;
            return 0;
        }
    }
    return 0;
}

// Whether the file, read again from its start, gives the same bytes.
// Gives 0, or the errno of a read that failed, at where.
int same_again(ByteSource& file, const std::vector<unsigned char>& first, bool& same, std::size_t& where) {
    same = false;
    std::vector<unsigned char> chunk(std::min(bulk_read_size, first.size()));
    for (where = 0; where < first.size();) {
        const std::size_t want = std::min(chunk.size(), first.size() - where);
        const long long got = file.read_some(chunk.data(), want);
        if (got < 0) return static_cast<int>(-got);
        if (got == 0) return 0;
        if (std::memcmp(chunk.data(), first.data() + where, static_cast<std::size_t>(got)) != 0) return 0;
        where += static_cast<std::size_t>(got);
    }
    same = true;
    return 0;
}

}  // namespace

Records read_records(ByteSource& file, int record_size, long limit, std::size_t read_size) {
    Records records;
    records.record_size = record_size;
    FileRead& read = records.read;
    read.record_size = record_size;
    read.path = file.path();
    read.kind = file.kind();
    // The length of the version read: the one the open found, then the one
    // each pass found, so that the counts agree with the records read.
    auto length_is = [&](long long bytes) {
        read.bytes_in_file = bytes;
        read.records_in_file = records_of(bytes, record_size);
    };
    length_is(file.size());
    if (!file.is_open()) {
        read.error = file.open_error();
        return records;
    }
    read.opened = true;
    const auto size = static_cast<std::size_t>(record_size);
    const std::size_t limit_bytes = limit < 0 ? SIZE_MAX : static_cast<std::size_t>(limit) * size;
    std::vector<unsigned char>& bytes = records.bytes;

    // The read stops at a failure; the whole records before it are kept.
    auto fail = [&](int error, std::size_t at) {
        read.error = error;
        read.records_read = static_cast<long>(at / size);
        bytes.resize(std::min(bytes.size(), static_cast<std::size_t>(read.records_read) * size));
        return records;
    };
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(
                std::chrono::milliseconds(retry_waits_ms[static_cast<std::size_t>(attempt - 1)]));
            if (const int error = file.rewind(); error != 0) return fail(error, 0);
        }
        const platform::FileVersion before = file.version();
        if (before.error != 0) return fail(before.error, 0);
        length_is(before.size);
        if (before.size > 0) bytes.reserve(std::min(limit_bytes, static_cast<std::size_t>(before.size)));
        bool reached_end = false;
        if (const int error = read_pass(file, bytes, limit_bytes, size, read_size, reached_end); error != 0)
            return fail(error, bytes.size());

        const platform::FileVersion after = file.version();
        if (after.error != 0) return fail(after.error, bytes.size());
        length_is(after.size);
        bool settled = after == before && (!reached_end || static_cast<long long>(bytes.size()) == after.size);
        if (settled) {
            if (const int error = file.rewind(); error != 0) return fail(error, 0);
            std::size_t where = 0;
            if (const int error = same_again(file, bytes, settled, where); error != 0) return fail(error, where);
            settled = settled && file.version() == before;
        }
        if (settled) break;
        if (attempt + 1 == reads_in_all) {
            read.changed = true;
            break;
        }
    }
    // A short last record: the part the file did not supply reads as zero.
    bytes.resize((bytes.size() + size - 1) / size * size);
    read.records_read = records.count();
    return records;
}

Records read_records(std::string_view dos_path, int record_size, long limit, std::size_t read_size) {
    ReadOnlyFile file(dos_path);
    return read_records(file, record_size, limit, read_size);
}

std::string read_failure_text(std::string_view file_name, const FileRead& read) {
    if (!read.failed()) return {};
    std::string text(file_name);
    if (read.error == 0)
        return text + " changed while it was read, " + std::to_string(reads_in_all) + " times in a row";
    const char* unit = read.record_size == 1 ? " byte " : " record ";
    return text + " could not be read past" + unit + std::to_string(read.records_read) + " of " +
           std::to_string(read.records_in_file) + ": " + platform::error_text(read.error);
}

std::string open_failure_text(std::string_view file_name, const FileRead& read) {
    if (read.opened) return {};
    std::string text(file_name);
    if (read.error == 0) return text + " is not a regular file";
    if (read.error == ENOENT || read.error == ENOTDIR) return text + " is missing";
    return text + " cannot be opened: " + platform::error_text(read.error);
}

}  // namespace kzr::bbs
