// What the script modes share about the tables: they load them as the
// screens do, release every one when they end, and say on standard error
// what the screens would show as an empty list or a left-out notice.
#pragma once

#include "bbs/bbs.h"

#include <cerrno>
#include <string>
#include <string_view>

namespace kzr::app {

// The main tables are released when it goes, however the mode ends.
struct TablesReleased {
    TablesReleased() = default;
    TablesReleased(const TablesReleased&) = delete;
    TablesReleased& operator=(const TablesReleased&) = delete;
    ~TablesReleased() {
        for (const bbs::DataFile* file : bbs::data_files) bbs::release_table(file->table);
    }
};

// "kzr: 2 records of users.dat left out: the export holds the first 2000",
// with what holds them as given; empty when the last load left nothing out.
inline std::string left_out_notice(const bbs::DataFile& file, std::string_view holder) {
    const bbs::RecordTable& table = file.table;
    if (table.left_out <= 0) return {};
    return "kzr: " + std::to_string(table.left_out) + (table.left_out == 1 ? " record" : " records") + " of " +
           std::string(file.name) + " left out: " + std::string(holder) + " the first " +
           std::to_string(table.slot_count);
}

// "kzr: users.dat is missing or unreadable: nothing exported (kzr --check
// NODE tells why)"; a file that is there but would not open says why
// ("users.dat cannot be opened: in use by another program"), since that is
// what the sysop can act on at once.
inline std::string unreadable_notice(const bbs::DataFile& file, const bbs::FileRead& read,
                                     std::string_view consequence) {
    const bool there = read.error != 0 && read.error != ENOENT && read.error != ENOTDIR;
    const std::string what =
        there ? bbs::open_failure_text(file.name, read) : std::string(file.name) + " is missing or unreadable";
    return "kzr: " + what + ": " + std::string(consequence) + " (kzr --check " + bbs::node_dir + " tells why)";
}

}  // namespace kzr::app
