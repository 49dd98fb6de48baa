// The export's document as it goes out: one buffer handed to the output
// whenever it fills, and the rows of the two formats, JSON and CSV, which
// take their columns from one list of names.
#pragma once

#include "app/export.h"
#include "bbs/cp437.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kzr::app::document {

// The document on its way out: a buffer handed to the sink whenever it
// fills. After the sink's first failure nothing more is handed on and
// error() holds its errno.
class Stream {
public:
    using Sink = std::function<int(std::string_view)>;
    explicit Stream(Sink sink) : sink_(std::move(sink)) { buffer_.reserve(capacity); }

    void put(std::string_view text) {
        buffer_ += text;
        if (buffer_.size() >= capacity) flush();
    }
    void put(char c) { buffer_ += c; }

    void number(std::int64_t n) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        buffer_.append(digits, end);
    }

    // Code page 437 as UTF-8, through the screens' own table.
    void cp437(std::string_view text) {
        decoded_.clear();
        bbs::append_utf8(decoded_, text);
    }
    const std::string& decoded() const { return decoded_; }

    int finish() {
        flush();
        return error_;
    }

private:
    static constexpr std::size_t capacity = std::size_t{64} * 1024;

    void flush() {
        if (error_ == 0 && !buffer_.empty()) error_ = sink_(buffer_);
        buffer_.clear();
    }

    Sink sink_;
    std::string buffer_;
    std::string decoded_;
    int error_ = 0;
};

// A text as JSON or CSV writes it, quoted and escaped as the format wants.
void json_text(Stream& out, std::string_view text);
void csv_text(Stream& out, std::string_view text);

// A stream whose bytes go to a text in memory.
Stream stream_into(std::string& text);

// A row as the format writes it, one cell after the other.
class Rows {
public:
    // Writes the header: CSV's line of column names, JSON's opening bracket.
    Rows(Stream& out, ExportFormat format, const std::vector<std::string_view>& columns);

    void begin_row();
    void end_row();

    void text(std::string_view value);
    void cp437(std::string_view value);
    void number(std::int64_t value);
    void flag(bool value);
    template <typename Numbers>
    void list(const Numbers& values) {
        next_cell();
        if (json_) out_.put('[');
        bool first = true;
        for (const auto n : values) {
            if (!first) out_.put(json_ ? ',' : ' ');
            first = false;
            out_.number(n);
        }
        if (json_) out_.put(']');
    }

    void end();

private:
    void next_cell();

    Stream& out_;
    bool json_;
    std::vector<std::string> keys_;  // for JSON: each column's json_key
    std::size_t cell_ = 0;
    int rows_ = 0;
};

}  // namespace kzr::app::document
