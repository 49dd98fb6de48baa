// --export: every record the files hold, every field under its name, the
// text decoded from code page 437 to UTF-8, and the areas' access files
// paired with the users as the pagers pair them.
//
// The files are read whole before a byte goes out, so that a read that
// fails leaves nothing written; the document is then streamed a row at a
// time through one buffer, so it never stands whole in memory. Both
// formats take the columns from one list of names, so JSON and CSV always
// carry the same fields in the same order.
// The password is not a column: it leaves the program in no form.

#include "app/export.h"

#include "app/export_document.h"
#include "app/script_output.h"
#include "app/script_tables.h"
#include "bbs/bbs.h"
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

// The access files of one set that could not be opened, named on
// standard error in one line once the set has been read.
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

// Every record of a data file, read as one version of it, as many as it
// holds: the script modes stream what the screens' tables cut at their
// limit.
bbs::Records every_record_of(const bbs::DataFile& file) {
    return bbs::read_records(file.path, file.table.block_size, bbs::every_record, bbs::bulk_read_size);
}

// Everything an export stands on, read before a byte of it is written, so
// that a read that fails leaves nothing written; read_whole tells whether
// there is an export.
class Loaded {
public:
    Loaded(ExportKind kind, std::vector<std::string>& notices) : kind_(kind), notices_(notices) {
        const bbs::DataFile& main = kind == ExportKind::users         ? bbs::users_data
                                    : kind == ExportKind::conferences ? bbs::conferences_data
                                                                      : bbs::file_areas_data;
        main_ = every_record_of(main);
        if (!main_.read.opened) {
            notices.push_back(unreadable_notice(main, main_.read, "nothing exported"));
            return;
        }
        if (!whole(main.name, main_)) return;
        if (kind == ExportKind::users) {
            users_ = main_.count();
            for (const AreaSet* set : {&conference_set, &file_area_set}) {
                // An area file that is not there gives no areas, as its list
                // shows none.
                const bbs::Records areas = every_record_of(set->file);
                if (areas.read.opened && !whole(set->file.name, areas)) return;
                if (!read_flags(*set, areas.count())) return;
            }
        } else {
            // The users are read only to pair the entries: an entry past
            // the last user flags nobody, as in the pagers.
            const bbs::Records users = every_record_of(bbs::users_data);
            if (!users.read.opened)
                notices.push_back(unreadable_notice(bbs::users_data, users.read, "no area flags a user"));
            if (users.read.opened && !whole(bbs::users_data.name, users)) return;
            users_ = users.count();
            if (!read_flags(kind == ExportKind::conferences ? conference_set : file_area_set, main_.count())) return;
        }
        read_whole = true;
    }

    void write(Stream& out, ExportFormat format) const {
        if (kind_ == ExportKind::users)
            write_users(out, format);
        else
            write_areas(out, format);
    }

    bool read_whole = false;

private:
    // False, after the notice, when the file was opened but not read whole.
    bool whole(std::string_view name, const bbs::Records& records) {
        if (!records.read.failed()) return true;
        notices_.push_back("kzr: " + bbs::read_failure_text(name, records.read) + ": nothing exported");
        return false;
    }

    // The users each area of the set flags; false when an access file
    // could not be read whole.
    bool read_flags(const AreaSet& set, long areas) {
        std::vector<std::vector<int>>& flagged = &set == &conference_set ? conference_flags_ : file_area_flags_;
        flagged.resize(static_cast<std::size_t>(areas));
        Unread unread(set);
        for (int a = 0; a < areas; ++a) {
            const bbs::Records access = bbs::read_access_file(set.access, a, users_);
            if (!access.read.opened) unread.add(a);
            if (!whole(bbs::access_file_name(set.access.prefix, a, set.access.extension), access)) return false;
            flagged[static_cast<std::size_t>(a)] = bbs::flagged_users(access, users_);
        }
        unread.tell_into(notices_);
        return true;
    }

    // For each user, the numbers of the areas that flag it, in area order.
    std::vector<std::vector<int>> areas_by_user(const std::vector<std::vector<int>>& flagged) const {
        std::vector<std::vector<int>> by_user(static_cast<std::size_t>(users_));
        for (std::size_t a = 0; a < flagged.size(); ++a)
            for (const int j : flagged[a]) by_user[static_cast<std::size_t>(j)].push_back(static_cast<int>(a + 1));
        return by_user;
    }

    void write_users(Stream& out, ExportFormat format) const {
        std::vector<std::string_view> columns{"number"};
        for (const NamedField& f : user_fields) columns.emplace_back(f.name);
        columns.emplace_back("conferences");
        columns.emplace_back("file_areas");
        const auto conferences = areas_by_user(conference_flags_);
        const auto file_areas = areas_by_user(file_area_flags_);

        Rows rows(out, format, columns);
        for (long i = 0; i < main_.count(); ++i) {
            const unsigned char* record = main_.record(i);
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

    void write_areas(Stream& out, ExportFormat format) const {
        const bool conferences = kind_ == ExportKind::conferences;
        const AreaSet& set = conferences ? conference_set : file_area_set;
        const std::vector<std::vector<int>>& flagged = conferences ? conference_flags_ : file_area_flags_;
        Rows rows(out, format, {"number", "name", "marked", "flagged_users"});
        std::vector<int> numbers;
        for (long a = 0; a < main_.count(); ++a) {
            const unsigned char* record = main_.record(a);
            numbers = flagged[static_cast<std::size_t>(a)];
            for (int& j : numbers) ++j;
            rows.begin_row();
            rows.number(a + 1);
            rows.cp437(bbs::field_text(record, set.name));
            rows.flag(bbs::field_value(record, set.marked) != 0);
            rows.list(numbers);
            rows.end_row();
        }
        rows.end();
    }

    // Ninety files in one folder: mwork is looked up once for them all.
    bbs::FolderLookups folders_;
    ExportKind kind_;
    std::vector<std::string>& notices_;
    bbs::Records main_;
    long users_ = 0;
    std::vector<std::vector<int>> conference_flags_;
    std::vector<std::vector<int>> file_area_flags_;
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
    result.files_read = loaded.read_whole;
    if (!loaded.read_whole) return result;
    Stream out = stream_into(result.text);
    loaded.write(out, format);
    out.finish();
    return result;
}

int run_export(ExportKind kind, ExportFormat format, const std::optional<std::string>& output) {
    std::vector<std::string> notices;
    const Loaded loaded(kind, notices);
    for (const std::string& line : notices) say_on_stderr(line);
    if (!loaded.read_whole) return 1;

    auto write_to = [&](int fd) {
        Stream out([fd](std::string_view text) { return platform::write_all(fd, text); });
        loaded.write(out, format);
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
    return output_status(outcome_of(error), to_standard_output ? std::string("standard output") : *output);
}

}  // namespace kzr::app
