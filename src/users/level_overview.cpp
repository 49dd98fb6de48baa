// The security level overview: every loaded user with his security level,
// highest first, marked against the sysop level and the new-user level of
// sysdat1.dat. It sorts (level, position) pairs and shows the records of
// user_table by their position, so user_table and the user list keep the
// order of users.dat and no record is copied.

#include "bbs/bbs.h"
#include "frame/pager.h"
#include "frame/window_set.h"
#include "screen/screen.h"
#include "users/users.h"

#include <cstring>
#include <span>
#include <utility>
#include <vector>

namespace kzr::users {

using namespace screen;

namespace {

constexpr int name_columns = 31;  // the name and its padding before the level

std::int16_t level_of(const unsigned char* record) {
    return static_cast<std::int16_t>(bbs::field_value(record, bbs::user_field::security_level));
}

void print_overview_header() { win_printf("\n                              Sort User\n\n"); }

// A mark is only derived from a level whose bytes sysdat1.dat supplied.
void print_mark(std::int16_t level, const bbs::SystemDataRecord& system) {
    if (system.sysop_level_known() && level >= system.sysop_level())
        win_printf(" ! Sysop Level");
    else if (system.new_user_level_known() && level == system.new_user_level())
        win_printf(" ! New user Level");
}

void print_overview_line(const unsigned char* record, const bbs::SystemDataRecord& system) {
    const std::string_view name = bbs::field_text(record, bbs::user_field::name);
    win_printf("    ");
    win_put_text(name);
    for (int i = static_cast<int>(name.size()); i < name_columns; ++i) win_printf(" ");
    const std::int16_t level = level_of(record);
    win_printf("  : Sec Level -> %i", level);
    print_mark(level, system);
    win_printf("\n");
}

}  // namespace

unsigned char* copy_user_record(unsigned char* destination, const unsigned char* source) {
    std::memcpy(destination, source, bbs::user_record_size);
    return destination;
}

void sort_by_level(std::span<LevelEntry> entries) {
    // The entry at p is held while q runs, and the comparison of p with
    // itself, never true, is left out. The branch is taken at every
    // exchange, and where new highest levels turn up at random it is
    // mispredicted about once an exchange: the time depends on the levels,
    // not on their number alone.
    const std::size_t n = entries.size();
    for (std::size_t p = 0; p < n; ++p) {
        LevelEntry held = entries[p];
        for (std::size_t q = p + 1; q < n; ++q) {
            if (entries[q].level > held.level) std::swap(held, entries[q]);
        }
        entries[p] = held;
    }
}

std::vector<LevelEntry> users_by_level() {
    std::vector<LevelEntry> entries(static_cast<std::size_t>(bbs::user_count));
    for (int i = 0; i < bbs::user_count; ++i)
        entries[static_cast<std::size_t>(i)] = {level_of(bbs::user_table.record(i)), static_cast<std::int16_t>(i)};
    sort_by_level(entries);
    return entries;
}

void level_overview() {
    const std::unique_ptr<bbs::SystemDataRecord> system = bbs::load_system_data();
    const std::vector<LevelEntry> sorted_users = users_by_level();
    // No level is marked then: none comes from bytes of a failed read.
    if (system->read.failed()) frame::show_passing_notice(bbs::read_failure_text("sysdat1.dat", system->read));

    frame::run_pager({frame::open_pager_cmd, frame::pager_cmd, frame::open_pager_win, frame::pager_win},
                     print_overview_header, static_cast<int>(sorted_users.size()), [&](int i) {
                         const LevelEntry& entry = sorted_users[static_cast<std::size_t>(i)];
                         print_overview_line(bbs::user_table.record(entry.position), *system);
                     });
}

}  // namespace kzr::users
