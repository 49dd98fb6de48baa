// Start-up, the main loop, and the way out.

#include "app/main_menu.h"

#include "areas/areas.h"
#include "bbs/bbs.h"
#include "frame/pane.h"
#include "frame/windows.h"
#include "users/users.h"

#include "kzr_version.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace kzr::app {

using namespace screen;

namespace {

void set_version_text() { std::strcpy(frame::version_text, "  Version - v" KZR_VERSION); }

// Only "/m", in either case, means anything as the second argument.
bool is_mono_option(const char* argument) {
    std::string lowered(argument);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered == "/m";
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
        switch (read_key()) {
        case 'f':
            frame::selected_file_area = 1;
            if (bbs::file_exists(bbs::file_areas_path)) bbs::load_file_areas();
            frame::show_left_out_notice(bbs::file_area_table.left_out, "farea.dat");
            areas::file_area_list_screen();
            bbs::release_table(bbs::file_area_table);
            frame::selected_file_area = 1;
            frame::clear_notice();
            break;
        case 'm':
            frame::selected_conference = 1;
            if (bbs::file_exists(bbs::conferences_path)) bbs::load_conferences();
            frame::show_left_out_notice(bbs::conference_table.left_out, "mconf.dat");
            areas::conference_list_screen();
            bbs::release_table(bbs::conference_table);
            frame::selected_conference = 1;
            frame::clear_notice();
            break;
        case 'u':
            frame::selected_user = 1;
            bbs::load_users();
            frame::show_left_out_notice(bbs::user_table.left_out, "users.dat");
            users::user_list_screen();
            bbs::release_table(bbs::user_table);
            frame::selected_user = 0;
            frame::clear_notice();
            break;
        case 'x':
            return;
        case 0:
            read_key();  // an extended key: its scan code is no command
            break;
        default:
            break;
        }
    }
}

void quit_program() {
    win_close(frame::work_win);
    win_close(frame::command_win);
    win_clear();
}

int kzr_main(int argc, char** argv) {
    set_version_text();
    if (argc != 2 && argc != 3) {
        print_usage();
        return 1;
    }
    if (argc == 3 && is_mono_option(argv[2])) frame::mono_mode = 1;
    bbs::compose_paths(argv[1]);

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
