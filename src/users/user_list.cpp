// The user list screen: the user pane in work_win, its command line in
// command_win, and the key loop that leads to every user function.

#include "areas/areas.h"
#include "bbs/bbs.h"
#include "frame/windows.h"
#include "screen/screen.h"
#include "users/pane.h"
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
    draw_pane_counter(selected_user, bbs::user_count);
    user_pane_first_page();
    selected_user = 0;
    user_pane_fit_bar();
    show_user_list_commands();
}

void extended_key() {
    switch (read_key()) {
    case key::up:
        user_pane_move(move_up);
        break;
    case key::down:
        user_pane_move(move_down);
        break;
    case key::left:
        user_pane_move(move_left);
        break;
    case key::right:
        user_pane_move(move_right);
        break;
    case key::page_up:
        user_pane_prev_page();
        user_pane_move(move_page_top);
        break;
    case key::page_down:
        user_pane_next_page();
        user_pane_move(move_page_top_if_turned);
        break;
    default:
        break;
    }
}

}  // namespace

void user_list_screen() {
    open_user_list();
    bool leave = false;
    while (!leave) {
        win_rest_cursor(frame::user_bar, 1, 1);
        switch (read_key()) {
        case 'f':
            find_user();
            win_use(frame::work_win);
            win_clear();
            user_pane_first_page();
            user_pane_move(move_first);
            break;
        case 'k':
            write_user_report();
            break;
        case 's':
            areas::level_overview();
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
