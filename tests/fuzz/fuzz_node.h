// What the fuzz targets share: a scratch node directory of their own, a
// failure that stops the run with a reason, and the layout of the whole
// program target's input (a node directory followed by the keys), read by
// the target and written by the seed generator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kzr::fuzz {

using Bytes = std::vector<unsigned char>;

// A broken expectation: the reason goes to standard error and the process
// aborts, which libFuzzer reports with the input that did it.
[[noreturn]] void fail(const char* what);

// One node directory for the whole process under the temporary directory,
// reused by every input and removed when the process ends.
class ScratchNode {
public:
    ScratchNode();
    ~ScratchNode();
    ScratchNode(const ScratchNode&) = delete;
    ScratchNode& operator=(const ScratchNode&) = delete;

    const std::string& path() const { return path_; }
    // Removes everything in the node directory, the previous report too.
    void clear() const;
    // Writes a file given relative to the node directory ("mwork/users.dat"),
    // making its directory when missing.
    void write(std::string_view relative, const Bytes& bytes) const;
    void make_directory(std::string_view relative) const;
    // Removes a file or a directory with all it holds; nothing when absent.
    void remove(std::string_view relative) const;

private:
    std::string path_;
};

ScratchNode& scratch_node();

// ------------------------------------------------ the program target's input
//
// options byte
// users.dat, mconf.dat, farea.dat, sysdat1.dat      each a file entry
// access count byte (taken modulo 9), then that many of
//   kind byte (even: M####.lmr, odd: F####.usr), area index byte, file entry
// keys: the rest, of which only the first max_key_bytes count
//
// A file entry is a 16-bit little-endian length, then a 16-bit count of
// extra copies, then length bytes; the file holds those bytes 1 + copies
// times (so that a short input can fill a table past its limit). Length
// 0xFFFF leaves the file out, 0xFFFE puts a directory in its place. An
// entry cut short by the end of the input is taken as far as it goes.
//
// Keys: every byte but 0 is that PC key. 0 is followed by a byte b: b
// 0xFF is a resize of the terminal to the next two bytes (columns, rows),
// any other b the extended key with scan code b.

namespace option {
constexpr std::uint8_t argument_mask = 0x03;       // 0 none, 1 "/m", 2 "/M", 3 "m" (not an option)
constexpr std::uint8_t upper_case_names = 0x04;    // MWORK/USERS.DAT, ...
constexpr std::uint8_t trailing_separator = 0x08;  // the node directory typed with "\" at its end
constexpr std::uint8_t report_blocked = 0x10;      // a directory named KZR_USR.DAT: the report cannot be written
}  // namespace option

constexpr std::uint16_t length_absent = 0xFFFF;
constexpr std::uint16_t length_directory = 0xFFFE;
constexpr int max_access_files = 8;
// Every key composes and checks the whole screen; a longer script only
// slows the fuzzer down.
constexpr std::size_t max_key_bytes = 256;
constexpr unsigned char key_escape = 0x00;
constexpr unsigned char key_resize = 0xFF;

// No file grows past this, whatever its copies: room for a users.dat a few
// records longer than the user table.
constexpr std::size_t max_file_bytes = 2010 * 256;

struct FileEntry {
    enum class Kind { absent, directory, data };
    Kind kind = Kind::absent;
    Bytes bytes;               // one copy
    std::uint16_t copies = 0;  // extra copies after the first
    Bytes contents() const;    // the file as written
};

struct AccessEntry {
    char prefix = 'M';  // 'M' for a conference, 'F' for a file area
    std::uint8_t index = 0;
    FileEntry file;
};

struct ProgramInput {
    std::uint8_t options = 0;
    FileEntry users;
    FileEntry conferences;
    FileEntry file_areas;
    FileEntry system_data;
    std::vector<AccessEntry> access;
    Bytes keys;
};

ProgramInput decode_program_input(const std::uint8_t* data, std::size_t size);
Bytes encode_program_input(const ProgramInput& input);

// A file entry of the given bytes, copied 1 + copies times.
FileEntry data_file(Bytes bytes, std::uint16_t copies = 0);

// Empties the scratch node and writes the input's files into it.
void build_node(const ScratchNode& node, const ProgramInput& input);

// The relative path of a file in the node directory, spelt in capitals
// when asked.
std::string node_file(std::string_view relative, bool upper_case);

// Key bytes for the generator: plain keys as they are, an extended key,
// a resize.
void add_keys(Bytes& keys, std::string_view plain);
void add_extended(Bytes& keys, int scan);
void add_resize(Bytes& keys, int columns, int rows);

// The words the script target builds its command lines of, one a key byte
// (taken modulo their count): "@node" stands for the scratch node
// directory, "@out" for a file of the directory the target works in.
extern const std::array<std::string_view, 36> script_words;
// The key byte of a word, for the seed generator.
unsigned char script_word(std::string_view word);

}  // namespace kzr::fuzz
