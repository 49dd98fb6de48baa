#include "app/export_document.h"

#include <algorithm>

namespace kzr::app::document {

namespace {

// A column's name as JSON puts it before each cell: "name":
std::string json_key(std::string_view name) {
    std::string key;
    Stream out = stream_into(key);
    json_text(out, name);
    out.put(':');
    out.finish();
    return key;
}

}  // namespace

// --------------------------------------------------------- the two formats

// JSON: one object a line inside the array, so that a line of the document
// is one record. A text is escaped as JSON wants it and nothing more: the
// quote, the backslash and the control characters.
void json_text(Stream& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.put('"');
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.put(text.substr(plain, i - plain));
        plain = i + 1;
        switch (c) {
        case '"': out.put("\\\""); break;
        case '\\': out.put("\\\\"); break;
        case '\b': out.put("\\b"); break;
        case '\f': out.put("\\f"); break;
        case '\n': out.put("\\n"); break;
        case '\r': out.put("\\r"); break;
        case '\t': out.put("\\t"); break;
        default:
            out.put("\\u00");
            out.put(hex[c >> 4]);
            out.put(hex[c & 0xF]);
        }
    }
    out.put(text.substr(plain));
    out.put('"');
}

// CSV, RFC 4180 but for the line ends, which are LF as Unix tools read
// them: a field holding a comma, a quote or a line break is quoted, its
// quotes doubled; a list is its numbers separated by spaces.
void csv_text(Stream& out, std::string_view text) {
    const bool plain =
        std::none_of(text.begin(), text.end(), [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
    if (plain) {
        out.put(text);
        return;
    }
    out.put('"');
    for (const char c : text) {
        if (c == '"') out.put('"');
        out.put(c);
    }
    out.put('"');
}

Stream stream_into(std::string& text) {
    return Stream([&text](std::string_view bytes) {
        text += bytes;
        return 0;
    });
}

Rows::Rows(Stream& out, ExportFormat format, const std::vector<std::string_view>& columns)
    : out_(out), json_(format == ExportFormat::json) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (json_) {
            keys_.push_back(json_key(columns[i]));
        } else {
            if (i > 0) out_.put(',');
            csv_text(out_, columns[i]);
        }
    }
    out_.put(json_ ? "[" : "\n");
}

void Rows::begin_row() {
    if (json_) out_.put(rows_ == 0 ? "\n{" : ",\n{");
    cell_ = 0;
    ++rows_;
}

void Rows::end_row() { out_.put(json_ ? "}" : "\n"); }

void Rows::text(std::string_view value) {
    next_cell();
    if (json_)
        json_text(out_, value);
    else
        csv_text(out_, value);
}

void Rows::cp437(std::string_view value) {
    out_.cp437(value);
    text(out_.decoded());
}

void Rows::number(std::int64_t value) {
    next_cell();
    out_.number(value);
}

void Rows::flag(bool value) {
    next_cell();
    out_.put(value ? "true" : "false");
}

void Rows::end() {
    if (json_) out_.put(rows_ == 0 ? "]\n" : "\n]\n");
}

void Rows::next_cell() {
    if (json_) {
        if (cell_ > 0) out_.put(',');
        out_.put(keys_[cell_]);
    } else if (cell_ > 0) {
        out_.put(',');
    }
    ++cell_;
}

}  // namespace kzr::app::document
