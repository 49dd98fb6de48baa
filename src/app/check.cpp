// --check: for each file the program reads, where the case-insensitive
// lookup found it (or that it is missing), its size in records, and what
// the screens' loaders make of it, all of it from the one open and read
// the loader makes: a look of its own before the load could find another
// file than the one loaded, as a BBS renames and replaces its files.

#include "app/check.h"

#include "app/script_output.h"
#include "app/script_tables.h"
#include "bbs/bbs.h"
#include "platform/platform.h"

#include <cerrno>
#include <string_view>

namespace kzr::app {

namespace {

enum class Found { missing, not_regular, unreadable, readable };

struct FileState {
    Found found = Found::missing;
    std::string path;  // the host path the DOS path resolved to
    long long size = 0;
    std::string why;  // what the entry is, or the error, when not readable
};

const char* kind_of(platform::FileKind kind) {
    switch (kind) {
    case platform::FileKind::directory: return "a directory";
    case platform::FileKind::fifo: return "a FIFO";
    case platform::FileKind::device: return "a device";
    case platform::FileKind::socket: return "a socket";
    default: return "not a regular file";
    }
}

// No such entry, or one on the way to it is no directory: either way
// nothing stands at the path.
bool absent(int error) { return error == ENOENT || error == ENOTDIR; }

// What the loader met at the path, from its read of the file.
FileState found_by(const bbs::FileRead& read) {
    FileState state;
    state.path = read.path;
    state.size = read.bytes_in_file;
    if (read.opened) {
        state.found = Found::readable;
    } else if (absent(read.error)) {
        // Also a file that was there when the open looked and gone when it
        // opened: nothing was read, as for a file never there.
        state.found = Found::missing;
    } else if (read.kind != platform::FileKind::missing && read.kind != platform::FileKind::regular) {
        state.found = Found::not_regular;
        state.why = kind_of(read.kind);
    } else {
        state.found = Found::unreadable;
        state.why = platform::error_text(read.error);
    }
    return state;
}

std::string plural(long long n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string missing(const std::string& path) { return "missing (no " + path + " in any case of its letters)"; }

// "users.dat: /n/mwork/users.dat", or why the loaders read nothing there.
std::string where(std::string_view label, const FileState& state) {
    std::string line = std::string(label) + ": ";
    switch (state.found) {
    case Found::readable: return line + state.path;
    case Found::missing: return line + missing(state.path);
    case Found::not_regular:
        return line + "not a regular file: " + state.path + " is " + state.why + ", read as missing";
    case Found::unreadable: return line + "unreadable: " + state.path + ": " + state.why;
    }
    return line;
}

// "600 bytes: 2 whole records of 256 bytes and a partial last record of 88
// bytes", with the records past the table's limit.
std::string records(long long size, int record_size, int slots) {
    if (size == 0) return "0 bytes: no records";
    const long long whole = size / record_size;
    const long long tail = size % record_size;
    std::string line = plural(size, "byte", "bytes") + ": " + plural(whole, "whole record", "whole records") + " of " +
                       std::to_string(record_size) + " bytes";
    if (tail > 0) line += " and a partial last record of " + plural(tail, "byte", "bytes");
    const long long in_file = whole + (tail > 0 ? 1 : 0);
    if (in_file > slots)
        line += "; " + plural(in_file - slots, "record", "records") + " left out past the table's limit of " +
                std::to_string(slots);
    return line;
}

// Every line names paths from outside: shown printable, a line end or an
// escape sequence in a name escaped, so that no name adds a line of its own
// or steers the terminal.
void add(std::string& out, std::string_view line) {
    out += printable(line);
    out += '\n';
}

// A directory on the way to the files.
void add_directory(std::string& out, std::string_view label, std::string_view dos_path) {
    const std::string path = bbs::host_path(dos_path);
    const platform::FileInfo info = platform::file_info(path);
    std::string line = std::string(label) + ": ";
    if (info.kind == platform::FileKind::missing)
        line += absent(info.error) ? missing(path) : "unreadable: " + path + ": " + platform::error_text(info.error);
    else if (info.kind != platform::FileKind::directory)
        line += "not a directory: " + path;
    else
        line += path;
    add(out, line);
}

// "  read failed: users.dat could not be read past record 10 of 300: ...",
// when the read was not whole; false then.
bool add_read(std::string& out, std::string_view name, const bbs::FileRead& read) {
    if (!read.failed()) return true;
    add(out, "  read failed: " + bbs::read_failure_text(name, read));
    return false;
}

// A data file and what its loader made of it (the loader has run).
FileState add_data_file(std::string& out, const bbs::DataFile& file, bool& read_whole) {
    const bbs::RecordTable& table = file.table;
    FileState state = found_by(table.read);
    add(out, where(file.name, state));
    if (state.found == Found::readable) {
        add(out, "  " + records(state.size, table.block_size, table.slot_count));
        add(out, "  loaded: " + plural(table.count, "record", "records"));
    }
    if (!add_read(out, file.name, table.read)) read_whole = false;
    return state;
}

void add_access_files(std::string& out, const char* label, const char* area, const char* areas, int area_count,
                      const bbs::AccessFiles& files, bool& read_whole) {
    if (area_count == 0) {
        add(out, std::string(label) + ": none looked for, as there are no " + areas);
        return;
    }
    std::string details;
    int found = 0;
    for (int a = 0; a < area_count; ++a) {
        const std::string name = bbs::access_file_name(files.prefix, a, files.extension);
        const bbs::FileRead read = bbs::read_access_file(files, a, bbs::every_record).read;
        const FileState state = found_by(read);
        std::string line = "  " + where(name, state);
        if (state.found == Found::readable) {
            ++found;
            line += ", " + records(state.size, files.record_size, bbs::access_slots);
        }
        add(details, line);
        if (!add_read(details, name, read)) read_whole = false;
    }
    add(out, std::string(label) + ": " + std::to_string(found) + " found, " + std::to_string(area_count - found) +
                 " missing, for " + plural(area_count, area, areas));
    out += details;
}

void add_level(std::string& out, const char* label, bool known, int value, bbs::Field field) {
    if (known)
        add(out, "  " + std::string(label) + ": " + std::to_string(value));
    else
        add(out, "  " + std::string(label) + ": not given (offsets " + std::to_string(field.offset) + " and " +
                     std::to_string(field.offset + 1) + " were not both read)");
}

void add_system_data(std::string& out, bool& read_whole) {
    const auto data = bbs::load_system_data();
    const FileState state = found_by(data->read);
    add(out, where("sysdat1.dat", state));
    if (state.found == Found::readable)
        add(out, "  " + plural(state.size, "byte", "bytes") + ", of which the first " + std::to_string(data->length) +
                     " were read");
    if (!add_read(out, "sysdat1.dat", data->read)) read_whole = false;
    add_level(out, "sysop level", data->sysop_level_known(), data->sysop_level(), bbs::system_field::sysop_level);
    add_level(out, "new-user level", data->new_user_level_known(), data->new_user_level(),
              bbs::system_field::new_user_level);
}

}  // namespace

Check check_node() {
    Check check;
    TablesReleased released;
    std::string& out = check.text;

    add_directory(out, "node directory", bbs::node_dir);
    add_directory(out, "mwork", bbs::node_dir + "\\mwork");

    Found users = Found::missing;
    for (const bbs::DataFile* file : bbs::data_files) {
        bbs::load_data_file(*file);
        const FileState state = add_data_file(out, *file, check.read_whole);
        if (file == &bbs::users_data) users = state.found;
    }

    add_access_files(out, "conference access files", "conference", "conferences", bbs::conference_count,
                     bbs::conference_access_files, check.read_whole);
    add_access_files(out, "file area access files", "file area", "file areas", bbs::file_area_count,
                     bbs::file_area_access_files, check.read_whole);
    add_system_data(out, check.read_whole);

    check.users_readable = users == Found::readable;
    if (check.users_readable && bbs::user_table.read.failed())
        add(out, "The user list shows " + plural(bbs::user_count, "user", "users") +
                     ", and says users.dat could not be read whole.");
    else if (check.users_readable)
        add(out, "The user list shows " + plural(bbs::user_count, "user.", "users."));
    else
        add(out, "The user list is empty: users.dat cannot be read.");
    return check;
}

int run_check() {
    const Check check = check_node();
    const int written =
        output_status(outcome_of(platform::write_all(platform::standard_output, check.text)), "standard output");
    if (written != 0) return written;
    if (!check.users_readable) return users_unreadable_status;
    return check.read_whole ? 0 : read_failed_status;
}

}  // namespace kzr::app
