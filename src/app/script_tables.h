// What the script modes share about the tables: they load them as the
// screens do, release every one when they end, and say on standard error
// what the screens would show as an empty list or a left-out notice.
#pragma once

#include "bbs/bbs.h"

#include <string>

namespace kzr::app {

// The main tables are released when it goes, however the mode ends.
struct TablesReleased {
    TablesReleased() = default;
    TablesReleased(const TablesReleased&) = delete;
    TablesReleased& operator=(const TablesReleased&) = delete;
    ~TablesReleased() {
        bbs::release_table(bbs::user_table);
        bbs::release_table(bbs::conference_table);
        bbs::release_table(bbs::file_area_table);
    }
};

// "kzr: 2 records of users.dat left out: the export holds the first 2000";
// empty when the last load left nothing out.
inline std::string left_out_notice(const bbs::RecordTable& table, const char* file_name, const char* holder) {
    if (table.left_out <= 0) return {};
    return "kzr: " + std::to_string(table.left_out) + (table.left_out == 1 ? " record" : " records") + " of " +
           file_name + " left out: " + holder + " holds the first " + std::to_string(table.slot_count);
}

// "kzr: users.dat is missing or unreadable: the export is empty (kzr
// --check NODE tells why)".
inline std::string unreadable_notice(const char* file_name, const char* consequence) {
    return std::string("kzr: ") + file_name + " is missing or unreadable: " + consequence + " (kzr --check " +
           bbs::node_dir + " tells why)";
}

}  // namespace kzr::app
