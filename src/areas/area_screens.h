// What the conference list and the file area list share inside src/areas:
// the description of an area list, and the browser and users pager written
// once for it.
#pragma once

#include "bbs/bbs.h"
#include "frame/pane.h"
#include "screen/screen.h"

#include <cstdint>

namespace kzr::areas {

// One of the two area lists: its pane, its command line, its access files
// and the windows of its users pager.
struct AreaList {
    frame::Pane pane;
    const char* commands;  // the command line, printed at 1,1 of command_win
    void (*load_access)(std::int16_t);
    bbs::RecordTable& access;
    const bbs::AccessFiles& access_files;  // how its access files are named
    void (*open_users_cmd)();
    screen::WindowHandle& users_cmd;
    void (*open_users_win)();
    screen::WindowHandle& users_win;
    const char* header_label;  // "Conference" or "File Area"
};

// The browser: runs until `x`, then leaves the main screen whole again.
void area_list_screen(AreaList& list);
// The users flagged in the selected area's access file, 13 to a page.
void show_area_users(const AreaList& list);

// Each list's own variables back to their start.
void reset_conference_list_state();
void reset_file_area_list_state();

}  // namespace kzr::areas
