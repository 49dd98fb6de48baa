// The user browser: the user list screen and what it leads to.
#pragma once

namespace kzr::users {

void user_list_screen();
void show_user_list_commands();
void find_user();
void view_user();
// The `k` command: the report to the node directory's KZR_USR.DAT. True
// when it was written; false when its failure notice stands in command_win,
// where it stays until the next key.
bool write_user_report();

}  // namespace kzr::users
