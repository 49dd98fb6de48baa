// The window set: the eleven windows the program draws in, their open
// routines and handles, and the main screen drawn in the two main windows.
#pragma once

#include "screen/screen.h"

#include <cstddef>
#include <string_view>

namespace kzr::frame {

using screen::WindowDef;
using screen::WindowHandle;

// Shared by the open routines of the framed windows: each fills it and opens
// its window at once (win_open copies the definition).
extern WindowDef window_def;
// Kept for the whole run: a bar's definition also holds its position.
extern WindowDef user_bar_def;
extern WindowDef conference_bar_def;
extern WindowDef file_area_bar_def;

extern WindowHandle work_win;
extern WindowHandle command_win;
extern WindowHandle user_bar;
extern WindowHandle conference_bar;
extern WindowHandle file_area_bar;
extern WindowHandle find_win;
extern WindowHandle user_view_win;
extern WindowHandle pager_win;
extern WindowHandle pager_cmd;
extern WindowHandle area_users_win;
extern WindowHandle area_users_cmd;

void open_user_bar();
void open_conference_bar();
void open_file_area_bar();
void open_work_win();
void open_command_win();
void open_find_win();
void open_area_users_win();
void open_pager_win();
void open_area_users_cmd();
void open_pager_cmd();
void open_user_view_win();

// "  Version - v" and the version: the title, the usage text and the report
// print it.
extern char version_text[25];
// 1 with the option "/m": the bars are black on light grey.
extern int mono_mode;

// The main screen: the command line in command_win, the title in work_win.
void show_main_commands();
void show_title();

// Screen row 20 belongs to no window: the list screens use it to tell the
// sysop that a file held more records than its table takes, for as long as
// the list is open, and clear_notice empties it when the list closes.
void show_left_out_notice(long left_out, std::string_view file_name);
void clear_notice();

// A passing notice: one line on row 20 (cut at the screen's edge) that
// stands until the next key a list or a pager takes; the key then acts as
// usual, and the row shows the left-out notice again, if the list has one.
// Pane::wait_key and the pager's prompt end it.
void show_passing_notice(std::string_view line);
// What a notice line holds: the row less the space before the text.
constexpr std::size_t notice_columns = screen::screen_cols - 1;
void end_passing_notice();

// Back to the start: no window handle held, version and mode unset.
void reset_frame_state();

}  // namespace kzr::frame
