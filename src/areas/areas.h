// The area lists with their user pagers, and the security level overview.
#pragma once

#include <cstdint>

namespace kzr::areas {

void level_overview();
// Copies the 256 bytes of source over destination; returns destination.
unsigned char* copy_user_record(unsigned char* destination, const unsigned char* source);

void conference_list_screen();
void show_conference_users();

void file_area_list_screen();
void show_file_area_users();

}  // namespace kzr::areas
