// The user list screen: the user pane in work_win, its command line in
// command_win, and the key loop that leads to every user function.

#include "bbs/bbs.h"
#include "frame/pane.h"
#include "frame/scoped_window.h"
#include "frame/window_set.h"
#include "screen/screen.h"
#include "users/users.h"

namespace kzr::users {

using namespace screen;

std::int16_t selected_user = 0;
std::int16_t user_page_turned = 0;

namespace {

// Two columns at 2 and 40, 16 names to a page, Up and Down a row of two.
frame::Pane user_pane{
    .table = bbs::user_table,
    .name = bbs::user_field::name,
    .page_size = 16,
    .left_column = 2,
    .right_column = 40,
    .step = 2,
    .bar_def = frame::user_bar_def,
    .bar = frame::user_bar,
    .open_bar = frame::open_user_bar,
    .selected = selected_user,
    .page_turned = user_page_turned,
};

// A failed report's notice stands in command_win until the next key.
bool report_notice_shown = false;

// One key of the list; false once it is `x`.
bool act_on(int key) {
    // The notice goes with the key, which then acts as it does on the list.
    if (report_notice_shown) show_user_list_commands();
    report_notice_shown = false;
    if (user_pane.take_key(key)) return true;
    switch (key) {
    case 'f':
        find_user();
        win_use(frame::work_win);
        win_clear();
        user_pane.first_page();
        user_pane.move(frame::move_first);
        break;
    case 'k': report_notice_shown = !write_user_report(); break;
    case 's': level_overview(); break;
    case 'v':
        if (bbs::user_count == 0) break;  // no record to show
        view_user();
        show_user_list_commands();
        break;
    case 'x': return false;
    default: break;
    }
    return true;
}

}  // namespace

void show_user_list_commands() {
    win_use(frame::command_win);
    win_clear();
    win_gotoxy(1, 1);
    win_printf("       (F)ind User --- (K)eep List --- (S)ort list --- (V)iew User\n");
    win_printf("                                  e(X)it");
}

void user_list_screen() {
    {
        const frame::ScopedWindow bar(user_pane.open_bar, user_pane.bar);
        user_pane.start();
        show_user_list_commands();
        while (act_on(user_pane.wait_key())) {
        }
    }
    frame::show_main_commands();
    frame::show_title();
}

void reset_users_state() {
    selected_user = user_page_turned = 0;
    report_notice_shown = false;
}

}  // namespace kzr::users
