// The area lists with their user pagers.
#pragma once

namespace kzr::areas {

void conference_list_screen();
void show_conference_users();

void file_area_list_screen();
void show_file_area_users();

}  // namespace kzr::areas
