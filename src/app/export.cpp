// --export: the records as the screens load them, every field under its
// name, the text decoded from code page 437 to UTF-8, and the areas' access
// files paired with the users as the pagers pair them.
//
// Both formats are written from one sheet of named columns, so JSON and CSV
// always carry the same fields in the same order. The password is not a
// column: it leaves the program in no form.

#include "app/export.h"

#include "app/script_output.h"
#include "app/script_tables.h"
#include "bbs/bbs.h"
#include "bbs/read_only_file.h"
#include "screen/cp437.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <functional>
#include <iterator>
#include <variant>

namespace kzr::app {

namespace {

namespace uf = bbs::user_field;

struct NamedField {
    const char* name;
    bbs::Field field;
};

// Every field of a users.dat record but the password, in record order.
constexpr NamedField user_fields[] = {
    {"name", uf::name},
    {"city", uf::city},
    {"phone", uf::phone},
    {"birth_date", uf::birth_date},
    {"first_call", uf::first_call},
    {"last_call", uf::last_call},
    {"last_check", uf::last_check},
    {"security_level", uf::security_level},
    {"call_count", uf::call_count},
    {"time_remaining", uf::time_remaining},
    {"last_conference", uf::last_conference},
    {"last_file_area", uf::last_file_area},
    {"protocol", uf::protocol},
    {"expert_mode", uf::expert_mode},
    {"locked_out", uf::locked_out},
    {"deleted", uf::deleted},
    {"calls_today", uf::calls_today},
    {"upload_count", uf::upload_count},
    {"download_count", uf::download_count},
    {"kb_uploaded", uf::kb_uploaded},
    {"kb_downloaded", uf::kb_downloaded},
    {"message_count", uf::message_count},
    {"editor", uf::editor},
    {"multi_chat", uf::multi_chat},
    {"wait_message_check", uf::wait_message_check},
    {"subscription_date", uf::subscription_date},
};
static_assert(std::size(user_fields) == 26);

// A cell of the sheet: UTF-8 text, a number, a flag, or a list of numbers.
using Cell = std::variant<std::string, std::int64_t, bool, std::vector<int>>;

// The records as named columns; fill puts row r's cells into a row of
// columns.size() cells, reusing the room their texts had, so that a whole
// export composes its document without a copy of every record beside it.
struct Sheet {
    std::vector<std::string> columns;
    int rows = 0;
    std::function<void(int row, std::vector<Cell>& cells)> fill;
};

// Code page 437 to UTF-8 through the screens' own table.
void set_text(Cell& cell, std::string_view cp437) {
    if (!std::holds_alternative<std::string>(cell)) cell.emplace<std::string>();
    std::string& text = std::get<std::string>(cell);
    text.clear();
    screen::append_utf8(text, cp437);
}

void set_field(Cell& cell, const unsigned char* record, bbs::Field field) {
    if (field.kind == bbs::FieldKind::text)
        set_text(cell, bbs::field_text(record, field));
    else
        cell = std::int64_t{bbs::field_value(record, field)};
}

// The users an area's access file flags, by index: entry j flags user j for
// the users loaded, a short last entry zero-filled as the loaders fill it.
// The file is read whole, not one entry a read: every area of the node is
// read for an export, and the entries are the same either way.
std::vector<int> flagged_users(const bbs::AccessFiles& files, int area_index) {
    const auto record_size = static_cast<std::size_t>(files.record_size);
    std::vector<int> flagged;
    bbs::ReadOnlyFile file(bbs::access_file_path(files, area_index));
    if (!file.is_open()) return flagged;
    const std::size_t wanted = static_cast<std::size_t>(bbs::user_count) * record_size;
    std::vector<unsigned char> bytes(wanted);
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = file.read_some(bytes.data() + got, wanted - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    const std::size_t entries = (got + record_size - 1) / record_size;
    for (std::size_t j = 0; j < entries; ++j) {
        const unsigned char* entry = bytes.data() + j * record_size;
        // A flag of 1 has 01 as its low byte, the first: only such an entry
        // can flag its user, and the full test decides.
        if (entry[0] == 1 && bbs::access_flagged(entry)) flagged.push_back(static_cast<int>(j));
    }
    return flagged;
}

struct AreaSet {
    bbs::RecordTable& table;
    const std::string& path;
    const char* file_name;
    bbs::Field marked;
    bbs::Field name;
    const bbs::AccessFiles& access;
};

AreaSet conference_set() {
    return {bbs::conference_table, bbs::conferences_path, "mconf.dat", bbs::conference_field::marked,
            bbs::conference_field::name, bbs::conference_access_files};
}

AreaSet file_area_set() {
    return {bbs::file_area_table, bbs::file_areas_path, "farea.dat", bbs::file_area_field::marked,
            bbs::file_area_field::name, bbs::file_area_access_files};
}

void note_left_out(const bbs::RecordTable& table, const char* file_name, std::vector<std::string>& notices) {
    std::string notice = left_out_notice(table, file_name, "the export");
    if (!notice.empty()) notices.push_back(std::move(notice));
}

void load_users_noted(std::vector<std::string>& notices) {
    bbs::load_users();
    note_left_out(bbs::user_table, "users.dat", notices);
}

// The file a whole export stands on, when the program cannot read it.
void note_unreadable(const std::string& path, const char* file_name, std::vector<std::string>& notices) {
    if (!bbs::ReadOnlyFile(path).is_open()) notices.push_back(unreadable_notice(file_name, "the export is empty"));
}

// As the main menu loads an area file: only when it exists.
void load_areas_noted(const AreaSet& set, std::vector<std::string>& notices) {
    if (bbs::file_exists(set.path)) bbs::load_table(set.table, set.path);
    note_left_out(set.table, set.file_name, notices);
}

// The areas of a set that flag each user, in area order: user j's numbers
// are numbers[first[j]] up to numbers[first[j + 1]], kept in two flat
// arrays rather than a list a user.
struct AreasByUser {
    std::vector<std::size_t> first;
    std::vector<int> numbers;
};

AreasByUser areas_by_user(const AreaSet& set) {
    std::vector<std::pair<int, int>> flags;  // (user index, area number), area by area
    for (int a = 0; a < set.table.count; ++a)
        for (int j : flagged_users(set.access, a)) flags.emplace_back(j, a + 1);
    AreasByUser by_user;
    by_user.first.assign(static_cast<std::size_t>(bbs::user_count) + 1, 0);
    for (const auto& [user, area] : flags) ++by_user.first[static_cast<std::size_t>(user) + 1];
    for (std::size_t j = 1; j < by_user.first.size(); ++j) by_user.first[j] += by_user.first[j - 1];
    by_user.numbers.resize(flags.size());
    std::vector<std::size_t> next(by_user.first.begin(), by_user.first.end() - 1);
    for (const auto& [user, area] : flags) by_user.numbers[next[static_cast<std::size_t>(user)]++] = area;
    return by_user;
}

void set_list(Cell& cell, const AreasByUser& by_user, int user) {
    if (!std::holds_alternative<std::vector<int>>(cell)) cell.emplace<std::vector<int>>();
    const auto begin = by_user.numbers.begin();
    std::get<std::vector<int>>(cell).assign(begin + static_cast<std::ptrdiff_t>(by_user.first[static_cast<std::size_t>(user)]),
                                            begin + static_cast<std::ptrdiff_t>(by_user.first[static_cast<std::size_t>(user) + 1]));
}

Sheet user_sheet(std::vector<std::string>& notices) {
    note_unreadable(bbs::users_path, "users.dat", notices);
    load_users_noted(notices);
    const AreaSet conferences = conference_set();
    const AreaSet file_areas = file_area_set();
    load_areas_noted(conferences, notices);
    load_areas_noted(file_areas, notices);

    Sheet sheet;
    sheet.columns.emplace_back("number");
    for (const NamedField& f : user_fields) sheet.columns.emplace_back(f.name);
    sheet.columns.emplace_back("conferences");
    sheet.columns.emplace_back("file_areas");
    sheet.rows = bbs::user_count;
    sheet.fill = [flagged_in = std::array{areas_by_user(conferences), areas_by_user(file_areas)}](
                     int i, std::vector<Cell>& cells) {
        const unsigned char* record = bbs::user_table.record(i);
        std::size_t c = 0;
        cells[c++] = std::int64_t{i + 1};
        for (const NamedField& f : user_fields) set_field(cells[c++], record, f.field);
        set_list(cells[c++], flagged_in[0], i);
        set_list(cells[c++], flagged_in[1], i);
    };
    return sheet;
}

Sheet area_sheet(const AreaSet& set, std::vector<std::string>& notices) {
    note_unreadable(set.path, set.file_name, notices);
    load_areas_noted(set, notices);
    // The users are loaded only to pair the entries: an entry past the last
    // user flags nobody, as in the pagers.
    load_users_noted(notices);
    Sheet sheet;
    sheet.columns = {"number", "name", "marked", "flagged_users"};
    sheet.rows = set.table.count;
    sheet.fill = [set](int a, std::vector<Cell>& cells) {
        const unsigned char* record = set.table.record(a);
        std::vector<int> users = flagged_users(set.access, a);
        for (int& j : users) ++j;
        cells[0] = std::int64_t{a + 1};
        set_text(cells[1], bbs::field_text(record, set.name));
        cells[2] = bbs::field_value(record, set.marked) != 0;
        cells[3] = std::move(users);
    };
    return sheet;
}

// ------------------------------------------------------------ the formats

// A number as a decimal, with no string of its own.
void add_number(std::string& out, std::int64_t n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

// Each row's cells in turn, from a row of cells kept for the whole sheet.
template <typename AddRow>
void each_row(const Sheet& sheet, AddRow add_row) {
    std::vector<Cell> cells(sheet.columns.size());
    for (int r = 0; r < sheet.rows; ++r) {
        sheet.fill(r, cells);
        add_row(r, cells);
    }
}

// JSON: one object a line inside the array, so that a line of the document
// is one record. Every text that holds a quote, a backslash or a control
// character, the column names included, is escaped by the library, one
// string value at a time; any other (the texts are valid UTF-8) stands
// between quotes as the library writes it too. Numbers and flags are
// written as they stand.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    void text(std::string_view value) {
        if (!needs_escaping(value)) {
            quote(value);
            return;
        }
        holder_.get_ref<std::string&>().assign(value);
        out_ += holder_.dump();
    }

    // A text cell lends its string to the value the library escapes.
    void cell(Cell& cell) {
        if (auto* s = std::get_if<std::string>(&cell)) {
            if (!needs_escaping(*s)) {
                quote(*s);
                return;
            }
            holder_.get_ref<std::string&>().swap(*s);
            out_ += holder_.dump();
            holder_.get_ref<std::string&>().swap(*s);
        } else if (const auto* n = std::get_if<std::int64_t>(&cell)) {
            add_number(out_, *n);
        } else if (const auto* b = std::get_if<bool>(&cell)) {
            out_ += *b ? "true" : "false";
        } else {
            const auto& list = std::get<std::vector<int>>(cell);
            out_ += '[';
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (i > 0) out_ += ',';
                add_number(out_, list[i]);
            }
            out_ += ']';
        }
    }

private:
    std::string& out_;
    static bool needs_escaping(std::string_view text) {
        for (const unsigned char c : text)
            if (c < 0x20 || c == '"' || c == '\\') return true;
        return false;
    }

    void quote(std::string_view text) {
        out_ += '"';
        out_ += text;
        out_ += '"';
    }

    nlohmann::ordered_json holder_ = std::string();
};

std::string json_document(const Sheet& sheet) {
    std::string out;
    JsonWriter json(out);
    std::vector<std::string> keys;
    for (const std::string& name : sheet.columns) {
        json.text(name);
        keys.push_back(out + ':');
        out.clear();
    }
    // About what a user takes, so the document grows without copies.
    out.reserve(static_cast<std::size_t>(sheet.rows) * 800);
    out += '[';
    each_row(sheet, [&](int r, std::vector<Cell>& cells) {
        out += r == 0 ? "\n{" : ",\n{";
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) out += ',';
            out += keys[c];
            json.cell(cells[c]);
        }
        out += '}';
    });
    out += sheet.rows == 0 ? "]\n" : "\n]\n";
    return out;
}

// CSV, RFC 4180: a field holding a comma, a quote or a line break is
// quoted, its quotes doubled; records end with CR LF; a list is its
// numbers separated by spaces.
void add_csv_field(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void add_csv_cell(std::string& out, const Cell& cell) {
    if (const auto* s = std::get_if<std::string>(&cell)) {
        add_csv_field(out, *s);
    } else if (const auto* n = std::get_if<std::int64_t>(&cell)) {
        add_number(out, *n);
    } else if (const auto* b = std::get_if<bool>(&cell)) {
        out += *b ? "true" : "false";
    } else {
        const auto& list = std::get<std::vector<int>>(cell);
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i > 0) out += ' ';
            add_number(out, list[i]);
        }
    }
}

std::string csv_document(const Sheet& sheet) {
    std::string out;
    out.reserve(static_cast<std::size_t>(sheet.rows) * 300);
    for (std::size_t c = 0; c < sheet.columns.size(); ++c) {
        if (c > 0) out += ',';
        add_csv_field(out, sheet.columns[c]);
    }
    out += "\r\n";
    each_row(sheet, [&](int, const std::vector<Cell>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) out += ',';
            add_csv_cell(out, cells[c]);
        }
        out += "\r\n";
    });
    return out;
}

}  // namespace

std::optional<ExportKind> export_kind_named(std::string_view name) {
    if (name == "users") return ExportKind::users;
    if (name == "conferences") return ExportKind::conferences;
    if (name == "file-areas") return ExportKind::file_areas;
    return std::nullopt;
}

std::optional<ExportFormat> export_format_named(std::string_view name) {
    if (name == "json") return ExportFormat::json;
    if (name == "csv") return ExportFormat::csv;
    return std::nullopt;
}

Export export_records(ExportKind kind, ExportFormat format) {
    Export result;
    TablesReleased released;
    Sheet sheet;
    switch (kind) {
    case ExportKind::users: sheet = user_sheet(result.notices); break;
    case ExportKind::conferences: sheet = area_sheet(conference_set(), result.notices); break;
    case ExportKind::file_areas: sheet = area_sheet(file_area_set(), result.notices); break;
    }
    result.text = format == ExportFormat::json ? json_document(sheet) : csv_document(sheet);
    return result;
}

int run_export(ExportKind kind, ExportFormat format) {
    const Export result = export_records(kind, format);
    for (const std::string& line : result.notices) tell(line);
    return output_status(write_all(STDOUT_FILENO, result.text), "standard output");
}

}  // namespace kzr::app
