// --export: the records as the screens load them, every field under its
// name, the text decoded from code page 437 to UTF-8, and the areas' access
// files paired with the users as the pagers pair them.
//
// The document is streamed a row at a time through one buffer, so it never
// stands whole in memory; both formats take the columns from one list of
// names, so JSON and CSV always carry the same fields in the same order.
// The password is not a column: it leaves the program in no form.

#include "app/export.h"

#include "app/export_document.h"
#include "app/script_output.h"
#include "app/script_tables.h"
#include "bbs/bbs.h"
#include "bbs/read_only_file.h"
#include "platform/platform.h"

#include <array>
#include <cstdint>
#include <utility>

namespace kzr::app {

namespace {

namespace uf = bbs::user_field;

struct NamedField {
    const char* name;
    bbs::Field field;
};

// Every field of a users.dat record but the password, in record order.
constexpr auto user_fields = std::to_array<NamedField>({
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
});
static_assert(user_fields.size() == 26, "every field of the record but the password");

using document::Rows;
using document::Stream;
using document::stream_into;

// ------------------------------------------------------------ the records

// The areas of one kind: their data file, the fields the export reads, and
// the access files that pair them with the users.
struct AreaSet {
    const bbs::DataFile& file;
    bbs::Field marked;
    bbs::Field name;
    const bbs::AccessFiles& access;
    const char* area;  // "conference", "file area"
};

const AreaSet conference_set{bbs::conferences_data, bbs::conference_field::marked, bbs::conference_field::name,
                             bbs::conference_access_files, "conference"};
const AreaSet file_area_set{bbs::file_areas_data, bbs::file_area_field::marked, bbs::file_area_field::name,
                            bbs::file_area_access_files, "file area"};

// The access files of one set that could not be read, named on standard
// error in one line once the set has been read.
class Unread {
public:
    explicit Unread(const AreaSet& set) : set_(set) {}
    void add(int area_index) {
        names_ += names_.empty() ? "" : ", ";
        names_ += bbs::access_file_name(set_.access.prefix, area_index, set_.access.extension);
        ++count_;
    }
    void tell_into(std::vector<std::string>& notices) const {
        if (count_ == 0) return;
        notices.push_back("kzr: " + std::to_string(count_) + " access " + (count_ == 1 ? "file" : "files") +
                          " missing or unreadable, so " + (count_ == 1 ? "its " : "their ") + set_.area +
                          (count_ == 1 ? " flags" : "s flag") + " no user: " + names_);
    }

private:
    const AreaSet& set_;
    std::string names_;
    int count_ = 0;
};

// The indexes of the users an area's access file flags, in order: entry j
// flags user j for the users loaded, a short last entry zero-filled as the
// loaders fill it. The file is read whole, not an entry a read: every area
// of the node is read for an export, and the entries are the same either
// way. A file that cannot be read flags nobody.
void flagged_users(const AreaSet& set, int area_index, std::vector<int>& flagged, Unread& unread) {
    flagged.clear();
    const auto record_size = static_cast<std::size_t>(set.access.record_size);
    bbs::ReadOnlyFile file(bbs::access_file_path(set.access, area_index));
    if (!file.is_open()) {
        unread.add(area_index);
        return;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(bbs::user_count) * record_size);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const long long n = file.read_some(bytes.data() + got, bytes.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    const std::size_t entries = (got + record_size - 1) / record_size;
    // A flag of 1 has 01 as its low byte, the first: only such an entry can
    // flag its user, and most entries of a node flag nobody.
    for (std::size_t j = 0; j < entries; ++j) {
        const unsigned char* entry = bytes.data() + j * record_size;
        if (entry[0] == 1 && bbs::access_flagged(entry)) flagged.push_back(static_cast<int>(j));
    }
}

// For each user, the numbers of the areas of a set that flag it, in area
// order.
std::vector<std::vector<std::int16_t>> areas_by_user(const AreaSet& set, std::vector<std::string>& notices) {
    std::vector<std::vector<std::int16_t>> by_user(static_cast<std::size_t>(bbs::user_count));
    std::vector<int> flagged;
    Unread unread(set);
    for (int a = 0; a < set.file.table.count; ++a) {
        flagged_users(set, a, flagged, unread);
        for (const int j : flagged) by_user[static_cast<std::size_t>(j)].push_back(static_cast<std::int16_t>(a + 1));
    }
    unread.tell_into(notices);
    return by_user;
}

void note_left_out(const bbs::DataFile& file, std::string_view holder, std::vector<std::string>& notices) {
    if (std::string notice = left_out_notice(file, holder); !notice.empty()) notices.push_back(std::move(notice));
}

void write_users(Stream& out, ExportFormat format, std::vector<std::string>& notices) {
    std::vector<std::string_view> columns{"number"};
    for (const NamedField& f : user_fields) columns.emplace_back(f.name);
    columns.emplace_back("conferences");
    columns.emplace_back("file_areas");
    const auto conferences = areas_by_user(conference_set, notices);
    const auto file_areas = areas_by_user(file_area_set, notices);

    Rows rows(out, format, columns);
    for (int i = 0; i < bbs::user_count; ++i) {
        const unsigned char* record = bbs::user_table.record(i);
        rows.begin_row();
        rows.number(i + 1);
        for (const NamedField& f : user_fields) {
            if (f.field.kind == bbs::FieldKind::text)
                rows.cp437(bbs::field_text(record, f.field));
            else
                rows.number(bbs::field_value(record, f.field));
        }
        rows.list(conferences[static_cast<std::size_t>(i)]);
        rows.list(file_areas[static_cast<std::size_t>(i)]);
        rows.end_row();
    }
    rows.end();
}

void write_areas(Stream& out, ExportFormat format, const AreaSet& set, std::vector<std::string>& notices) {
    Rows rows(out, format, {"number", "name", "marked", "flagged_users"});
    std::vector<int> flagged;
    Unread unread(set);
    for (int a = 0; a < set.file.table.count; ++a) {
        const unsigned char* record = set.file.table.record(a);
        flagged_users(set, a, flagged, unread);
        for (int& j : flagged) ++j;
        rows.begin_row();
        rows.number(a + 1);
        rows.cp437(bbs::field_text(record, set.name));
        rows.flag(bbs::field_value(record, set.marked) != 0);
        rows.list(flagged);
        rows.end_row();
    }
    rows.end();
    unread.tell_into(notices);
}

// The tables an export stands on, loaded as the screens load them and
// released when it goes; main_file_read tells whether there is an export.
class Loaded {
public:
    Loaded(ExportKind kind, std::vector<std::string>& notices) : kind_(kind) {
        const bbs::DataFile& main = kind == ExportKind::users         ? bbs::users_data
                                    : kind == ExportKind::conferences ? bbs::conferences_data
                                                                      : bbs::file_areas_data;
        if (!bbs::ReadOnlyFile(main.path).is_open()) {
            notices.push_back(unreadable_notice(main, "nothing exported"));
            return;
        }
        main_file_read = true;
        bbs::load_data_file(main);
        if (kind == ExportKind::users) {
            note_left_out(bbs::users_data, "the export holds", notices);
            for (const AreaSet* set : {&conference_set, &file_area_set}) {
                bbs::load_data_file(set->file);
                note_left_out(set->file, set == &conference_set ? "conferences counts only" : "file_areas counts only",
                              notices);
            }
            return;
        }
        note_left_out(main, "the export holds", notices);
        // The users are loaded only to pair the entries: an entry past the
        // last user flags nobody, as in the pagers.
        if (!bbs::ReadOnlyFile(bbs::users_path).is_open())
            notices.push_back(unreadable_notice(bbs::users_data, "no area flags a user"));
        bbs::load_data_file(bbs::users_data);
        note_left_out(bbs::users_data, "flagged_users counts only", notices);
    }

    void write(Stream& out, ExportFormat format, std::vector<std::string>& notices) const {
        switch (kind_) {
        case ExportKind::users: write_users(out, format, notices); break;
        case ExportKind::conferences: write_areas(out, format, conference_set, notices); break;
        case ExportKind::file_areas: write_areas(out, format, file_area_set, notices); break;
        }
    }

    bool main_file_read = false;

private:
    // Ninety files in one folder: mwork is looked up once for them all.
    bbs::FolderLookups folders_;
    ExportKind kind_;
    TablesReleased released_;
};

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
    const Loaded loaded(kind, result.notices);
    result.main_file_read = loaded.main_file_read;
    if (!loaded.main_file_read) return result;
    Stream out = stream_into(result.text);
    loaded.write(out, format, result.notices);
    out.finish();
    return result;
}

int run_export(ExportKind kind, ExportFormat format, const std::optional<std::string>& output) {
    std::vector<std::string> notices;
    const Loaded loaded(kind, notices);
    for (const std::string& line : notices) say_on_stderr(line);
    if (!loaded.main_file_read) return 1;
    notices.clear();

    auto write_to = [&](int fd) {
        Stream out([fd](std::string_view text) { return platform::write_all(fd, text); });
        loaded.write(out, format, notices);
        return out.finish();
    };
    const bool to_standard_output = !output || *output == "-";
    int error;
    if (to_standard_output) {
        platform::set_binary_mode(platform::standard_output);
        error = write_to(platform::standard_output);
    } else {
        error = platform::write_output_file(*output, write_to);
    }
    for (const std::string& line : notices) say_on_stderr(line);
    return output_status(outcome_of(error), to_standard_output ? std::string("standard output") : *output);
}

}  // namespace kzr::app
