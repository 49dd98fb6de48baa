// The browser and the users pager both area lists run, written once for an
// AreaList: each list is this code with its own description.

#include "areas/areas.h"
#include "areas/area_screens.h"

#include "bbs/bbs.h"
#include "frame/pager.h"
#include "frame/pane.h"
#include "frame/scoped_window.h"
#include "frame/window_set.h"
#include "screen/screen.h"

#include <vector>

namespace kzr::areas {

using namespace screen;

namespace {

// Empties the access table and user_table when the pager ends, whatever
// the access file held: nothing of either survives to the next `v`.
class LoadedAccess {
public:
    explicit LoadedAccess(const AreaList& list) : access_(list.access) { list.load_access(list.pane.selected); }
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
    return bbs::field_text(list.pane.table.record(list.pane.selected), list.pane.name);
}

// The key loop, while the bar is open.
void browse(AreaList& list) {
    for (;;) {
        const int key = list.pane.wait_key();
        if (list.pane.take_key(key)) continue;
        if (key == 'x') return;
        if (key == 'v') show_area_users(list);
    }
}

}  // namespace

void area_list_screen(AreaList& list) {
    {
        const frame::ScopedWindow bar(list.pane.open_bar, list.pane.bar);
        list.pane.start();
        win_use(frame::command_win);
        win_clear();
        win_gotoxy(1, 1);
        win_printf("%s", list.commands);
        browse(list);
    }
    frame::show_main_commands();
    frame::show_title();
}

void show_area_users(const AreaList& list) {
    // An empty list has no area whose access file could be read.
    if (list.pane.selected < 0 || list.pane.selected >= list.pane.table.count) return;
    const LoadedAccess loaded(list);
    const std::string_view area_name = selected_name(list);
    // The pager lists whom the entries read flag; the notice says what is
    // missing from it.
    if (list.access.read.failed()) {
        const std::string access_name =
            bbs::access_file_name(list.access_files.prefix, list.pane.selected, list.access_files.extension);
        frame::show_passing_notice(bbs::read_failure_text(access_name, list.access.read));
    } else if (bbs::user_table.read.failed())
        frame::show_passing_notice(bbs::read_failure_text(bbs::users_data.name, bbs::user_table.read));
    // The users the access file flags, in file order: a page can be drawn
    // again from them when the sysop turns back.
    const std::vector<int> flagged = bbs::flagged_users(list.access, bbs::user_count);
    frame::run_pager(
        {list.open_users_cmd, list.users_cmd, list.open_users_win, list.users_win},
        [&] {
            win_printf("\n   %s : ", list.header_label);
            win_put_text(area_name);
            win_printf("\n\n");
        },
        static_cast<int>(flagged.size()),
        [&](int i) {
            win_printf("    ");
            win_put_text(
                bbs::field_text(bbs::user_table.record(flagged[static_cast<std::size_t>(i)]), bbs::user_field::name));
            win_printf("\n");
        });
}

void reset_areas_state() {
    reset_conference_list_state();
    reset_file_area_list_state();
}

}  // namespace kzr::areas
