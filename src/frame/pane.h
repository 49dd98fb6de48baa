// The scrolling list panes: a paged list of names in work_win with a
// selection bar window over the selected name and a position counter at the
// top right. One implementation serves the user, conference and file-area
// panes, each described by a PaneLayout.
#pragma once

#include <cstdint>

namespace kzr::frame {

enum PaneMove : std::int16_t {
    move_first = 0,
    move_left = 1,
    move_up = 2,
    move_right = 3,
    move_down = 4,
    move_page_top = 5,
    move_page_top_if_turned = 6,
};

// The index under each list's selection bar.
extern std::int16_t selected_user;
extern std::int16_t selected_conference;
extern std::int16_t selected_file_area;

// Shared by the three panes: only one list screen runs at a time.
extern std::int16_t pane_page;
extern std::int16_t pane_bar_row;
extern std::int16_t pane_last_row;

extern std::int16_t user_page_turned;
extern std::int16_t conference_page_turned;
extern std::int16_t file_area_page_turned;

void user_pane_first_page();
void user_pane_prev_page();
void user_pane_next_page();
void user_pane_draw_page();
void user_pane_move(std::int16_t move);
// Makes the bar current, fits it over the selected name (one cell wider than
// the name; no cells at all when the table is empty) and prints the name.
// The list screens' openings call it after setting the selection to 0.
void user_pane_fit_bar();

void conference_pane_first_page();
void conference_pane_prev_page();
void conference_pane_next_page();
void conference_pane_draw_page();
void conference_pane_move(std::int16_t move);
void conference_pane_fit_bar();

void file_area_pane_first_page();
void file_area_pane_prev_page();
void file_area_pane_next_page();
void file_area_pane_draw_page();
void file_area_pane_move(std::int16_t move);
void file_area_pane_fit_bar();

// The position counter at (65,1) of work_win: makes work_win current, blanks
// the 14-cell field and prints "position / count"; "0 / 0" for an empty
// table. The list screens' openings draw it with the selection as it stands.
void draw_pane_counter(int position, int count);

// Pane variables back to their start.
void reset_pane_state();

}  // namespace kzr::frame
