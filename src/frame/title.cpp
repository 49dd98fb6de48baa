// The main screen and the globals the whole program reads.

#include "frame/window_set.h"

#include "screen/colours.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace kzr::frame {

using namespace screen;

// Room for 24 characters and the terminating zero.
char version_text[25] = "";
int mono_mode = 0;

void show_main_commands() {
    win_use(command_win);
    win_clear();
    win_printf("        (F)iles list  ---  (M)essage list  ---  (U)ser list\n");
    win_printf("                              e(X)it");
}

void show_title() {
    win_use(work_win);
    win_clear();
    win_gotoxy(25, 5);
    win_printf("   Kazerin");
    win_gotoxy(25, 7);
    win_printf("   %s", version_text);
    win_gotoxy(25, 11);
    win_printf("Thank you for using KZR.");
}

namespace {
constexpr int notice_row = 21;  // screen row 20, as screen_win counts from 1

// The list's left-out notice, put back when a passing notice goes.
long left_out_shown = 0;
// An own copy of the name, since the caller's view may be gone by the time end_passing_notice
// builds the line again.
std::string left_out_file;
// A passing notice stands on the row until the next key.
bool passing_notice_shown = false;

// Replaces the whole notice row, an empty line leaving it blank. The window current on entry is
// made current again at the end, so a caller in the middle of drawing a list carries on in its own
// window.
void write_notice_row(std::string_view line) {
    const WindowHandle was = current_window();
    win_use(screen_win);
    win_gotoxy(1, notice_row);
    // An empty text padded to 80 cells wipes whatever a longer earlier notice left behind.
    win_printf("%80s", "");
    win_gotoxy(1, notice_row);
    if (!line.empty()) {
        win_text_color(colour::yellow);
        win_put_text(" ");
        // The leading space takes one cell, so the text is cut to one less than the screen's
        // width.
        win_put_text(line.substr(0, std::min(line.size(), notice_columns)));
        win_text_color(colour::light_grey);
    }
    win_use(was);
}

// A count of 3 and the name X give "3 records of X left out: the list holds the records before
// them."; zero or less gives an empty text, which write_notice_row shows as a blank row.
std::string left_out_line(long left_out, std::string_view file_name) {
    if (left_out <= 0) return "";
    std::string line = std::to_string(left_out) + (left_out == 1 ? " record of " : " records of ");
    line += file_name;
    line += left_out == 1 ? " left out: the list holds the records before it."
                          : " left out: the list holds the records before them.";
    return line;
}
}  // namespace

void show_left_out_notice(long left_out, std::string_view file_name) {
    left_out_shown = left_out;
    left_out_file = file_name;
    // While a passing notice stands, the count and name are only stored; end_passing_notice draws
    // them at the next key.
    if (left_out > 0 && !passing_notice_shown) write_notice_row(left_out_line(left_out, file_name));
}

void clear_notice() {
    left_out_shown = 0;
    left_out_file.clear();
    passing_notice_shown = false;
    write_notice_row("");
}

void show_passing_notice(std::string_view line) {
    passing_notice_shown = true;
    write_notice_row(line);
}

void end_passing_notice() {
    // Runs after every key a list takes, so without a passing notice the row is left untouched.
    if (!passing_notice_shown) return;
    passing_notice_shown = false;
    write_notice_row(left_out_line(left_out_shown, left_out_file));
}

// Only forgets the state: no window is closed and nothing is drawn, unlike clear_notice, which
// writes to the screen.
void reset_frame_state() {
    window_def = user_bar_def = conference_bar_def = file_area_bar_def = WindowDef{};
    for (WindowHandle* h : {&work_win, &command_win, &user_bar, &conference_bar, &file_area_bar, &find_win,
                            &user_view_win, &pager_win, &pager_cmd, &area_users_win, &area_users_cmd})
        *h = no_window;
    version_text[0] = '\0';
    mono_mode = 0;
    left_out_shown = 0;
    left_out_file.clear();
    passing_notice_shown = false;
}

}  // namespace kzr::frame
