// Keep List: every loaded user record, field by field, in the DOS text file
// KZR_USR.DAT of the node directory.
//
// The report is composed whole in memory, written to a new file beside the
// old one and renamed over it only when every byte is on disk, so the file
// is always either the previous report or the complete new one.

#include "bbs/bbs.h"
#include "frame/windows.h"
#include "screen/screen.h"
#include "frame/pane.h"
#include "users/users.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kzr::users {

using namespace screen;
namespace uf = bbs::user_field;
using bbs::CodeField;

namespace {

constexpr unsigned char rule_byte = 0xC4;  // the horizontal line of code page 437
constexpr std::size_t rule_length = 52;
constexpr std::size_t screen_line = 78;   // columns of command_win

// A line of the report: its text and a DOS line end.
void add_line(std::string& out, std::string_view text) {
    out += text;
    out += "\r\n";
}

void add_field(std::string& out, std::string_view label, std::string_view value) {
    out += label;
    add_line(out, value);
}

void add_number(std::string& out, std::string_view label, std::int32_t value) {
    add_field(out, label, std::to_string(value));
}

// A 16-bit field as a signed decimal, code fields included.
void add_int16(std::string& out, std::string_view label, const unsigned char* record, bbs::Field field) {
    add_number(out, label, static_cast<std::int16_t>(bbs::field_value(record, field)));
}

// The line a code value gives, if it has one; the word tables end their
// lines with "\n", which the report writes as CR LF.
void add_code_line(std::string& out, const unsigned char* record, CodeField code) {
    const auto stored = static_cast<std::uint16_t>(bbs::field_value(record, bbs::code_field(code)));
    const char* line = bbs::report_line(code, stored);
    if (!line) return;
    std::string_view text(line);
    if (text.ends_with('\n')) text.remove_suffix(1);
    add_line(out, text);
}

std::string rule(std::size_t indent) {
    return std::string(indent, ' ') + std::string(rule_length, static_cast<char>(rule_byte));
}

void add_user(std::string& out, int index, const unsigned char* r) {
    add_line(out, "                             USER : " + std::to_string(index + 1));
    add_line(out, "");
    add_field(out, "Name            : ", bbs::field_text(r, uf::name));
    add_field(out, "Pwd             : ", "********");
    add_field(out, "City            : ", bbs::field_text(r, uf::city));
    add_field(out, "Tel             : ", bbs::field_text(r, uf::phone));
    add_field(out, "Birth           : ", bbs::field_text(r, uf::birth_date));
    add_field(out, "First call      : ", bbs::field_text(r, uf::first_call));
    add_field(out, "Last call       : ", bbs::field_text(r, uf::last_call));
    add_field(out, "Last check      : ", bbs::field_text(r, uf::last_check));
    add_int16(out, "Sec Level       : ", r, uf::security_level);
    add_int16(out, "Number of Call  : ", r, uf::call_count);
    add_int16(out, "Time remain     : ", r, uf::time_remaining);
    add_int16(out, "Last msg conf   : ", r, uf::last_conference);
    add_int16(out, "Last file area  : ", r, uf::last_file_area);
    add_int16(out, "Protocol        : ", r, uf::protocol);
    add_code_line(out, r, CodeField::expert_mode);
    add_int16(out, "Locked          : ", r, uf::locked_out);
    add_int16(out, "Deleted         : ", r, uf::deleted);
    add_int16(out, "Call today      : ", r, uf::calls_today);
    add_number(out, "Nb upload       : ", bbs::field_value(r, uf::upload_count));
    add_number(out, "Nb download     : ", bbs::field_value(r, uf::download_count));
    add_number(out, "Ko uploaded     : ", bbs::field_value(r, uf::kb_uploaded));
    add_number(out, "Ko downloaded   : ", bbs::field_value(r, uf::kb_downloaded));
    add_number(out, "Nb msg          : ", bbs::field_value(r, uf::message_count));
    add_code_line(out, r, CodeField::editor);
    add_code_line(out, r, CodeField::multi_chat);
    add_code_line(out, r, CodeField::wait_message_check);
    add_field(out, "User subs date  : ", bbs::field_text(r, uf::subscription_date));
    add_line(out, rule(0));
}

std::string compose_report() {
    std::string out;
    add_line(out, std::string("                            ") + frame::version_text);
    add_line(out, "");
    add_line(out, "                             TriBBS User List");
    add_line(out, "");
    add_line(out, rule(10));
    for (int i = 0; i < bbs::user_count; ++i) add_user(out, i, bbs::user_table.record(i));
    return out;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The permissions of a file created the ordinary way, not mkstemp's 0600.
mode_t report_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes the report; on failure returns false with errno set and leaves the
// old report and no temporary file behind.
bool replace_report(const std::string& final_path, std::string_view contents) {
    const std::size_t slash = final_path.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string(".") : final_path.substr(0, slash);
    std::string temp = directory + "/.KZR_USR.DAT.XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, report_mode()) == 0 && write_all(fd, contents) && ::fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(temp.c_str(), final_path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        errno = saved;
    }
    return ok;
}

// One line in command_win; the next key goes back to the list.
void tell_report_failed(const char* reason) {
    win_use(frame::command_win);
    win_clear();
    constexpr std::string_view lead = "Report not written: ";
    std::string_view why(reason);
    if (why.size() > screen_line - lead.size()) why = why.substr(0, screen_line - lead.size());
    win_printf("Report not written: ");
    win_put_text(why);
    if (read_key() == 0) read_key();  // an extended key's scan code goes with it
    show_user_list_commands();
}

}  // namespace

void write_user_report() {
    const std::string path = bbs::host_path(bbs::node_dir + "\\KZR_USR.DAT");
    if (!replace_report(path, compose_report())) tell_report_failed(std::strerror(errno));
}

}  // namespace kzr::users
