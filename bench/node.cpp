/*
 * Writes the node directory the benchmarks load, and works out the fewest bytes a screen change
 * can cost. For the second part the program runs in-process with a display that keeps a copy of
 * each screen and feeds it scripted keys; an exception thrown when the keys run out brings control
 * back. Pairs of those screens then go through one byte counter, which walks the cells row by row
 * and adds up cursor moves, colour changes and characters.
 */
#include "bench.h"

#include "app/main_menu.h"
#include "app/program_state.h"
#include "areas/areas.h"
#include "bbs/bbs.h"
#include "frame/pane.h"
#include "frame/window_set.h"
#include "screen/cell_look.h"
#include "screen/colours.h"
#include "bbs/cp437.h"
#include "users/users.h"

#include <cstdio>
#include <random>
#include <stdexcept>

namespace kzr::bench {

void write_bench_node(const writer::NodeDir& node) {
    // The generator's sequence is laid down by the C++ standard, and the plain % 256 below keeps
    // it so: levels run from 0 to 255 and come out the same with any standard library.
    std::mt19937 random(20261222);
    std::vector<writer::UserFields> users;
    for (int i = 0; i < bench_users; ++i) {
        writer::UserFields user;
        char name[32];
        // 14 characters of text, 4 digits, a space and a letter make the 20 of name_length: i = 0
        // gives "Caller Number 0001 A", and i = 26 comes round to A again.
        std::snprintf(name, sizeof name, "Caller Number %04d %c", i + 1, 'A' + i % 26);
        user.name = name;
        user.security_level = static_cast<std::int16_t>(random() % 256);
        users.push_back(user);
    }
    node.write_users(users);
    std::vector<writer::AreaFields> areas;
    for (int i = 0; i < bench_areas; ++i) areas.push_back({"Area Number " + std::to_string(i + 1), 0});
    node.write_conferences(areas);
    node.write_file_areas(areas);
    std::vector<int> flags(bench_users);
    for (int j = 0; j < bench_users; ++j) flags[static_cast<std::size_t>(j)] = j % 10 == 0 ? 1 : 0;
    for (int i = 0; i < bench_areas; ++i) {
        node.write_conference_access(i, flags);
        node.write_file_area_access(i, flags);
    }
    node.write_system_data();
}

namespace {

// Thrown by wait_key to unwind out of the program's key loop; model_screens catches it by this
// type.
struct KeysDone {};

class Recorder : public screen::Display {
public:
    explicit Recorder(std::vector<int> keys) : keys_(std::move(keys)) {}
    void present(const screen::Grid& grid) override { screens.push_back(grid); }
    int wait_key() override {
        if (next_ >= keys_.size()) throw KeysDone{};
        return keys_[next_++];
    }
    std::vector<screen::Grid> screens;

private:
    std::vector<int> keys_;
    std::size_t next_ = 0;
};

// Plain characters stand for themselves and names in angle brackets for extended keys:
// "u<Down><PgDn>vx" gives five codes.
std::vector<int> key_codes(const std::string& keys) {
    std::vector<int> codes;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != '<') {
            codes.push_back(static_cast<unsigned char>(keys[i]));
            continue;
        }
        const std::size_t close = keys.find('>', i);
        const std::string name = keys.substr(i + 1, close - i - 1);
        i = close;
        if (name == "Down")
            codes.push_back(screen::extended_key(screen::key::down));
        else if (name == "Up")
            codes.push_back(screen::extended_key(screen::key::up));
        else if (name == "PgDn")
            codes.push_back(screen::extended_key(screen::key::page_down));
        else if (name == "PgUp")
            codes.push_back(screen::extended_key(screen::key::page_up));
        else
            throw std::invalid_argument("unknown key " + name);
    }
    return codes;
}

// A colour change: one SGR that sets what differs, in the 16 colours of
// xterm-256color (30..37 and 90..97 in front, 40..47 and 100..107 behind).
long colour_change_bytes(int from_attr, int to_attr) {
    const screen::CellLook to = screen::look_for_attr(static_cast<std::uint8_t>(to_attr), 16);
    // A negative from_attr means no colour has been sent yet; -2 differs from all of the colours 0
    // to 15, so both front and back are counted.
    const screen::CellLook from =
        from_attr < 0 ? screen::CellLook{-2, -2} : screen::look_for_attr(static_cast<std::uint8_t>(from_attr), 16);
    std::string params;
    auto add = [&](int colour, int base, int bright_base) {
        if (!params.empty()) params += ';';
        params += std::to_string(colour < 8 ? base + colour : bright_base + colour - 8);
    };
    if (to.fore != from.fore) add(to.fore, 30, 90);
    if (to.back != from.back) add(to.back, 40, 100);
    // The 3 are ESC, [ and m. Front 15 on back 4 gives "97;44", so 8 bytes; two attributes with
    // the same look cost nothing.
    return params.empty() ? 0 : static_cast<long>(3 + params.size());
}

long cursor_move_bytes(int x, int y) {
    // The 4 are ESC, [, the semicolon and H; positions are sent counting from 1. The top left cell
    // costs 6 bytes, column 79 of row 24 costs 8.
    return static_cast<long>(4 + std::to_string(y + 1).size() + std::to_string(x + 1).size());
}

long send_bytes(const screen::Grid& before, const screen::Grid& after, bool every_cell) {
    long total = 0;
    int pen = -1;
    for (int y = 0; y < screen::screen_rows; ++y) {
        // A run ends with its row, so changes that go on into the next row pay for a new move; the
        // pen colour carries over.
        bool in_run = false;
        for (int x = 0; x < screen::screen_cols; ++x) {
            const screen::Cell& cell = after.at(x, y);
            if (!every_cell && cell == before.at(x, y)) {
                in_run = false;
                continue;
            }
            if (!in_run) total += cursor_move_bytes(x, y);
            in_run = true;
            if (cell.attr != pen) {
                total += colour_change_bytes(pen, cell.attr);
                pen = cell.attr;
            }
            total += static_cast<long>(bbs::cp437_utf8(cell.ch).size());
        }
    }
    return total;
}

}  // namespace

long least_bytes(const screen::Grid& before, const screen::Grid& after) { return send_bytes(before, after, false); }

// With every_cell set the first grid is not compared, so after merely fills its place.
long least_full_repaint(const screen::Grid& after) { return send_bytes(after, after, true); }

std::vector<screen::Grid> model_screens(const std::string& node_path, const std::string& keys) {
    app::reset_program_state();
    Recorder recorder(key_codes(keys));
    screen::set_display(&recorder);
    try {
        // The run ends by KeysDone or by the program returning by itself; either way the screens
        // recorded so far are kept.
        app::kzr_main(node_path, false);
    } catch (const KeysDone&) {
    }
    std::vector<screen::Grid> screens = std::move(recorder.screens);
    app::reset_program_state();
    return screens;
}

std::string format(const char* pattern, double value) {
    char text[64];
    // The pattern must take exactly one double; text beyond 63 characters is cut off.
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

}  // namespace kzr::bench
