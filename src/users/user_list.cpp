// The user list screen: the user pane in work_win, its command line in
// command_win, and the key loop that leads to every user function.

#include "bbs/bbs.h"
#include "frame/windows.h"
#include "screen/screen.h"
#include "frame/pane.h"
#include "users/users.h"

namespace kzr::users {

using namespace screen;

void show_user_list_commands() {
    win_use(frame::command_win);
    win_clear();
    win_gotoxy(1, 1);
    win_printf("       (F)ind User --- (K)eep List --- (S)ort list --- (V)iew User\n");
    win_printf("                                  e(X)it");
}

namespace {

void open_user_list() {
    frame::open_user_bar();
    win_use(frame::work_win);
    win_clear();
    // selected_user is 1 on entry, so the counter reads 1 / count.
    frame::draw_pane_counter(frame::selected_user, bbs::user_count);
    frame::user_pane_first_page();
    frame::selected_user = 0;
    frame::user_pane_fit_bar();
    show_user_list_commands();
}

void extended_key() {
    switch (read_key()) {
    case key::up:
        frame::user_pane_move(frame::move_up);
        break;
    case key::down:
        frame::user_pane_move(frame::move_down);
        break;
    case key::left:
        frame::user_pane_move(frame::move_left);
        break;
    case key::right:
        frame::user_pane_move(frame::move_right);
        break;
    case key::page_up:
        frame::user_pane_prev_page();
        frame::user_pane_move(frame::move_page_top);
        break;
    case key::page_down:
        frame::user_pane_next_page();
        frame::user_pane_move(frame::move_page_top_if_turned);
        break;
    default:
        break;
    }
}

}  // namespace

void user_list_screen() {
    open_user_list();
    bool leave = false;
    bool notice_shown = false;  // a failed report's notice in command_win
    while (!leave) {
        const int key = read_key();
        // The notice lasts until this key, which then acts as on the list.
        if (notice_shown) show_user_list_commands();
        notice_shown = false;
        switch (key) {
        case 'f':
            find_user();
            win_use(frame::work_win);
            win_clear();
            frame::user_pane_first_page();
            frame::user_pane_move(frame::move_first);
            break;
        case 'k':
            notice_shown = !write_user_report();
            break;
        case 's':
            level_overview();
            break;
        case 'v':
            if (bbs::user_count == 0) break;  // no record to show
            view_user();
            show_user_list_commands();
            break;
        case 'x':
            leave = true;
            break;
        case 0:
            extended_key();
            break;
        default:
            break;
        }
    }
    win_close(frame::user_bar);
    frame::show_main_commands();
    frame::show_title();
}

}  // namespace kzr::users
