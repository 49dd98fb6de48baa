// The file area list and its users pager: the conference list's browser and
// pager over the file areas, their F####.usr access files and their own
// pair of pager windows.

#include "areas/areas.h"
#include "areas/area_screens.h"

#include "bbs/bbs.h"
#include "frame/windows.h"
#include "frame/pane.h"

namespace kzr::areas {

namespace {

const AreaList file_area_list{
    bbs::file_area_table,
    bbs::file_area_field::name,
    frame::selected_file_area,
    frame::file_area_bar,
    frame::open_file_area_bar,
    frame::file_area_pane_first_page,
    frame::file_area_pane_next_page,
    frame::file_area_pane_prev_page,
    frame::file_area_pane_move,
    frame::file_area_pane_fit_bar,
    "                   (V)iew user  ---  e(X)it ",
    bbs::load_file_area_access,
    bbs::file_area_access_table,
    frame::open_area_users_cmd,
    frame::area_users_cmd,
    frame::open_area_users_win,
    frame::area_users_win,
    "File Area",
};

}  // namespace

void file_area_list_screen() { area_list_screen(file_area_list); }
void show_file_area_users() { show_area_users(file_area_list); }

}  // namespace kzr::areas
