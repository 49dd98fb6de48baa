// The message conference list and its users pager. The browser and the
// pager are written once, for an AreaList; the file area list is the same
// code with its own description.

#include "areas/areas.h"
#include "areas/area_screens.h"

#include "bbs/bbs.h"
#include "frame/windows.h"
#include "screen/screen.h"
#include "users/pane.h"

namespace kzr::areas {

using namespace screen;

namespace {

// Empties the access table and user_table when the pager ends, whatever
// the access file held: nothing of either survives to the next `v`.
class LoadedAccess {
public:
    explicit LoadedAccess(const AreaList& list) : access_(list.access) { list.load_access(list.selected); }
    ~LoadedAccess() {
        bbs::release_table(bbs::user_table);
        bbs::release_table(access_);
    }
    LoadedAccess(const LoadedAccess&) = delete;
    LoadedAccess& operator=(const LoadedAccess&) = delete;

private:
    bbs::RecordTable& access_;
};

std::string_view selected_name(const AreaList& list) {
    return bbs::field_text(list.areas.record(list.selected), list.name);
}

void draw_opening(const AreaList& list) {
    win_use(frame::work_win);
    win_clear();
    users::draw_pane_counter(list.selected, list.areas.count);
    list.pane_first_page();
    list.selected = 0;
    list.pane_fit_bar();
    win_use(frame::command_win);
    win_clear();
    win_gotoxy(1, 1);
    win_printf("%s", list.commands);
}

// The key loop, while the bar is open.
void browse(const AreaList& list) {
    for (;;) {
        win_rest_cursor(list.bar, 1, 1);
        switch (read_key()) {
        case 'x':
            return;
        case 'v':
            show_area_users(list);
            break;
        case 0:
            switch (read_key()) {
            case key::page_down:
                list.pane_next_page();
                list.pane_move(users::move_page_top_if_turned);
                break;
            case key::page_up:
                list.pane_prev_page();
                list.pane_move(users::move_page_top);
                break;
            case key::down:
                list.pane_move(users::move_down);
                break;
            case key::up:
                list.pane_move(users::move_up);
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
}

}  // namespace

void area_list_screen(const AreaList& list) {
    {
        const OpenWindow bar(list.open_bar, list.bar);
        draw_opening(list);
        browse(list);
    }
    frame::show_main_commands();
    frame::show_title();
}

void show_area_users(const AreaList& list) {
    // An empty list has no area whose access file could be read.
    if (list.selected < 0 || list.selected >= list.areas.count) return;
    const LoadedAccess loaded(list);
    const std::string_view area_name = selected_name(list);
    Pager pager(list.open_users_cmd, list.users_cmd, list.open_users_win, list.users_win, [&] {
        win_printf("\n   %s : ", list.header_label);
        win_put_text(area_name);
        win_printf("\n\n");
    });
    for (int j = 0; j < list.access.count; ++j) {
        if (!bbs::access_flagged(list.access.record(j)) || j >= bbs::user_count) continue;
        pager.begin_line();
        win_printf("    ");
        win_put_text(bbs::field_text(bbs::user_table.record(j), bbs::user_field::name));
        win_printf("\n");
    }
    pager.finish();
}

namespace {

const AreaList conference_list{
    bbs::conference_table,
    bbs::conference_field::name,
    users::selected_conference,
    frame::conference_bar,
    frame::open_conference_bar,
    users::conference_pane_first_page,
    users::conference_pane_next_page,
    users::conference_pane_prev_page,
    users::conference_pane_move,
    users::conference_pane_fit_bar,
    "                          (V)iew user   ---    e(X)it",
    bbs::load_conference_access,
    bbs::conference_access_table,
    frame::open_pager_cmd,
    frame::pager_cmd,
    frame::open_pager_win,
    frame::pager_win,
    "Conference",
};

}  // namespace

void conference_list_screen() { area_list_screen(conference_list); }
void show_conference_users() { show_area_users(conference_list); }

}  // namespace kzr::areas
