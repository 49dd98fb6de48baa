// The access files of the conferences and file areas: record j flags user j.

#include "bbs/bbs.h"

#include <algorithm>

namespace kzr::bbs {

std::string access_file_name(char prefix, int index, std::string_view extension) {
    std::string number = std::to_string(static_cast<long long>(index) + 1);
    std::string name(1, prefix);
    if (number.size() < 4) name.append(4 - number.size(), '0');
    name += number;
    name += extension;
    return name;
}

std::string access_file_path(const AccessFiles& files, int index) {
    return node_dir + "\\mwork\\" + access_file_name(files.prefix, index, files.extension);
}

namespace {

void load_access(RecordTable& table, const AccessFiles& files, std::int16_t index) {
    load_table(table, access_file_path(files, index));
    // The pagers pair the entries with the users without loading them.
    load_users();
}

}  // namespace

void load_conference_access(std::int16_t index) {
    load_access(conference_access_table, conference_access_files, index);
}

void load_file_area_access(std::int16_t index) { load_access(file_area_access_table, file_area_access_files, index); }

bool access_flagged(const unsigned char* entry) { return field_value(entry, access_field::access_flag) == 1; }

namespace {

// Entry j flags user j, and an entry past the last user flags nobody.
template <typename EntryAt>
std::vector<int> flagged_by(long entries, long users, EntryAt entry_at) {
    std::vector<int> flagged;
    const long paired = users < 0 ? entries : std::min(entries, users);
    for (long j = 0; j < paired; ++j) {
        // A flag of 1 has 01 as its low byte, the first: only such an entry
        // can flag its user, and most entries of a node flag nobody.
        const unsigned char* entry = entry_at(j);
        if (entry[0] == 1 && access_flagged(entry)) flagged.push_back(static_cast<int>(j));
    }
    return flagged;
}

}  // namespace

std::vector<int> flagged_users(const RecordTable& access, long users) {
    return flagged_by(access.count, users, [&](long j) { return access.record(static_cast<int>(j)); });
}

std::vector<int> flagged_users(const Records& access, long users) {
    return flagged_by(access.count(), users, [&](long j) { return access.record(j); });
}

Records read_access_file(const AccessFiles& files, int index, long users) {
    return read_records(access_file_path(files, index), files.record_size, users, bulk_read_size);
}

}  // namespace kzr::bbs
