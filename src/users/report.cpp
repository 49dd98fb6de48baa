// Keep List: every loaded user record, field by field, in the DOS text file
// KZR_USR.DAT of the node directory.
//
// The report is streamed through one fixed buffer, so writing it takes the
// same memory for 2000 users as for one. The platform replaces the file
// with it safely: the file is always either the previous report or the
// complete new one.

#include "users/report.h"

#include "bbs/bbs.h"
#include "bbs/cp437.h"
#include "frame/window_set.h"
#include "screen/screen.h"
#include "platform/platform.h"
#include "users/users.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

namespace kzr::users {

using namespace screen;
namespace uf = bbs::user_field;
using bbs::CodeField;

namespace {

constexpr char rule_byte = '\xC4';  // the horizontal line of code page 437
constexpr std::size_t rule_length = 52;
constexpr std::size_t screen_line = 78;  // columns of command_win

// The report's bytes on their way to a descriptor: a fixed buffer, written
// out whenever it fills, every write checked. After the first failure
// nothing more is written and error() holds its errno.
class ReportStream {
public:
    explicit ReportStream(int fd) : fd_(fd) {}

    void put(std::string_view text) {
        while (!text.empty()) {
            if (used_ == buffer_.size()) flush();
            const std::size_t room = std::min(buffer_.size() - used_, text.size());
            std::memcpy(buffer_.data() + used_, text.data(), room);
            used_ += room;
            text.remove_prefix(room);
        }
    }

    void put_repeated(char c, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) put(std::string_view(&c, 1));
    }

    void put_number(std::int32_t value) {
        std::array<char, 12> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        put(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
    }

    void end_line() { put("\r\n"); }

    // Writes out what the buffer holds; true when every byte went out.
    bool finish() {
        flush();
        return error_ == 0;
    }

    int error() const { return error_; }

private:
    void flush() {
        if (error_ == 0)
            error_ = platform::write_all(fd_, std::string_view(buffer_.data(), used_), platform::Text::code_page_437);
        used_ = 0;
    }

    int fd_;
    std::array<char, 16384> buffer_{};
    std::size_t used_ = 0;
    int error_ = 0;
};

// ------------------------------------------------------- the report's lines

// The user's number, index + 1; an empty line follows its line.
struct Number {};
// Eight asterisks, whatever the stored password.
struct HiddenPassword {};
// A Field is written as stored: a text as it is, a 16-bit field (code
// fields included) as a signed 16-bit decimal, a 32-bit one in full. A
// CodeField writes the whole line its value gives, or none.
using ReportValue = std::variant<Number, HiddenPassword, bbs::Field, CodeField>;

struct ReportLine {
    const char* label;  // nullptr for a code line, which is its own text
    ReportValue value;
};

// One user's block, before its separator: a line a row, so a row left out
// fails the size check below.
// clang-format off
const auto report_lines = std::to_array<ReportLine>({
    {"                             USER : ", Number{}},
    {"Name            : ", uf::name},
    {"Pwd             : ", HiddenPassword{}},
    {"City            : ", uf::city},
    {"Tel             : ", uf::phone},
    {"Birth           : ", uf::birth_date},
    {"First call      : ", uf::first_call},
    {"Last call       : ", uf::last_call},
    {"Last check      : ", uf::last_check},
    {"Sec Level       : ", uf::security_level},
    {"Number of Call  : ", uf::call_count},
    {"Time remain     : ", uf::time_remaining},
    {"Last msg conf   : ", uf::last_conference},
    {"Last file area  : ", uf::last_file_area},
    {"Protocol        : ", uf::protocol},
    {nullptr,              CodeField::expert_mode},
    {"Locked          : ", uf::locked_out},
    {"Deleted         : ", uf::deleted},
    {"Call today      : ", uf::calls_today},
    {"Nb upload       : ", uf::upload_count},
    {"Nb download     : ", uf::download_count},
    {"Ko uploaded     : ", uf::kb_uploaded},
    {"Ko downloaded   : ", uf::kb_downloaded},
    {"Nb msg          : ", uf::message_count},
    {nullptr,              CodeField::editor},
    {nullptr,              CodeField::multi_chat},
    {nullptr,              CodeField::wait_message_check},
    {"User subs date  : ", uf::subscription_date},
});
// clang-format on
static_assert(report_lines.size() == 28, "a row for every line of a user's block");

void put_field(ReportStream& out, const unsigned char* record, bbs::Field field) {
    switch (field.kind) {
    case bbs::FieldKind::text: out.put(bbs::field_text(record, field)); return;
    case bbs::FieldKind::int16:
    case bbs::FieldKind::code16: out.put_number(static_cast<std::int16_t>(bbs::field_value(record, field))); return;
    case bbs::FieldKind::int32: out.put_number(bbs::field_value(record, field)); return;
    }
}

// The line a code value gives, if it has one; the word tables end their
// lines with "\n", which the report writes as CR LF.
void put_code_line(ReportStream& out, const unsigned char* record, CodeField code) {
    const auto stored = static_cast<std::uint16_t>(bbs::field_value(record, bbs::code_field(code)));
    const char* line = bbs::report_line(code, stored);
    if (!line) return;
    std::string_view text(line);
    if (text.ends_with('\n')) text.remove_suffix(1);
    out.put(text);
    out.end_line();
}

void put_user(ReportStream& out, int index, const unsigned char* record) {
    for (const ReportLine& line : report_lines) {
        if (const auto* code = std::get_if<CodeField>(&line.value)) {
            put_code_line(out, record, *code);
            continue;
        }
        out.put(line.label);
        if (std::holds_alternative<Number>(line.value)) {
            out.put_number(index + 1);
            out.end_line();
        } else if (std::holds_alternative<HiddenPassword>(line.value)) {
            out.put("********");
        } else {
            put_field(out, record, std::get<bbs::Field>(line.value));
        }
        out.end_line();
    }
    out.put_repeated(rule_byte, rule_length);
    out.end_line();
}

void put_report(ReportStream& out) {
    out.put("                            ");
    out.put(frame::version_text);
    out.end_line();
    out.end_line();
    out.put("                             TriBBS User List");
    out.end_line();
    out.end_line();
    out.put("          ");
    out.put_repeated(rule_byte, rule_length);
    out.end_line();
    for (int i = 0; i < bbs::user_count; ++i) put_user(out, i, bbs::user_table.record(i));
}

// One line in command_win, which stays until the next key: the list puts
// its commands back then and acts on that key.
void show_report_failure(std::string_view reason) {
    win_use(frame::command_win);
    win_clear();
    constexpr std::string_view lead = "Report not written: ";
    if (reason.size() > screen_line - lead.size()) reason = reason.substr(0, screen_line - lead.size());
    win_put_text(lead);
    win_put_text(reason);
}

}  // namespace

std::string report_written_line(std::string_view path, int users) {
    const std::string count = ": " + std::to_string(users) + (users == 1 ? " user" : " users");
    constexpr std::string_view lead = "Report written to ";
    constexpr std::string_view cut = "...";
    // The notice row holds 79 characters. A longer path loses its start,
    // marked "...", so that the file's own name and the count still show.
    const std::size_t room = frame::notice_columns - lead.size() - count.size();
    // The host names the path in UTF-8; the row's cells hold code page 437.
    std::string shown = bbs::cp437_from_utf8(path);
    if (shown.size() > room) shown = std::string(cut) + shown.substr(shown.size() - (room - cut.size()));
    return std::string(lead) + shown + count;
}

std::string report_host_path() { return bbs::host_path(bbs::node_dir + "\\KZR_USR.DAT"); }

int write_report_to_fd(int fd) {
    ReportStream out(fd);
    put_report(out);
    return out.finish() ? 0 : out.error();
}

int write_report_to_path(const std::string& path) { return platform::replace_file(path, write_report_to_fd); }

bool write_user_report() {
    // A report of fewer users than users.dat holds would take the place of
    // the last whole one, which may be the only readable copy of them.
    if (const bbs::FileRead& read = bbs::user_table.read; !read.whole()) {
        // Within the row: the record and the count are on the list's notice.
        std::string why = bbs::open_failure_text(bbs::users_data.name, read);
        if (read.changed)
            why = "users.dat changed while it was read";
        else if (read.opened)
            why = "users.dat could not be read whole: " + platform::error_text(read.error);
        frame::show_passing_notice("Report not written: " + why);
        return false;
    }
    const std::string path = report_host_path();
    const int error = write_report_to_path(path);
    if (error == 0) {
        frame::show_passing_notice(report_written_line(path, bbs::user_count));
        return true;
    }
    show_report_failure(platform::error_text(error));
    return false;
}

}  // namespace kzr::users
