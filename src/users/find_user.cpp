// Find User: asks for a piece of a name and steps through the users whose
// names contain it, in table order, ignoring the case of A to Z.

#include "bbs/bbs.h"
#include "frame/scoped_window.h"
#include "frame/window_set.h"
#include "screen/screen.h"
#include "users/users.h"

#include <string>
#include <string_view>

namespace kzr::users {

using namespace screen;

namespace {

constexpr int search_max = 31;
constexpr std::string_view not_found = "not found in user database ...";

enum class MatchChoice { next, view, stop };

// c, v or x in lower case; every other key, an extended key included, is
// ignored.
MatchChoice read_match_choice() {
    for (;;) {
        switch (read_whole_key()) {
        case 'c': return MatchChoice::next;
        case 'v': return MatchChoice::view;
        case 'x': return MatchChoice::stop;
        default: break;
        }
    }
}

void show_match(std::string_view name) {
    win_use(frame::find_win);
    win_clear();
    win_gotoxy(2, 2);
    win_put_text(name);
    win_printf("\n\n");
    win_printf(" found ...");
    win_use(frame::command_win);
    win_clear();
    win_printf("                  (C)ontinue Search --- (V)iew user --- e(X)it");
    win_rest_cursor(frame::find_win, 2, 2);
}

}  // namespace

void find_user() {
    const frame::ScopedWindow box(frame::open_find_win, frame::find_win);
    win_gotoxy(2, 2);
    win_printf("Name to search for :\n\n ");

    char buffer[search_max + 3] = {};
    buffer[0] = static_cast<char>(search_max);
    read_line(buffer);
    const std::string_view typed(buffer + 2, static_cast<unsigned char>(buffer[1]));
    const std::string search = bbs::to_lower_ascii(typed);

    bool found = false;
    bool searching = true;
    for (int i = 0; searching && i < bbs::user_count; ++i) {
        const std::string_view name = bbs::field_text(bbs::user_table.record(i), bbs::user_field::name);
        if (bbs::to_lower_ascii(name).find(search) == std::string::npos) continue;
        found = true;
        show_match(name);
        switch (read_match_choice()) {
        case MatchChoice::next: break;
        case MatchChoice::view:
            selected_user = static_cast<std::int16_t>(i);
            view_user();
            searching = false;
            break;
        case MatchChoice::stop: searching = false; break;
        }
    }

    if (!found) {
        win_use(frame::find_win);
        win_put_text(typed);
        win_printf("\n\n");
        win_printf(" %s", not_found.data());
        // The box closes at once, before the line could be read: the same
        // words stand under the list until the next key.
        frame::show_passing_notice(typed.empty() ? std::string(not_found)
                                                 : std::string(typed) + " " + std::string(not_found));
    }
    show_user_list_commands();
}

}  // namespace kzr::users
