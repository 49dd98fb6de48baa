// The message conference list: the area browser over mconf.dat, the
// conferences' M####.lmr access files and the shared pair of pager windows.

#include "areas/areas.h"
#include "areas/area_screens.h"

#include "bbs/bbs.h"
#include "frame/pane.h"
#include "frame/window_set.h"

namespace kzr::areas {

std::int16_t selected_conference = 0;
std::int16_t conference_page_turned = 0;

namespace {

// One column at 4, 8 names to a page, the marked ones starred.
AreaList conference_list{
    .pane =
        {
            .table = bbs::conference_table,
            .name = bbs::conference_field::name,
            .mark = &bbs::conference_field::marked,
            .page_size = 8,
            .left_column = 4,
            .step = 1,
            .bar_def = frame::conference_bar_def,
            .bar = frame::conference_bar,
            .open_bar = frame::open_conference_bar,
            .selected = selected_conference,
            .page_turned = conference_page_turned,
        },
    .commands = "                          (V)iew user   ---    e(X)it",
    .load_access = bbs::load_conference_access,
    .access = bbs::conference_access_table,
    .access_files = bbs::conference_access_files,
    .open_users_cmd = frame::open_pager_cmd,
    .users_cmd = frame::pager_cmd,
    .open_users_win = frame::open_pager_win,
    .users_win = frame::pager_win,
    .header_label = "Conference",
};

}  // namespace

void conference_list_screen() { area_list_screen(conference_list); }

void reset_conference_list_state() { selected_conference = conference_page_turned = 0; }

}  // namespace kzr::areas
