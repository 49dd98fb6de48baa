// The file area list: the area browser over farea.dat, the file areas'
// F####.usr access files and their own pair of pager windows.

#include "areas/areas.h"
#include "areas/area_screens.h"

#include "bbs/bbs.h"
#include "frame/pane.h"
#include "frame/window_set.h"

namespace kzr::areas {

std::int16_t selected_file_area = 0;
std::int16_t file_area_page_turned = 0;

namespace {

// One column at 4, 8 names to a page, the marked ones starred.
AreaList file_area_list{
    .pane =
        {
            .table = bbs::file_area_table,
            .name = bbs::file_area_field::name,
            .mark = &bbs::file_area_field::marked,
            .page_size = 8,
            .left_column = 4,
            .step = 1,
            .bar_def = frame::file_area_bar_def,
            .bar = frame::file_area_bar,
            .open_bar = frame::open_file_area_bar,
            .selected = selected_file_area,
            .page_turned = file_area_page_turned,
        },
    .commands = "                   (V)iew user  ---  e(X)it ",
    .load_access = bbs::load_file_area_access,
    .access = bbs::file_area_access_table,
    .access_files = bbs::file_area_access_files,
    .open_users_cmd = frame::open_area_users_cmd,
    .users_cmd = frame::area_users_cmd,
    .open_users_win = frame::open_area_users_win,
    .users_win = frame::area_users_win,
    .header_label = "File Area",
};

}  // namespace

void file_area_list_screen() { area_list_screen(file_area_list); }

void reset_file_area_list_state() { selected_file_area = file_area_page_turned = 0; }

}  // namespace kzr::areas
