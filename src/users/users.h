// The user browser: the user list screen and what it leads to.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kzr::users {

// The index under the user list's bar: the detail view shows that user and
// Find sets it to the user viewed.
extern std::int16_t selected_user;
// 1 when the user list's last PgDn turned the page.
extern std::int16_t user_page_turned;

void user_list_screen();
void show_user_list_commands();
void find_user();
void view_user();
// The `k` command: the report to the node directory's KZR_USR.DAT. True
// when it was written; false when its failure notice stands until the next
// key. A users.dat that was not read whole gives no report.
bool write_user_report();
void level_overview();

// Copies the 256 bytes of source over destination; returns destination.
// The literal exchange sort copies records with it, and the overview's
// order is checked against that sort.
unsigned char* copy_user_record(unsigned char* destination, const unsigned char* source);

// One user in the level overview: his security level and the position of
// his record in user_table.
struct LevelEntry {
    std::int16_t level;
    std::int16_t position;
};

// Sorts by level, highest first, in exactly the order of the overview's
// exchange sort: for each position p, every q from p on whose level is
// greater than p's exchanges places with p. The same comparisons and
// exchanges over these pairs give the order that exchanging whole records
// gives.
void sort_by_level(std::span<LevelEntry> entries);
// Every loaded user in the overview's order.
std::vector<LevelEntry> users_by_level();

// The user list's variables back to their start.
void reset_users_state();

}  // namespace kzr::users
