// Building and writing BBS data files for the sample node and the tests.

#include "bbs_writer.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace kzr::writer {

// Turns plain descriptions of users, conferences and areas into the byte layout of the BBS files
// and puts them on disk. put_text and put_value place single fields at the offsets given by bbs.h;
// the record functions call them on a zeroed record, and the file functions join the records in
// list order. NodeDir owns a scratch directory, and its write methods pass such bytes on to
// write_file. A record's place in its file is its index, so users and the flags of an access file
// must be given in the same order.
void put_text(Bytes& record, bbs::Field field, std::string_view text) {
    std::size_t width = static_cast<std::size_t>(field.width);
    std::size_t length = text.size() < width ? text.size() : width;
    for (std::size_t i = 0; i < length; ++i) {
        // at() throws std::out_of_range when a field reaches past the record, so a wrong offset or
        // a record that is too short stops here instead of overwriting memory.
        record.at(static_cast<std::size_t>(field.offset) + i) = static_cast<unsigned char>(text[i]);
    }
    // A text that fills the field exactly gets no NUL. Bytes after the NUL keep what they held,
    // which is zero in a freshly made record.
    if (length < width) record.at(static_cast<std::size_t>(field.offset) + length) = 0;
}

void put_value(Bytes& record, bbs::Field field, std::int32_t value) {
    // Shifting an unsigned copy gives the two's complement bytes of a negative number: -1 in a
    // 2-byte field becomes FF FF.
    auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < field.width; ++i) {
        // Lowest byte first, so 0x8000 in 2 bytes is stored as 00 80. High bytes that do not fit
        // the width are dropped. The width must not exceed 4, as a shift by 32 is undefined.
        record.at(static_cast<std::size_t>(field.offset + i)) = static_cast<unsigned char>(bits >> (8 * i));
    }
}

// Taking first by value lets the file builders below move their growing buffer in and get it back,
// instead of copying the whole file for each record.
Bytes concat(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The length is passed because the data may hold NUL bytes, where strlen would stop.
Bytes bytes(const char* data, std::size_t length) {
    return Bytes(reinterpret_cast<const unsigned char*>(data), reinterpret_cast<const unsigned char*>(data) + length);
}

// The parentheses matter: braces would ask for a list of two elements.
Bytes filled(std::size_t count, unsigned char byte) { return Bytes(count, byte); }

Bytes user_record(const UserFields& user) {
    namespace f = bbs::user_field;
    // Starting from zeros leaves any byte that no field covers at 0. A member added to UserFields
    // reaches the file only when it gets a line below.
    Bytes record(bbs::user_record_size, 0);
    put_text(record, f::name, user.name);
    put_text(record, f::password, user.password);
    put_text(record, f::city, user.city);
    put_text(record, f::phone, user.phone);
    put_text(record, f::birth_date, user.birth_date);
    put_text(record, f::first_call, user.first_call);
    put_text(record, f::last_call, user.last_call);
    put_text(record, f::last_check, user.last_check);
    put_value(record, f::security_level, user.security_level);
    put_value(record, f::call_count, user.call_count);
    put_value(record, f::time_remaining, user.time_remaining);
    put_value(record, f::last_conference, user.last_conference);
    put_value(record, f::last_file_area, user.last_file_area);
    put_value(record, f::protocol, user.protocol);
    put_value(record, f::expert_mode, user.expert_mode);
    put_value(record, f::locked_out, user.locked_out);
    put_value(record, f::deleted, user.deleted);
    put_value(record, f::calls_today, user.calls_today);
    put_value(record, f::upload_count, user.upload_count);
    put_value(record, f::download_count, user.download_count);
    put_value(record, f::kb_uploaded, user.kb_uploaded);
    put_value(record, f::kb_downloaded, user.kb_downloaded);
    put_value(record, f::message_count, user.message_count);
    put_value(record, f::editor, user.editor);
    put_value(record, f::multi_chat, user.multi_chat);
    put_value(record, f::wait_message_check, user.wait_message_check);
    put_text(record, f::subscription_date, user.subscription_date);
    return record;
}

Bytes conference_record(std::string_view name, std::int16_t marked) {
    Bytes record(bbs::conference_record_size, 0);
    // The mark is signed: -1, as the sample's sysop areas use, is stored as all one bits.
    put_value(record, bbs::conference_field::marked, marked);
    put_text(record, bbs::conference_field::name, name);
    return record;
}

Bytes file_area_record(std::string_view name, std::int16_t marked) {
    Bytes record(bbs::file_area_record_size, 0);
    put_value(record, bbs::file_area_field::marked, marked);
    put_text(record, bbs::file_area_field::name, name);
    return record;
}

Bytes users_file(const std::vector<UserFields>& users) {
    Bytes file;
    // User j therefore starts at j times the record size. An empty list gives an empty file.
    for (const UserFields& user : users) file = concat(std::move(file), user_record(user));
    return file;
}

Bytes conferences_file(const std::vector<AreaFields>& conferences) {
    Bytes file;
    for (const AreaFields& area : conferences)
        file = concat(std::move(file), conference_record(area.name, area.marked));
    return file;
}

Bytes file_areas_file(const std::vector<AreaFields>& file_areas) {
    Bytes file;
    for (const AreaFields& area : file_areas) file = concat(std::move(file), file_area_record(area.name, area.marked));
    return file;
}

namespace {

// One record per user, with the flag in its first two bytes, low byte first, and zeros after it.
// With 8-byte records user 3 has bytes 24 and 25. A flag of 256 is stored as 00 01. The record
// size must be at least 2, as these writes are not range-checked.
Bytes access_file(const std::vector<int>& flags, int record_size) {
    Bytes file(flags.size() * static_cast<std::size_t>(record_size), 0);
    for (std::size_t j = 0; j < flags.size(); ++j) {
        std::size_t at = j * static_cast<std::size_t>(record_size);
        file[at] = static_cast<unsigned char>(flags[j]);
        file[at + 1] = static_cast<unsigned char>(static_cast<unsigned>(flags[j]) >> 8);
    }
    return file;
}

long process_id() {
#ifdef _WIN32
    return static_cast<long>(::_getpid());
#else
    return static_cast<long>(::getpid());
#endif
}

}  // namespace

Bytes conference_access_file(const std::vector<int>& flags) {
    return access_file(flags, bbs::conference_access_record_size);
}

Bytes file_area_access_file(const std::vector<int>& flags) {
    return access_file(flags, bbs::file_area_access_record_size);
}

Bytes system_data_file(std::int16_t sysop_level, std::int16_t new_user_level, std::size_t length) {
    // Built with at least 256 bytes so that put_value finds room for both levels, then cut to the
    // length asked for. This is how a test gets a file that is too short.
    Bytes file(length < 256 ? 256 : length, 0);
    put_value(file, bbs::system_field::sysop_level, sysop_level);
    put_value(file, bbs::system_field::new_user_level, new_user_level);
    file.resize(length);
    return file;
}

void write_file(const std::string& host_path, const Bytes& bytes) {
    std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, and a full disk may show only then, so the state is checked
    // after it. The same check catches a file that never opened. The folder must already exist.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + host_path);
}

Bytes read_file(const std::string& host_path) {
    std::ifstream in(host_path, std::ios::binary);
    // A missing file and an empty one look the same to the caller.
    if (!in) return {};
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void copy_node(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    // Files that only the target has stay there. Failures throw.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Also deletes a report that the target held before the copy. It is no error when there is
    // none.
    fs::remove(fs::path(to) / "KZR_USR.DAT");
}

std::string temporary_folder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return error ? std::string("/tmp") : folder.string();
}

NodeDir::NodeDir() {
    // A name of its own in the host's temporary folder, made only when no
    // one else has it. The process id in the name lets the tests' guardian
    // sweep the directories of a test that died.
    const std::filesystem::path temporary(temporary_folder());
    const std::string prefix = "kzr-node-" + std::to_string(process_id()) + "-";
    std::random_device random;
    // create_directory returns false for a name already taken, so another number is tried, up to
    // 100 times. Other failures throw at once.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        std::filesystem::path candidate = temporary / (prefix + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) path_ = candidate.string();
    }
    if (path_.empty()) throw std::runtime_error("cannot make a node directory in " + temporary.string());
    std::filesystem::create_directory(path_ + "/mwork");
}

NodeDir::~NodeDir() {
    // The error code overload keeps remove_all from throwing, since an exception leaving a
    // destructor ends the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string with_host_separators(std::string path) {
    for (char& c : path)
        if (c == '/') c = static_cast<char>(std::filesystem::path::preferred_separator);
    return path;
}

std::string NodeDir::file(std::string_view relative) const {
    return with_host_separators(path_ + "/" + std::string(relative));
}

void NodeDir::compose() const { bbs::compose_paths(path_); }

std::string NodeDir::write(std::string_view relative, const Bytes& bytes) const {
    // The folder of the file must exist; the constructor has made mwork for the methods below.
    std::string host = file(relative);
    write_file(host, bytes);
    return host;
}

std::string NodeDir::write_users(const std::vector<UserFields>& users) const {
    return write("mwork/users.dat", users_file(users));
}

std::string NodeDir::write_conferences(const std::vector<AreaFields>& conferences) const {
    return write("mwork/mconf.dat", conferences_file(conferences));
}

std::string NodeDir::write_file_areas(const std::vector<AreaFields>& file_areas) const {
    return write("mwork/farea.dat", file_areas_file(file_areas));
}

std::string NodeDir::write_conference_access(int index, const std::vector<int>& flags) const {
    return write("mwork/" + bbs::access_file_name('M', index, ".lmr"), conference_access_file(flags));
}

std::string NodeDir::write_file_area_access(int index, const std::vector<int>& flags) const {
    return write("mwork/" + bbs::access_file_name('F', index, ".usr"), file_area_access_file(flags));
}

std::string NodeDir::write_system_data(std::int16_t sysop_level, std::int16_t new_user_level,
                                       std::size_t length) const {
    // This file lies in the node directory itself, not in mwork.
    return write("sysdat1.dat", system_data_file(sysop_level, new_user_level, length));
}

}  // namespace kzr::writer
