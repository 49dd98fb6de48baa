// What the program asks of its host, as plain functions: the command
// line's arguments, paths and their syntax, a folder's entries, reading a
// file, replacing a file safely, writing a buffer, and whether a
// descriptor is a terminal.
//
// Descriptors are the host's small integers (0, 1 and 2 the standard
// streams), paths are UTF-8 texts in the host's own syntax, and an error is
// an errno value (0 for none), so that nothing above this header sees a
// host type. Each host has its own side of it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kzr::platform {

constexpr int standard_input = 0;
constexpr int standard_output = 1;
constexpr int standard_error = 2;

// --------------------------------------------------------- the command line

// The program's arguments, the program's own name first, as UTF-8 texts,
// the encoding every path here is taken in. A host whose runtime hands
// main its arguments in another encoding reads them again from the host's
// own form; where that cannot be had, argv is taken as it is.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// ---------------------------------------------------------------- paths

// The host's own separator, the one join puts between two parts.
char separator();

// True for every character the host takes as a separator.
bool is_separator(char c);

// How many leading characters of the path name its root ("/" here, a drive
// or a share elsewhere); 0 for a relative path. The rest of the path is its
// components between separators.
std::size_t root_length(std::string_view path);

// The name inside the directory: an empty directory gives the name itself,
// a directory ending in a separator gets no second one.
std::string join(std::string_view directory, std::string_view name);

// ---------------------------------------------------------- folder entries

// True when the path names an entry of any kind; a link is not followed.
bool entry_exists(const std::string& path);

// The entry of the directory ("" for the current one) whose name equals the
// wanted one ignoring the case of A to Z; of several, the first in byte
// order, so that the same directory always gives the same entry.
std::optional<std::string> find_ignoring_case(const std::string& directory, std::string_view wanted);

// 0 when the directory's entries can be listed, else the errno of the
// attempt (ENOENT, ENOTDIR for a file, EACCES, ...).
int list_directory_error(const std::string& path);

// ------------------------------------------------------------ what a path is

enum class FileKind { missing, regular, directory, fifo, device, socket, other };

struct FileInfo {
    FileKind kind = FileKind::missing;
    long long size = 0;  // bytes, for a regular file
    int error = 0;       // why it is missing: ENOENT, ENOTDIR, EACCES, ...
};

// What the path names, a link followed.
FileInfo file_info(const std::string& path);

// ------------------------------------------------------------------ reading

// A file opened for reading: fd >= 0 when open. Only a regular file is ever
// opened, and opening never waits (a FIFO or a device in its place is
// reported by its kind, not opened). error is 0 when open, else the errno
// of the lookup or of the open.
struct OpenedFile {
    int fd = -1;
    FileKind kind = FileKind::missing;
    long long size = 0;  // the file's length when it was opened
    int error = 0;
};

OpenedFile open_for_reading(const std::string& path);

// One read of up to length bytes, retried when a signal interrupts it: the
// bytes read, 0 at end of file, or minus the error (-EIO, -EACCES, ...) of
// a read that failed.
long long read_some(int fd, void* buffer, std::size_t length);

// Closes the descriptor: 0, or the errno of a close that reported an error.
int close_file(int fd);

// What tells one version of an open file from the next: its length and
// when it was last written, to the host's finest unit. error is 0 when the
// host said, else its errno.
struct FileVersion {
    long long size = 0;
    long long modified = 0;
    int error = 0;
    bool operator==(const FileVersion&) const = default;
};
FileVersion file_version(int fd);

// Moves the descriptor back to the start of its file, so that the file is
// read again through the descriptor it was opened with: 0, or the errno.
int rewind_file(int fd);

// ------------------------------------------------------------------ writing

// What a text's bytes are, for a host whose console shows characters, not
// bytes: there they are written as the characters they stand for; a file
// or a pipe, and a terminal that takes bytes, gets them as they are.
enum class Text { utf8, code_page_437 };

// Writes all of the bytes, retrying interrupted and short writes: 0 when
// every byte went out, else the errno of the write that failed (EPIPE when
// the reader has gone away).
int write_all(int fd, std::string_view bytes, Text text = Text::utf8);

// The script modes end on a closed pipe through EPIPE from write_all, not
// through a signal.
void ignore_broken_pipe();

// Bytes written to the descriptor go out as they are, with no line-end
// translation.
void set_binary_mode(int fd);

// What a writer of a whole file does: writes every byte to the descriptor
// from its current position and gives 0, or the errno of what failed.
using FileWriter = std::function<int(int fd)>;

// Replaces the file at path with what write writes, so that the path always
// names either the old file or the whole new one: a temporary file beside it
// (unnamed where the file system allows it; where it does not, one that every
// signal that can be caught removes), readable by its owner only until it is
// complete, then given the old file's permission bits (0600 for a new file,
// whatever the umask: it holds the users' phone numbers and birth dates) and
// its owner and group where the process may set them, flushed to disk,
// renamed over the path, and the directory flushed. A link at the path is
// replaced, not followed. When no temporary file can be made but an old
// regular file may be written, it is rewritten in place instead: a failure
// part way then leaves it half old, half new. A failure of write leaves the
// path as it was, whenever a temporary file was made. The temporary files a
// writer killed before its rename left beside the path are removed first,
// those whose process is gone. Gives 0 when written, else the errno of what
// failed.
int replace_file(const std::string& path, const FileWriter& write);

// The file an output option names: a device or a FIFO is written as it
// stands, as a shell redirection writes it (a FIFO with no reader is not
// waited for: ENXIO); anything else is replaced as replace_file replaces it.
int write_output_file(const std::string& path, const FileWriter& write);

// ---------------------------------------------------------------- the rest

// True when the descriptor is a terminal.
bool is_terminal(int fd);

// The host's words for an error ("No such file or directory").
std::string error_text(int error);

}  // namespace kzr::platform
