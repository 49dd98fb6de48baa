// What the user browser tests share: a node directory with a users.dat of
// their own, the main windows opened as the main loop leaves them, and the
// colour legend of the user screens.
#pragma once

#include "bbs/bbs.h"
#include "bbs_writer.h"
#include "frame/window_set.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "frame/pane.h"
#include "users/users.h"

#include <string>
#include <vector>

namespace kzr::users::test {

using screen::make_attr;

// w white on blue (the main windows), M the bar, g the mono bar, m the
// detail view's values, f the Find box, . the bare screen.
inline const testing::Legend legend = {
    {make_attr(15, 1), 'w'}, {make_attr(15, 5), 'M'}, {make_attr(0, 7), 'g'},
    {make_attr(13, 1), 'm'}, {make_attr(1, 7), 'f'},  {make_attr(7, 0), '.'},
};

// Users named "User 0", "User 1", ...
inline std::vector<writer::UserFields> numbered_users(int count) {
    std::vector<writer::UserFields> users(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) users[static_cast<std::size_t>(i)].name = "User " + std::to_string(i);
    return users;
}

inline std::vector<writer::UserFields> named_users(const std::vector<std::string>& names) {
    std::vector<writer::UserFields> users;
    for (const std::string& name : names) {
        users.emplace_back();
        users.back().name = name;
    }
    return users;
}

class UserScreenTest : public testing::ScreenTest {
protected:
    // The state the main loop leaves for the user list: the table loaded,
    // selected_user 1, command_win and work_win open.
    void enter(const std::vector<writer::UserFields>& users) {
        node.write_users(users);
        node.compose();
        bbs::load_users();
        selected_user = 1;
        frame::open_command_win();
        frame::open_work_win();
    }

    // Runs the user list on the keys; true when it returned by itself.
    bool list(std::string_view keys) {
        return run(keys, [] { user_list_screen(); });
    }

    std::vector<std::string> text() const { return testing::text_rows(last_frame()); }
    std::vector<std::string> colours() const { return testing::colour_rows(last_frame(), legend); }

    writer::NodeDir node;
};

}  // namespace kzr::users::test
