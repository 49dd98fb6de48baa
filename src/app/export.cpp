// --export: the records as the screens load them, every field under its
// name, the text decoded from code page 437 to UTF-8, and the areas' access
// files paired with the users as the pagers pair them.
//
// Both formats are written from one sheet of named columns, so JSON and CSV
// always carry the same fields in the same order. The password is not a
// column: it leaves the program in no form.

#include "app/export.h"

#include "app/script_output.h"
#include "bbs/bbs.h"
#include "bbs/read_only_file.h"
#include "screen/cp437.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <array>
#include <cstdint>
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

struct Sheet {
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;
};

// Code page 437 to UTF-8 through the screens' own table, one string a byte.
const std::array<std::string, 256>& utf8_of_byte() {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = screen::cp437_utf8(static_cast<unsigned char>(b));
        return t;
    }();
    return table;
}

std::string decoded(std::string_view cp437) {
    const auto& utf8 = utf8_of_byte();
    std::string out;
    out.reserve(cp437.size());
    for (char c : cp437) out += utf8[static_cast<unsigned char>(c)];
    return out;
}

Cell field_cell(const unsigned char* record, bbs::Field field) {
    if (field.kind == bbs::FieldKind::text) return decoded(bbs::field_text(record, field));
    return std::int64_t{bbs::field_value(record, field)};
}

// The users an area's access file flags, by index: entry j flags user j for
// the users loaded, a short last entry zero-filled as the loaders fill it.
// The file is read whole, not one entry a read: every area of the node is
// read for an export, and the entries are the same either way.
std::vector<int> flagged_users(char prefix, int area_index, std::string_view extension, int record_size) {
    std::vector<int> flagged;
    bbs::ReadOnlyFile file(bbs::node_dir + "\\mwork\\" + bbs::access_file_name(prefix, area_index, extension));
    if (!file.is_open()) return flagged;
    const std::size_t wanted = static_cast<std::size_t>(bbs::user_count) * static_cast<std::size_t>(record_size);
    std::vector<unsigned char> bytes(wanted);
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = file.read_some(bytes.data() + got, wanted - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    const std::size_t entries = (got + static_cast<std::size_t>(record_size) - 1) / static_cast<std::size_t>(record_size);
    for (std::size_t j = 0; j < entries; ++j) {
        if (bbs::access_flagged(bytes.data() + j * static_cast<std::size_t>(record_size))) flagged.push_back(static_cast<int>(j));
    }
    return flagged;
}

struct AreaSet {
    bbs::RecordTable& table;
    const std::string& path;
    const char* file_name;
    bbs::Field marked;
    bbs::Field name;
    char prefix;
    const char* extension;
    int access_record_size;
};

AreaSet conference_set() {
    return {bbs::conference_table, bbs::conferences_path, "mconf.dat", bbs::conference_field::marked,
            bbs::conference_field::name, 'M', ".lmr", bbs::conference_access_record_size};
}

AreaSet file_area_set() {
    return {bbs::file_area_table, bbs::file_areas_path, "farea.dat", bbs::file_area_field::marked,
            bbs::file_area_field::name, 'F', ".usr", bbs::file_area_access_record_size};
}

// Every table the export loaded is released when it ends.
struct TablesReleased {
    ~TablesReleased() {
        bbs::release_table(bbs::user_table);
        bbs::release_table(bbs::conference_table);
        bbs::release_table(bbs::file_area_table);
    }
};

void note_left_out(const bbs::RecordTable& table, const char* file_name, std::vector<std::string>& notices) {
    if (table.left_out <= 0) return;
    notices.push_back("kzr: " + std::to_string(table.left_out) + (table.left_out == 1 ? " record" : " records") +
                      " of " + file_name + " left out: the export holds the first " +
                      std::to_string(table.slot_count));
}

void load_users_noted(std::vector<std::string>& notices) {
    bbs::load_users();
    note_left_out(bbs::user_table, "users.dat", notices);
}

// The file a whole export stands on, when the program cannot read it.
void note_unreadable(const std::string& path, const char* file_name, std::vector<std::string>& notices) {
    if (bbs::ReadOnlyFile(path).is_open()) return;
    notices.push_back(std::string("kzr: ") + file_name + " is missing or unreadable: the export is empty (kzr --check " +
                      bbs::node_dir + " tells why)");
}

// As the main menu loads an area file: only when it exists.
void load_areas_noted(const AreaSet& set, std::vector<std::string>& notices) {
    if (bbs::file_exists(set.path)) bbs::load_table(set.table, set.path);
    note_left_out(set.table, set.file_name, notices);
}

Sheet user_sheet(std::vector<std::string>& notices) {
    note_unreadable(bbs::users_path, "users.dat", notices);
    load_users_noted(notices);
    const AreaSet sets[] = {conference_set(), file_area_set()};
    // areas_of[s][j]: the numbers of the areas of set s that flag user j.
    std::vector<std::vector<int>> areas_of[2];
    for (int s = 0; s < 2; ++s) {
        load_areas_noted(sets[s], notices);
        areas_of[s].resize(static_cast<std::size_t>(bbs::user_count));
        for (int a = 0; a < sets[s].table.count; ++a) {
            for (int j : flagged_users(sets[s].prefix, a, sets[s].extension, sets[s].access_record_size))
                areas_of[s][static_cast<std::size_t>(j)].push_back(a + 1);
        }
    }

    Sheet sheet;
    sheet.columns.emplace_back("number");
    for (const NamedField& f : user_fields) sheet.columns.emplace_back(f.name);
    sheet.columns.emplace_back("conferences");
    sheet.columns.emplace_back("file_areas");
    sheet.rows.reserve(static_cast<std::size_t>(bbs::user_count));
    for (int i = 0; i < bbs::user_count; ++i) {
        const unsigned char* record = bbs::user_table.record(i);
        std::vector<Cell>& row = sheet.rows.emplace_back();
        row.reserve(sheet.columns.size());
        row.emplace_back(std::int64_t{i + 1});
        for (const NamedField& f : user_fields) row.push_back(field_cell(record, f.field));
        row.emplace_back(std::move(areas_of[0][static_cast<std::size_t>(i)]));
        row.emplace_back(std::move(areas_of[1][static_cast<std::size_t>(i)]));
    }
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
    for (int a = 0; a < set.table.count; ++a) {
        const unsigned char* record = set.table.record(a);
        std::vector<int> users = flagged_users(set.prefix, a, set.extension, set.access_record_size);
        for (int& j : users) ++j;
        sheet.rows.push_back({Cell{std::int64_t{a + 1}}, Cell{decoded(bbs::field_text(record, set.name))},
                              Cell{bbs::field_value(record, set.marked) != 0}, Cell{std::move(users)}});
    }
    return sheet;
}

// ------------------------------------------------------------ the formats

std::string json_document(const Sheet& sheet) {
    nlohmann::ordered_json document = nlohmann::ordered_json::array();
    for (const auto& row : sheet.rows) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (std::size_t c = 0; c < row.size(); ++c)
            std::visit([&](const auto& value) { object[sheet.columns[c]] = value; }, row[c]);
        document.push_back(std::move(object));
    }
    return document.dump(2) + "\n";
}

// RFC 4180: a field holding a comma, a quote or a line break is quoted,
// its quotes doubled; records end with CR LF.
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

std::string csv_text(const Cell& cell) {
    struct {
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(std::int64_t n) const { return std::to_string(n); }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(const std::vector<int>& list) const {
            std::string joined;
            for (int n : list) {
                if (!joined.empty()) joined += ' ';
                joined += std::to_string(n);
            }
            return joined;
        }
    } text;
    return std::visit(text, cell);
}

std::string csv_document(const Sheet& sheet) {
    std::string out;
    auto add_row = [&out](const auto& cells, auto text_of) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) out += ',';
            add_csv_field(out, text_of(cells[c]));
        }
        out += "\r\n";
    };
    add_row(sheet.columns, [](const std::string& name) { return name; });
    for (const auto& row : sheet.rows) add_row(row, csv_text);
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
