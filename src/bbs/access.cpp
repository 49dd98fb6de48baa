// The access files of the conferences and file areas: record j flags user j.

#include "bbs/bbs.h"

namespace kzr::bbs {

std::string access_file_name(char prefix, int index, std::string_view extension) {
    std::string number = std::to_string(static_cast<long long>(index) + 1);
    std::string name(1, prefix);
    if (number.size() < 4) name.append(4 - number.size(), '0');
    name += number;
    name += extension;
    return name;
}

namespace {

void load_access(RecordTable& table, char prefix, std::int16_t index, std::string_view extension) {
    release_table(table);
    load_table(table, node_dir + "\\mwork" + "\\" + access_file_name(prefix, index, extension));
    // The pagers pair the entries with the users without loading them.
    load_users();
}

}  // namespace

void load_conference_access(std::int16_t index) { load_access(conference_access_table, 'M', index, ".lmr"); }

void load_file_area_access(std::int16_t index) { load_access(file_area_access_table, 'F', index, ".usr"); }

bool access_flagged(const unsigned char* entry) { return field_value(entry, access_field::access_flag) == 1; }

}  // namespace kzr::bbs
