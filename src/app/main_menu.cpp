// Start-up, the main loop, and the way out.

#include "app/main_menu.h"

#include "areas/areas.h"
#include "bbs/bbs.h"
#include "bbs/cp437.h"
#include "frame/window_set.h"
#include "users/users.h"

#include "platform/platform.h"

#include "kzr_version.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace kzr::app {

using namespace screen;

void set_version_text() { std::strcpy(frame::version_text, "  Version - v" KZR_VERSION); }

bool is_mono_option(std::string_view argument) { return bbs::to_lower_ascii(argument) == "/m"; }

std::string node_directory_problem(std::string_view node_directory) {
    // Found whatever the case of its letters, as the data files are.
    const std::string path = bbs::host_path(node_directory);
    const std::string named = "kzr: " + std::string(node_directory) + ": ";
    const platform::FileInfo info = platform::file_info(path);
    if (info.kind == platform::FileKind::missing && info.error == ENOENT) return named + "no such node directory";
    if (info.kind == platform::FileKind::missing)
        return named + "the node directory cannot be opened: " + platform::error_text(info.error);
    if (info.kind != platform::FileKind::directory) return named + "not a directory, so no node directory";
    if (const int error = platform::list_directory_error(path))
        return named + "the node directory cannot be opened: " + platform::error_text(error);
    return "";
}

namespace {

// f, m and u: the list's selection set to 1, its table loaded, the list
// run, the table released, the selection set to what the list leaves.
struct ListCommand {
    int key;
    std::int16_t& selected;
    std::int16_t selected_after;
    const bbs::DataFile& file;
    void (*screen)();
};

// clang-format off
const std::array<ListCommand, 3> list_commands = {{
    {'f', areas::selected_file_area,  1, bbs::file_areas_data,  areas::file_area_list_screen},
    {'m', areas::selected_conference, 1, bbs::conferences_data, areas::conference_list_screen},
    {'u', users::selected_user,       0, bbs::users_data,       users::user_list_screen},
}};
// clang-format on

// What the list opens with when its file was not read whole, when it is
// there but would not open, or when users.dat, which the user list always
// reads, is not there: the list shows what was read and this line says why
// it is not all. An area file that is not there (nor a regular file) is a
// BBS without those areas, and its list is rightly empty.
std::string load_notice(const bbs::DataFile& file) {
    const bbs::FileRead& read = file.table.read;
    if (read.failed()) return bbs::read_failure_text(file.name, read);
    if (read.opened) return {};
    const bool absent = read.error == 0 || read.error == ENOENT || read.error == ENOTDIR;
    if (file.only_when_present && absent) return {};
    return bbs::open_failure_text(file.name, read) + ": the list is empty (kzr --check " +
           bbs::cp437_from_utf8(bbs::node_dir) + " tells why)";
}

void run_list(const ListCommand& c) {
    // The folders on the way to the list's files are looked up once while
    // it and the screens it opens run.
    const bbs::FolderLookups folders;
    c.selected = 1;
    bbs::load_data_file(c.file);
    frame::show_left_out_notice(c.file.table.left_out, c.file.name);
    if (const std::string notice = load_notice(c.file); !notice.empty()) frame::show_passing_notice(notice);
    c.screen();
    bbs::release_table(c.file.table);
    c.selected = c.selected_after;
    frame::clear_notice();
}

}  // namespace

void print_usage() {
    set_version_text();
    std::fputs("Kazerin\n", stdout);
    std::fputs(frame::version_text, stdout);
    std::fputs("\n\n", stdout);
    std::fputs("Usage   :    KZR <path>\n", stdout);
    std::fputs("             where <path> is your first node directory\n\n", stdout);
    std::fputs("example :    KZR d:\\tribbs\n", stdout);
    std::fflush(stdout);
}

void main_loop() {
    for (;;) {
        const int key = read_whole_key();
        if (key == 'x') return;
        const auto row = std::find_if(list_commands.begin(), list_commands.end(),
                                      [&](const ListCommand& c) { return c.key == key; });
        if (row != list_commands.end()) run_list(*row);
    }
}

void quit_program() {
    win_close(frame::work_win);
    win_close(frame::command_win);
    win_clear();
}

int kzr_main(std::string_view node_directory, bool mono) {
    set_version_text();
    if (mono) frame::mono_mode = 1;
    bbs::compose_paths(node_directory);

    win_cursor_off();
    win_clear();
    frame::open_command_win();
    frame::open_work_win();
    frame::show_main_commands();
    frame::show_title();

    main_loop();
    quit_program();
    return 0;
}

}  // namespace kzr::app
