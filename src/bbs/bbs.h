// The BBS data files: where they are, the in-memory record tables, the
// loaders, and the layouts of the records the program reads.
//
// The program never changes a BBS file. Each file is read whole, one block
// per record, into a fixed table when its screen is entered and released
// when the screen is left.
#pragma once

#include "platform/platform.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kzr::bbs {

// ---------------------------------------------------------------- paths

// The node directory as typed, and the three data paths composed from it at
// start-up. These are DOS texts (backslash separators, names in the case
// the BBS gives them); host_path turns one into a path of this host.
extern std::string node_dir;
extern std::string users_path;        // node_dir + "\mwork\users.dat"
extern std::string conferences_path;  // node_dir + "\mwork\mconf.dat"
extern std::string file_areas_path;   // node_dir + "\mwork\farea.dat"

// Copies the argument into node_dir and composes the three paths.
void compose_paths(std::string_view node_directory);

// Maps a DOS path text to this host: every backslash is a separator, and a
// component that does not exist under its exact name is replaced by the one
// entry of its directory that matches it ignoring ASCII case.
std::string host_path(std::string_view dos_path);

// True when the DOS path names an existing regular file.
bool file_exists(std::string_view dos_path);

// While one lives, host_path looks each folder on the way up once and keeps
// what it found; a screen or a script mode holds one for its life, so that
// the ninety files of a node cost one lookup of mwork, not ninety. Without
// one every call looks again.
class FolderLookups {
public:
    FolderLookups();
    ~FolderLookups();
    FolderLookups(const FolderLookups&) = delete;
    FolderLookups& operator=(const FolderLookups&) = delete;
};

// A to Z made a to z, every other byte as it is: the accented letters of the
// PC set have no case here. Path components, Find and the option "/m" all
// compare through it.
constexpr char to_lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string to_lower_ascii(std::string_view text);

// -------------------------------------------------------------- reading

// How the last read of one file went. The BBS runs while its files are
// read: a read that fails is an error, never the end of the file, and a
// file that changes while it is read is read again, so that what the
// program holds is one version of it or nothing it calls whole. What the
// open found is kept with it, so that whoever tells of the file tells of
// the one that was read, not of what a second look finds in its place.
struct FileRead {
    bool opened = false;  // a regular file was there and opened
    std::string path;     // the host path the DOS path resolved to; empty for bytes in memory
    // What stood at the path: regular when opened, missing when nothing did.
    platform::FileKind kind = platform::FileKind::missing;
    int error = 0;                // errno: of the open when not opened, else of the read that failed
    bool changed = false;         // it changed while it was read, each time it was read
    int record_size = 1;          // the unit the counts below are in
    long records_read = 0;        // whole records read before a read failed
    long long bytes_in_file = 0;  // its length at the open, then as the last pass found it
    long records_in_file = 0;     // records that length gives, a partial last one counted
    bool whole() const { return opened && error == 0 && !changed; }
    // Opened, but what was read is not the whole file.
    bool failed() const { return opened && !whole(); }
};

// "users.dat could not be read past record 10 of 300: Input/output error",
// "users.dat changed while it was read, each time it was read"; empty when
// the file was read whole or never opened.
std::string read_failure_text(std::string_view file_name, const FileRead& read);

// "users.dat is missing", "users.dat cannot be opened: Permission denied";
// empty when it was opened.
std::string open_failure_text(std::string_view file_name, const FileRead& read);

// The records of one read of a file, one after the other, a short last
// record zero-filled; after a failed read, the whole records before it.
struct Records {
    int record_size = 1;
    std::vector<unsigned char> bytes;
    FileRead read;
    long count() const { return static_cast<long>(bytes.size() / static_cast<std::size_t>(record_size)); }
    const unsigned char* record(long index) const {
        return bytes.data() + static_cast<std::size_t>(index) * static_cast<std::size_t>(record_size);
    }
};

constexpr long every_record = -1;

// Reads the source's records, up to limit of them (every_record: all the
// file holds), read_size bytes a read (0: one record a read, as the
// screens' loaders read). The read is taken again, a few times within
// about a second, while the file's length or time of writing moves under
// it or a second pass finds other bytes.
class ByteSource;
// What a reader of a whole file asks of one read (the script modes, and the
// comparison of a second pass): the same records for a fraction of the
// reads of one record a read.
constexpr std::size_t bulk_read_size = std::size_t{64} * 1024;
Records read_records(ByteSource& file, int record_size, long limit, std::size_t read_size = 0);
Records read_records(std::string_view dos_path, int record_size, long limit, std::size_t read_size = 0);

// ---------------------------------------------------------- record tables

// A fixed array of slots, each holding one separately allocated record
// block, plus the count of records held. Slots 0..count-1 hold the records
// in file order; a table is either empty or holds one complete load.
struct RecordTable {
    RecordTable(int slot_count, int block_size);

    const int slot_count;  // the table's limit
    const int block_size;  // bytes of one record
    std::vector<std::unique_ptr<unsigned char[]>> slots;
    std::int16_t count = 0;
    // Records of the last load that did not fit (the file held more than
    // slot_count records); 0 when the whole file was loaded.
    long left_out = 0;
    // How the last load read its file.
    FileRead read;

    const unsigned char* record(int index) const { return slots[static_cast<std::size_t>(index)].get(); }
};

// Frees the blocks in slots 0..count-1 and sets the count to 0.
void release_table(RecordTable& table);

constexpr int user_record_size = 256;
constexpr int conference_record_size = 100;
constexpr int file_area_record_size = 512;
constexpr int conference_access_record_size = 8;
constexpr int file_area_access_record_size = 2;

constexpr int user_slots = 2000;
constexpr int conference_slots = 255;
constexpr int file_area_slots = 255;
// As many as the user table, so that every loadable user can be listed.
constexpr int access_slots = user_slots;

extern RecordTable user_table;
extern RecordTable conference_table;
extern RecordTable file_area_table;
extern RecordTable conference_access_table;
extern RecordTable file_area_access_table;

inline std::int16_t& user_count = user_table.count;
inline std::int16_t& conference_count = conference_table.count;
inline std::int16_t& file_area_count = file_area_table.count;
inline std::int16_t& conference_access_count = conference_access_table.count;
inline std::int16_t& file_area_access_count = file_area_access_table.count;

// Fill a table from its file; a file that cannot be opened (or is not a
// regular file) gives an empty table.
void load_users();
void load_conferences();
void load_file_areas();

// Loads any file into a table: one read per record, a short last record
// counted with the rest of its block zero-filled, at most slot_count records.
// A read that fails leaves the records before it, and table.read says so.
void load_table(RecordTable& table, std::string_view dos_path);

// The same from a source already open (bbs/byte_source.h): a file, or the
// bytes of one in memory.
void load_table(RecordTable& table, ByteSource& file);

// The three data files of mwork: the name the BBS gives each, its path,
// composed by compose_paths, and its table. An area file may be absent
// (an empty list, and nothing said of it); users.dat is always wanted.
struct DataFile {
    std::string_view name;  // "users.dat"
    std::string& path;
    RecordTable& table;
    bool only_when_present;
};
extern const DataFile users_data;
extern const DataFile conferences_data;
extern const DataFile file_areas_data;
extern const std::array<const DataFile*, 3> data_files;

// Loads the file's table as the main menu does, through one open of it:
// a file that is not a regular file there gives an empty table, and
// table.read says what the open found.
void load_data_file(const DataFile& file);

// ---------------------------------------------------------- record layouts

enum class FieldKind { text, int16, code16, int32 };

struct Field {
    int offset;
    int width;
    FieldKind kind;
};

// The fields of a users.dat record.
namespace user_field {
constexpr Field name{0, 31, FieldKind::text};
constexpr Field password{31, 16, FieldKind::text};
constexpr Field city{47, 31, FieldKind::text};
constexpr Field phone{78, 13, FieldKind::text};
constexpr Field birth_date{91, 9, FieldKind::text};
constexpr Field first_call{100, 9, FieldKind::text};
constexpr Field last_call{109, 15, FieldKind::text};
constexpr Field last_check{124, 9, FieldKind::text};
constexpr Field security_level{133, 2, FieldKind::int16};
constexpr Field call_count{135, 2, FieldKind::int16};
constexpr Field time_remaining{137, 2, FieldKind::int16};
constexpr Field last_conference{139, 2, FieldKind::int16};
constexpr Field last_file_area{141, 2, FieldKind::int16};
constexpr Field protocol{143, 2, FieldKind::int16};
constexpr Field expert_mode{145, 2, FieldKind::code16};
constexpr Field locked_out{147, 2, FieldKind::code16};
constexpr Field deleted{149, 2, FieldKind::code16};
constexpr Field calls_today{151, 2, FieldKind::int16};
constexpr Field upload_count{165, 4, FieldKind::int32};
constexpr Field download_count{169, 4, FieldKind::int32};
constexpr Field kb_uploaded{173, 4, FieldKind::int32};
constexpr Field kb_downloaded{177, 4, FieldKind::int32};
constexpr Field message_count{181, 4, FieldKind::int32};
constexpr Field editor{185, 2, FieldKind::code16};
constexpr Field multi_chat{187, 2, FieldKind::code16};
constexpr Field wait_message_check{189, 2, FieldKind::code16};
constexpr Field subscription_date{191, 65, FieldKind::text};
}  // namespace user_field

namespace conference_field {
constexpr Field marked{10, 2, FieldKind::int16};
constexpr Field name{14, 86, FieldKind::text};
}  // namespace conference_field

namespace file_area_field {
constexpr Field marked{4, 2, FieldKind::int16};
constexpr Field name{6, 506, FieldKind::text};
}  // namespace file_area_field

namespace access_field {
constexpr Field access_flag{0, 2, FieldKind::int16};
}  // namespace access_field

namespace system_field {
constexpr Field sysop_level{111, 2, FieldKind::int16};
constexpr Field new_user_level{113, 2, FieldKind::int16};
}  // namespace system_field

// A text field: from its offset up to the first NUL, never beyond the field.
std::string_view field_text(const unsigned char* record, Field field);
// A number field, little-endian: int16 and int32 signed, code16 unsigned.
std::int32_t field_value(const unsigned char* record, Field field);

// The words of the code fields, in their two variants. nullptr where the
// value has no word (every value not in the field's table).
enum class CodeField { expert_mode, locked_out, deleted, editor, multi_chat, wait_message_check };
Field code_field(CodeField which);
// The detail view's word: "Novice", "Yes", "Full", ...
const char* detail_word(CodeField which, std::uint16_t value);
// The report's whole line, "\n" ended: "Expert Mode     : Super Expert\n", ...
// Only expert_mode, editor, multi_chat and wait_message_check have lines;
// the report writes locked_out and deleted as numbers.
const char* report_line(CodeField which, std::uint16_t value);

// ------------------------------------------------------------ access files

// The access file name of an area: prefix, number index + 1 with leading
// zeros to four digits, extension: access_file_name('M', 0, ".lmr") is
// "M0001.lmr".
std::string access_file_name(char prefix, int index, std::string_view extension);

// How the access files of one kind of area are named, and the size of an
// entry.
struct AccessFiles {
    char prefix;
    std::string_view extension;
    int record_size;
};
constexpr AccessFiles conference_access_files{'M', ".lmr", conference_access_record_size};
constexpr AccessFiles file_area_access_files{'F', ".usr", file_area_access_record_size};

// The DOS path of an area's access file in mwork, from node_dir:
// "<node_dir>\mwork\M0001.lmr" for conference 0.
std::string access_file_path(const AccessFiles& files, int index);

// Fill conference_access_table (8-byte records of M####.lmr) or
// file_area_access_table (2-byte records of F####.usr) for the area at
// index, then load_users(), whatever happened to the access file.
void load_conference_access(std::int16_t index);
void load_file_area_access(std::int16_t index);

// True when the entry's access_flag is 1.
bool access_flagged(const unsigned char* entry);

// The one pairing of an access file with the users: the indexes j below
// users, in order, whose entry j flags user j. The pagers take it from the
// loaded table, the export from the whole file.
std::vector<int> flagged_users(const RecordTable& access, long users);
std::vector<int> flagged_users(const Records& access, long users);

// The access file of the area at index read whole, as far as it pairs with
// users users (every_record: as far as it goes).
Records read_access_file(const AccessFiles& files, int index, long users);

// ------------------------------------------------------------- system data

// The first 256 bytes of sysdat1.dat in the node directory itself.
struct SystemDataRecord {
    unsigned char bytes[256] = {};
    int length = 0;  // bytes read from the file
    FileRead read;   // a failed read leaves both levels unknown
    // Each level is known only when both its bytes were read.
    bool sysop_level_known() const;
    bool new_user_level_known() const;
    std::int16_t sysop_level() const;
    std::int16_t new_user_level() const;
};

std::unique_ptr<SystemDataRecord> load_system_data();
// The same from a source already open.
std::unique_ptr<SystemDataRecord> load_system_data(ByteSource& file);

// Empties every table: the start-up state, for the tests.
void reset_bbs_state();

}  // namespace kzr::bbs
