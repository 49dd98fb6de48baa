// The user browser: the user list screen and what it leads to.
#pragma once

#include <memory>
#include <vector>

namespace kzr::users {

void user_list_screen();
void show_user_list_commands();
void find_user();
void view_user();
// The `k` command: the report to the node directory's KZR_USR.DAT. True
// when it was written; false when its failure notice stands in command_win,
// where it stays until the next key.
bool write_user_report();
void level_overview();

// Copies the 256 bytes of source over destination; returns destination.
unsigned char* copy_user_record(unsigned char* destination, const unsigned char* source);

// Sorts the records by security level, highest first, in exactly the order
// of the level overview's exchange sort: for each position p, every q from
// p on whose level is greater than p's exchanges places with p. Exchanging
// the blocks instead of their bytes gives the same order.
void sort_by_level(std::vector<std::unique_ptr<unsigned char[]>>& records);

}  // namespace kzr::users
