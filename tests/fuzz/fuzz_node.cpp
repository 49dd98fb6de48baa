/*
 * Turns a string of bytes into a node directory on disk and a list of keys, and builds such
 * strings for seeds. decode_program_input reads the bytes into a ProgramInput, and build_node then
 * empties the scratch directory and places each file entry in it; encode_program_input goes the
 * other way. Decoder and encoder must handle the fields in the same order, so they change
 * together. Decoding takes input of any length and fills gaps with defaults, whereas disk errors
 * end the process through fail and oversized seeds throw. The scratch directory is shared by the
 * whole process, so it has to be cleared between inputs.
 */
#include "fuzz_node.h"

#include "bbs/bbs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace kzr::fuzz {

namespace fs = std::filesystem;

namespace {

// In the scratch directory's name, so that the test runner's guardian
// sweeps what a crashed replay leaves in /tmp.
std::string process_id() {
#ifdef _WIN32
    return std::to_string(::_getpid());
#else
    return std::to_string(::getpid());
#endif
}

}  // namespace

// abort runs no destructors, so the scratch directory stays on disk after a failure.
void fail(const char* what) {
    std::fprintf(stderr, "kzr fuzz: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

ScratchNode::ScratchNode() {
    // A name of its own in the host's temporary folder (TMPDIR on POSIX).
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    std::random_device random;
    // An empty path_ means no directory yet. A name already taken by a directory gives false
    // without an error and leads to another try; a real error, also one from finding the temporary
    // folder, ends the loop at once.
    for (int attempt = 0; attempt < 100 && path_.empty() && !error; ++attempt) {
        const fs::path candidate = temporary / ("kzr-fuzz-" + process_id() + "-" + std::to_string(random()));
        if (fs::create_directory(candidate, error)) path_ = candidate.string();
    }
    if (path_.empty()) fail("cannot make the scratch node directory");
}

// Errors go into a variable nobody reads, since a destructor must not throw.
ScratchNode::~ScratchNode() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// Empties the directory but keeps it, so path_ stays valid. If it cannot be opened, the loop body
// never runs and the check after it reports the error.
void ScratchNode::clear() const {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_, error)) {
        fs::remove_all(entry.path(), error);
        if (error) fail("cannot empty the scratch node directory");
    }
    if (error) fail("cannot list the scratch node directory");
}

void ScratchNode::write(std::string_view relative, const Bytes& bytes) const {
    const fs::path file = fs::path(path_) / relative;
    std::error_code error;
    // The error is not looked at here: without the directory the file cannot be opened, and the
    // check at the end catches that.
    fs::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, because buffered bytes may fail only when they are flushed.
    out.close();
    if (!out) fail("cannot write a file of the scratch node directory");
}

void ScratchNode::remove(std::string_view relative) const {
    std::error_code error;
    fs::remove_all(fs::path(path_) / relative, error);
    if (error) fail("cannot remove a file of the scratch node directory");
}

void ScratchNode::make_directory(std::string_view relative) const {
    std::error_code error;
    fs::create_directories(fs::path(path_) / relative, error);
    if (error) fail("cannot make a directory in the scratch node directory");
}

// clang-format off
const std::array<std::string_view, 36> script_words = {
    "--report", "--export", "users",  "conferences", "file-areas", "--check", "--format", "json",
    "csv",      "-o",       "-",      "@out",        "@node",      "-m",      "/m",       "--help",
    "-V",       "--",       "",       "-x",          "--export=users", "--format=csv", "--output=@out",
    "--mono",   "--output", "@node\\", "@node/MWORK", "-ho",        "--check=x", "xml", "/M", "-mV",
    "--export=file-areas", "@node/nowhere", "--report=x", "-oo",
};
// clang-format on

unsigned char script_word(std::string_view word) {
    // A word's byte is its place in script_words ("users" is 2), so inserting or moving words
    // changes what existing inputs mean.
    const auto at = std::find(script_words.begin(), script_words.end(), word);
    // Going on would return 36, which modulo the 36 words is 0 and would silently stand for
    // "--report".
    if (at == script_words.end()) fail("a seed word the script target does not know");
    return static_cast<unsigned char>(at - script_words.begin());
}

// Made on the first call and removed at normal exit, so a process that never asks for it creates
// no directory.
ScratchNode& scratch_node() {
    static ScratchNode node;
    return node;
}

// ------------------------------------------------ the program target's input

namespace {

// A cursor over bytes it does not own; they must outlive it. pos_ never passes size_, so size_ -
// pos_ cannot wrap around, and reading at the end gives the default instead of failing.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    std::uint8_t byte(std::uint8_t otherwise = 0) { return empty() ? otherwise : data_[pos_++]; }
    std::uint16_t word(std::uint16_t otherwise) {
        // A single last byte is used up, not left for the next field to read as something else.
        if (size_ - pos_ < 2) {
            pos_ = size_;
            return otherwise;
        }
        // Low byte first: 34 12 in hex gives 0x1234.
        const auto value = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return value;
    }
    Bytes take(std::size_t count) {
        count = std::min(count, size_ - pos_);
        Bytes out(data_ + pos_, data_ + pos_ + count);
        pos_ += count;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

FileEntry read_file_entry(Reader& in) {
    FileEntry entry;
    // At the end of the input the default leaves the file out. The two marker lengths have no
    // copies word after them, so both return before it is read. As an example, 03 00 01 00 and
    // "abc" give three bytes with one extra copy, a file of "abcabc".
    const std::uint16_t length = in.word(length_absent);
    if (length == length_absent) return entry;
    if (length == length_directory) {
        entry.kind = FileEntry::Kind::directory;
        return entry;
    }
    entry.kind = FileEntry::Kind::data;
    entry.copies = in.word(0);
    entry.bytes = in.take(length);
    return entry;
}

void put_word(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void write_file_entry(Bytes& out, const FileEntry& entry) {
    switch (entry.kind) {
    case FileEntry::Kind::absent: put_word(out, length_absent); return;
    case FileEntry::Kind::directory: put_word(out, length_directory); return;
    case FileEntry::Kind::data:
        // Sizes from 0xFFFE up would be read back as a marker or not fit the word; 65533 bytes is
        // the longest entry.
        if (entry.bytes.size() >= length_directory) throw std::length_error("file entry too long");
        put_word(out, static_cast<std::uint16_t>(entry.bytes.size()));
        put_word(out, entry.copies);
        out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
        return;
    }
}

// Two access entries may name the same file (the same kind and area): the
// later one replaces whatever the earlier placed there, file or directory.
void place(const ScratchNode& node, const std::string& relative, const FileEntry& entry) {
    // Needed before a write too: a file cannot be opened where a directory stands, and that would
    // end the run.
    node.remove(relative);
    switch (entry.kind) {
    case FileEntry::Kind::absent: return;
    case FileEntry::Kind::directory: node.make_directory(relative); return;
    case FileEntry::Kind::data: node.write(relative, entry.contents()); return;
    }
}

}  // namespace

Bytes FileEntry::contents() const {
    // With 256 bytes and 65535 copies the loop stops after 2010 rounds, at the limit of 514560
    // bytes.
    Bytes out;
    if (kind != Kind::data) return out;
    // A copy that would pass the limit is left out whole.
    for (int copy = 0; copy <= copies && out.size() + bytes.size() <= max_file_bytes; ++copy)
        out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

FileEntry data_file(Bytes bytes, std::uint16_t copies) {
    FileEntry entry;
    entry.kind = FileEntry::Kind::data;
    entry.bytes = std::move(bytes);
    entry.copies = copies;
    return entry;
}

ProgramInput decode_program_input(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    ProgramInput input;
    input.options = in.byte();
    input.users = read_file_entry(in);
    input.conferences = read_file_entry(in);
    input.file_areas = read_file_entry(in);
    input.system_data = read_file_entry(in);
    // Gives 0 to 8: a byte of 8 stays 8, while 9 becomes 0 and 12 becomes 3.
    const int access_count = in.byte() % (max_access_files + 1);
    // Stopping at the end of the input avoids adding empty entries made of defaults alone.
    for (int i = 0; i < access_count && !in.empty(); ++i) {
        AccessEntry access;
        access.prefix = in.byte() % 2 == 0 ? 'M' : 'F';
        access.index = in.byte();
        access.file = read_file_entry(in);
        input.access.push_back(std::move(access));
    }
    input.keys = in.take(max_key_bytes);
    return input;
}

// Decoding gives the same input back if the keys fit max_key_bytes, as longer ones are written
// whole but cut when read.
Bytes encode_program_input(const ProgramInput& input) {
    Bytes out;
    out.push_back(input.options);
    write_file_entry(out, input.users);
    write_file_entry(out, input.conferences);
    write_file_entry(out, input.file_areas);
    write_file_entry(out, input.system_data);
    // Nine entries would be read back as a count of 0, and their bytes as keys.
    if (input.access.size() > max_access_files) throw std::length_error("too many access files");
    out.push_back(static_cast<unsigned char>(input.access.size()));
    for (const AccessEntry& access : input.access) {
        out.push_back(access.prefix == 'M' ? 0 : 1);
        out.push_back(access.index);
        write_file_entry(out, access.file);
    }
    out.insert(out.end(), input.keys.begin(), input.keys.end());
    return out;
}

// Changes the plain letters a to z only, whatever the locale, and in the directory part as well as
// the file name.
std::string node_file(std::string_view relative, bool upper_case) {
    std::string name(relative);
    if (upper_case)
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

void build_node(const ScratchNode& node, const ProgramInput& input) {
    node.clear();
    const bool upper = (input.options & option::upper_case_names) != 0;
    // Made even when every entry is absent, so the program always finds the directory.
    node.make_directory(node_file("mwork", upper));
    place(node, node_file("mwork/users.dat", upper), input.users);
    place(node, node_file("mwork/mconf.dat", upper), input.conferences);
    place(node, node_file("mwork/farea.dat", upper), input.file_areas);
    place(node, node_file("sysdat1.dat", upper), input.system_data);
    for (const AccessEntry& access : input.access) {
        const std::string name =
            bbs::access_file_name(access.prefix, access.index, access.prefix == 'M' ? ".lmr" : ".usr");
        place(node, node_file("mwork/" + name, upper), access.file);
    }
    // Always in capitals, whatever the case chosen for the other files.
    if (input.options & option::report_blocked) node.make_directory("KZR_USR.DAT");
}

void add_keys(Bytes& keys, std::string_view plain) {
    // A 0 byte would be read as the escape and take the next key with it, so it is dropped.
    for (char c : plain)
        if (c != '\0') keys.push_back(static_cast<unsigned char>(c));
}

void add_extended(Bytes& keys, int scan) {
    keys.push_back(key_escape);
    // Only the low byte is kept, and it must not be 0xFF, which would be read as a resize.
    keys.push_back(static_cast<unsigned char>(scan));
}

// Each size is cut to one byte: 80 by 25 becomes 00 FF 50 19 in hex, but 300 columns would become
// 44.
void add_resize(Bytes& keys, int columns, int rows) {
    keys.push_back(key_escape);
    keys.push_back(key_resize);
    keys.push_back(static_cast<unsigned char>(columns));
    keys.push_back(static_cast<unsigned char>(rows));
}

}  // namespace kzr::fuzz
