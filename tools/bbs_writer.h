// Writing BBS data files: the records of users.dat, mconf.dat, farea.dat,
// the access files and sysdat1.dat, built from plain descriptions with a
// default for every field, and NodeDir, a throw-away node directory.
//
// Used by the sample node generator and by the test fixtures.
#pragma once

#include "bbs/bbs.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kzr::writer {

using Bytes = std::vector<unsigned char>;

// Stores a text at the field's offset: the text and a NUL when it is shorter
// than the field, otherwise its first width bytes and no NUL at all.
void put_text(Bytes& record, bbs::Field field, std::string_view text);
// Stores a number little-endian in the field's width (2 or 4 bytes).
void put_value(Bytes& record, bbs::Field field, std::int32_t value);

// The bytes of both, one after the other.
Bytes concat(Bytes first, const Bytes& second);
// Raw bytes from a literal, e.g. bytes("\x01\x00", 2).
Bytes bytes(const char* data, std::size_t length);
// count copies of one byte.
Bytes filled(std::size_t count, unsigned char byte = 0);

// Every field of a users.dat record, with a plausible default.
struct UserFields {
    std::string name = "John Doe";
    std::string password = "SECRET";
    std::string city = "Springfield";
    std::string phone = "555-0100";
    std::string birth_date = "04-12-61";
    std::string first_call = "01-05-94";
    std::string last_call = "03-14-96 21:05";
    std::string last_check = "03-10-96";
    std::int16_t security_level = 10;
    std::int16_t call_count = 1;
    std::int16_t time_remaining = 60;
    std::int16_t last_conference = 1;
    std::int16_t last_file_area = 1;
    std::int16_t protocol = 0;
    std::uint16_t expert_mode = 0;
    std::uint16_t locked_out = 0;
    std::uint16_t deleted = 0;
    std::int16_t calls_today = 0;
    std::int32_t upload_count = 0;
    std::int32_t download_count = 0;
    std::int32_t kb_uploaded = 0;
    std::int32_t kb_downloaded = 0;
    std::int32_t message_count = 0;
    std::uint16_t editor = 0;
    std::uint16_t multi_chat = 0;
    std::uint16_t wait_message_check = 0;
    std::string subscription_date = "";
};

// A conference or file area: its name and its list mark.
struct AreaFields {
    std::string name;
    std::int16_t marked = 0;
};

// One record of each kind, exactly its size.
Bytes user_record(const UserFields& user);                                // 256 bytes
Bytes conference_record(std::string_view name, std::int16_t marked = 0);  // 100 bytes
Bytes file_area_record(std::string_view name, std::int16_t marked = 0);   // 512 bytes

// Whole files: the records one after another.
Bytes users_file(const std::vector<UserFields>& users);
Bytes conferences_file(const std::vector<AreaFields>& conferences);
Bytes file_areas_file(const std::vector<AreaFields>& file_areas);

// Access files from the access_flag of each entry (1 flags the user):
// 8-byte records for a conference (.lmr), 2-byte ones for a file area (.usr).
Bytes conference_access_file(const std::vector<int>& flags);
Bytes file_area_access_file(const std::vector<int>& flags);

// sysdat1.dat: length bytes (256 by default), zero but for the two levels,
// each stored only where its two bytes lie within the length.
Bytes system_data_file(std::int16_t sysop_level = 100, std::int16_t new_user_level = 10, std::size_t length = 256);

// Writes the bytes to a host path, replacing the file; throws
// std::runtime_error when it cannot.
void write_file(const std::string& host_path, const Bytes& bytes);
// The whole of a host file; empty when it cannot be read.
Bytes read_file(const std::string& host_path);

// Copies the files of a node directory into another (made when it is not
// there, its files replaced), all but a report (KZR_USR.DAT) the program
// wrote there: the sample node a sysop has tried `k` on is still the
// sample node.
void copy_node(const std::string& from, const std::string& to);

// A path written with / between its parts, with the host's own separator
// there instead (\ on Windows), as the program names host paths.
std::string with_host_separators(std::string path);

// The folder the tests' scratch files go in, where their guardian sweeps:
// the host's temporary folder (TMPDIR when it names one on POSIX, else
// /tmp).
std::string temporary_folder();

// A node directory of its own in the temporary folder
// (kzr-node-PID-XXXXXX) with an empty mwork/, removed with everything in
// it when the NodeDir goes. The write_ methods return the host path of the
// file they wrote.
class NodeDir {
public:
    NodeDir();
    ~NodeDir();
    NodeDir(const NodeDir&) = delete;
    NodeDir& operator=(const NodeDir&) = delete;

    const std::string& path() const { return path_; }
    // The host path of a file given relative to the node directory
    // ("mwork/users.dat"), with the host's separators.
    std::string file(std::string_view relative) const;
    // Composes the program's paths from this directory.
    void compose() const;

    std::string write(std::string_view relative, const Bytes& bytes) const;
    std::string write_users(const std::vector<UserFields>& users) const;
    std::string write_conferences(const std::vector<AreaFields>& conferences) const;
    std::string write_file_areas(const std::vector<AreaFields>& file_areas) const;
    // mwork/M####.lmr and mwork/F####.usr of the area at index (0-based).
    std::string write_conference_access(int index, const std::vector<int>& flags) const;
    std::string write_file_area_access(int index, const std::vector<int>& flags) const;
    std::string write_system_data(std::int16_t sysop_level = 100, std::int16_t new_user_level = 10,
                                  std::size_t length = 256) const;

private:
    std::string path_;
};

}  // namespace kzr::writer
