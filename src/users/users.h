// The user browser: the user list screen and what it leads to.
#pragma once

namespace kzr::users {

void user_list_screen();
void show_user_list_commands();
void find_user();
void view_user();
void write_user_report();

}  // namespace kzr::users
