// The area lists with their users pagers.
#pragma once

#include <cstdint>

namespace kzr::areas {

// The index under each list's bar: its users pager shows that area's users.
extern std::int16_t selected_conference;
extern std::int16_t selected_file_area;
// 1 when the list's last PgDn turned the page.
extern std::int16_t conference_page_turned;
extern std::int16_t file_area_page_turned;

void conference_list_screen();
void file_area_list_screen();

// The area lists' variables back to their start.
void reset_areas_state();

}  // namespace kzr::areas
