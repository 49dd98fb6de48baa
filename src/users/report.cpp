// Keep List: every loaded user record, field by field, in the DOS text file
// KZR_USR.DAT of the node directory.
//
// The report is streamed through one fixed buffer, so writing it takes the
// same memory for 2000 users as for one. It goes to a new file beside the
// old one, renamed over it only when every byte is on disk, so the file is
// always either the previous report or the complete new one; only when no
// file can be made beside it is the old one rewritten in place.

#include "users/report.h"

#include "bbs/bbs.h"
#include "frame/windows.h"
#include "screen/screen.h"
#include "users/users.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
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
    off_t written() const { return written_; }

private:
    void flush() {
        const char* next = buffer_.data();
        std::size_t left = error_ == 0 ? used_ : 0;
        while (left > 0) {
            const ssize_t done = ::write(fd_, next, left);
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) {
                error_ = done < 0 ? errno : EIO;
                break;
            }
            next += done;
            left -= static_cast<std::size_t>(done);
            written_ += done;
        }
        used_ = 0;
    }

    int fd_;
    std::array<char, 16384> buffer_{};
    std::size_t used_ = 0;
    off_t written_ = 0;
    int error_ = 0;
};

// ------------------------------------------------------- the report's lines

// The user's number, index + 1; an empty line follows its line.
struct Number {};
// Eight asterisks, whatever the stored password.
struct Mask {};
// A Field is written as stored: a text as it is, a 16-bit field (code
// fields included) as a signed 16-bit decimal, a 32-bit one in full. A
// CodeField writes the whole line its value gives, or none.
using ReportValue = std::variant<Number, Mask, bbs::Field, CodeField>;

struct ReportLine {
    const char* label;  // nullptr for a code line, which is its own text
    ReportValue value;
};

// One user's block, before its separator.
// clang-format off
const std::array<ReportLine, 28> report_lines = {{
    {"                             USER : ", Number{}},
    {"Name            : ", uf::name},
    {"Pwd             : ", Mask{}},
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
}};
// clang-format on

void put_field(ReportStream& out, const unsigned char* record, bbs::Field field) {
    switch (field.kind) {
    case bbs::FieldKind::text:
        out.put(bbs::field_text(record, field));
        return;
    case bbs::FieldKind::int16:
    case bbs::FieldKind::code16:
        out.put_number(static_cast<std::int16_t>(bbs::field_value(record, field)));
        return;
    case bbs::FieldKind::int32:
        out.put_number(bbs::field_value(record, field));
        return;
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
        } else if (std::holds_alternative<Mask>(line.value)) {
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

// ------------------------------------------------------ the file on disk

// Closes the descriptor when the block ends unless it was closed already.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes it now; false with errno set when the close reports an error.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// The permissions of a file created the ordinary way, not mkstemp's 0600.
mode_t new_report_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The replacement gets the old report's owner, group and permission bits.
// The owner and group are set only where the process may; when the group
// stays the process's own, its members get no more than everyone else, so
// that the report is never open to more than the sysop had allowed.
bool take_old_owner_and_mode(int fd, const struct stat& old) {
    mode_t mode = old.st_mode & 0777;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
        mode = (mode & ~mode_t{070}) | (mode & 070 & ((mode & 07) << 3));
    return ::fchmod(fd, mode) == 0;
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Flushes the directory itself, so that the renamed entry is on disk too.
// A directory that cannot be opened for it, or a file system that does not
// flush directories, is not an error of the report.
bool sync_directory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    Descriptor dir(fd);
    return ::fsync(dir.get()) == 0 || errno == EINVAL || errno == EROFS;
}

// Rewrites an existing regular file in place: written over from its start,
// cut to the report's length, flushed. A link is not followed. Returns 0
// when written, -1 when the file cannot be opened for it, else the errno
// of the write that failed.
int rewrite_in_place(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    Descriptor file(fd);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    ReportStream out(file.get());
    put_report(out);
    if (!out.finish()) return out.error();
    if (::ftruncate(file.get(), out.written()) != 0 || ::fsync(file.get()) != 0 || !file.close()) return errno;
    return 0;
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

std::string report_host_path() { return bbs::host_path(bbs::node_dir + "\\KZR_USR.DAT"); }

int write_report_to_path(const std::string& path) {
    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const std::string directory = directory_of(path);
    std::string temp = directory + "/." + name_of(path) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int temp_error = errno;
        const int in_place = replacing ? rewrite_in_place(path) : -1;
        return in_place >= 0 ? in_place : temp_error;
    }

    Descriptor file(fd);
    const bool ready = replacing ? take_old_owner_and_mode(file.get(), old)
                                 : ::fchmod(file.get(), new_report_mode()) == 0;
    int error = ready ? 0 : errno;
    if (error == 0) {
        ReportStream out(file.get());
        put_report(out);
        if (!out.finish()) error = out.error();
    }
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    if (!file.close() && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return error;
    }
    return sync_directory(directory) ? 0 : errno;
}

int write_report_to_fd(int fd) {
    // SIGPIPE is held back while the report is written, so that a reader
    // that has gone away gives EPIPE; one raised here is taken again before
    // the old mask comes back.
    sigset_t pipe_signal;
    sigset_t before;
    sigset_t pending;
    ::sigemptyset(&pipe_signal);
    ::sigaddset(&pipe_signal, SIGPIPE);
    ::sigprocmask(SIG_BLOCK, &pipe_signal, &before);
    ::sigpending(&pending);
    const bool was_pending = ::sigismember(&pending, SIGPIPE) == 1;

    ReportStream out(fd);
    put_report(out);
    const bool ok = out.finish();
    if (!ok && out.error() == EPIPE && !was_pending) {
        const timespec now{};
        while (::sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    return ok ? 0 : out.error();
}

bool write_user_report() {
    const int error = write_report_to_path(report_host_path());
    if (error == 0) return true;
    show_report_failure(std::strerror(error));
    return false;
}

}  // namespace kzr::users
