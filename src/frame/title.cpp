// The main screen and the globals the whole program reads.

#include "frame/windows.h"

#include "screen/colours.h"

#include <cstdio>
#include <cstring>

namespace kzr::frame {

using namespace screen;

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

void write_notice_row(long left_out, std::string_view file_name) {
    const WindowHandle was = current_window();
    win_use(screen_win);
    win_gotoxy(1, notice_row);
    win_printf("%80s", "");
    win_gotoxy(1, notice_row);
    if (left_out > 0) {
        win_text_color(colour::yellow);
        win_printf(" %ld record%s of ", left_out, left_out == 1 ? "" : "s");
        win_put_text(file_name);
        win_printf(" left out: the list holds the records before %s.", left_out == 1 ? "it" : "them");
        win_text_color(colour::light_grey);
    }
    win_use(was);
}
}  // namespace

void show_left_out_notice(long left_out, std::string_view file_name) {
    if (left_out > 0) write_notice_row(left_out, file_name);
}

void clear_notice() { write_notice_row(0, ""); }

void reset_frame_state() {
    window_def = user_bar_def = conference_bar_def = file_area_bar_def = WindowDef{};
    for (WindowHandle* h : {&work_win, &command_win, &user_bar, &conference_bar, &file_area_bar, &find_win,
                            &user_view_win, &pager_win, &pager_cmd, &area_users_win, &area_users_cmd})
        *h = no_window;
    version_text[0] = '\0';
    mono_mode = 0;
}

}  // namespace kzr::frame
