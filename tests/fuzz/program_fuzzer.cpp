// The whole program in-process on the screen model: the input makes a node
// directory (see fuzz_node.h for its layout) and gives the keys, and
// kzr_main runs on it with a display that checks the screen before every
// key. When the keys run out the display types the way out (Enter, to end
// a line being typed, then x after x); a program still running after that
// has lost its way.
//
// The display stands in for the terminal's size too: a resize below
// 80 x 25 makes the terminal too small, and while it is, the terminal shows
// only its notice and every key is lost.

#include "fuzz_node.h"

#include "bbs/bbs.h"
#include "app/command_line.h"
#include "app/main_menu.h"
#include "app/program_state.h"
#include "frame/window_set.h"
#include "screen/screen.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace kzr;
using fuzz::fail;

// Keys of the way out before the program must have ended: the longest
// path out is a level overview or a users pager of 2000 names, 13 to a page.
constexpr int way_out_limit = 1000;

constexpr std::string_view main_commands = "        (F)iles list  ---  (M)essage list  ---  (U)ser list";
constexpr int main_commands_row = 22;  // command_win's first text row on the screen
constexpr int window_set_size = 11;

const std::array<bbs::RecordTable*, 5> tables = {&bbs::user_table, &bbs::conference_table, &bbs::file_area_table,
                                                 &bbs::conference_access_table, &bbs::file_area_access_table};

bool row_starts_with(const screen::Grid& grid, int row, std::string_view text) {
    for (std::size_t x = 0; x < text.size(); ++x)
        if (grid.at(static_cast<int>(x) + 1, row).ch != static_cast<unsigned char>(text[x])) return false;
    return true;
}

void check_tables_empty(const char* what) {
    for (const bbs::RecordTable* table : tables) {
        if (table->count != 0) fail(what);
        for (int i = 0; i < table->slot_count; ++i)
            if (table->record(i)) fail(what);
    }
}

// KZR_FUZZ_SHOW=1 prints every screen the display is given, for reading
// what an input does: bytes outside printable ASCII show as '.'.
const bool show_screens = std::getenv("KZR_FUZZ_SHOW") != nullptr;

void show(const screen::Grid& grid) {
    std::string picture;
    for (const auto& row : grid.cells) {
        for (const screen::Cell& cell : row)
            picture += cell.ch >= 0x20 && cell.ch < 0x7F ? static_cast<char>(cell.ch) : '.';
        picture += '\n';
    }
    std::fprintf(stderr, "%s%s\n", picture.c_str(), std::string(screen::screen_cols, '-').c_str());
}

class FuzzDisplay : public screen::Display {
public:
    FuzzDisplay(const fuzz::Bytes& keys) : keys_(keys) {}

    void present(const screen::Grid& grid) override {
        if (show_screens) show(grid);
        if (grid.cursor_x < 0 || grid.cursor_x >= screen::screen_cols || grid.cursor_y < 0 ||
            grid.cursor_y >= screen::screen_rows)
            fail("the cursor is off the screen");
        for (const auto& row : grid.cells)
            for (const screen::Cell& cell : row)
                if ((cell.attr >> 4) > 7)
                    fail("a cell's background is not one of the eight a PC screen has behind text");
        const int open = screen::open_window_count();
        if (open < 0 || open > window_set_size) fail("more windows open than the window set has");
        for (const bbs::RecordTable* table : tables)
            if (table->count < 0 || table->count > table->slot_count) fail("a table counts past its slots");
        // The main screen stands only while the main loop waits: then the
        // screens it led to have closed every window and released every
        // table they took.
        if (row_starts_with(grid, main_commands_row, main_commands)) {
            ++main_waits;
            if (open != 2 || !screen::window_is_open(frame::work_win) || !screen::window_is_open(frame::command_win))
                fail("the main screen waits with windows other than the two main ones open");
            check_tables_empty("the main screen waits with a table still loaded");
        }
    }

    int wait_key() override {
        while (next_ < keys_.size()) {
            const unsigned char byte = keys_[next_++];
            int key = byte;
            if (byte == fuzz::key_escape) {
                if (next_ >= keys_.size()) break;
                const unsigned char op = keys_[next_++];
                if (op == fuzz::key_resize) {
                    const int columns = next_ < keys_.size() ? keys_[next_++] : screen::screen_cols;
                    const int rows = next_ < keys_.size() ? keys_[next_++] : screen::screen_rows;
                    too_small_ = columns < screen::screen_cols || rows < screen::screen_rows;
                    continue;
                }
                key = screen::extended_key(op);
            }
            if (too_small_) continue;
            return key;
        }
        // The way out: the sysop makes the terminal big enough again first.
        too_small_ = false;
        if (++way_out_keys > way_out_limit) fail("the program is still running after the keys of the way out");
        return way_out_keys == 1 ? screen::key::enter : 'x';
    }

    int main_waits = 0;
    int way_out_keys = 0;

private:
    const fuzz::Bytes& keys_;
    std::size_t next_ = 0;
    bool too_small_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::ScratchNode& node = fuzz::scratch_node();
    const fuzz::ProgramInput input = fuzz::decode_program_input(data, size);
    fuzz::build_node(node, input);

    std::string dir = node.path();
    if (input.options & fuzz::option::trailing_separator) dir += '\\';
    std::string program = "kzr";
    static const std::array<const char*, 4> arguments = {nullptr, "/m", "/M", "m"};
    const char* argument = arguments[input.options & fuzz::option::argument_mask];
    std::string third = argument ? argument : "";
    std::array<char*, 4> argv = {program.data(), dir.data(), argument ? third.data() : nullptr, nullptr};
    const int argc = argument ? 3 : 2;
    const app::CommandLine line = app::parse_command_line(argc, argv.data());
    if (line.mode != app::Mode::screens) fail("the screens' command line was not read as theirs");

    app::reset_program_state();
    FuzzDisplay display(input.keys);
    screen::set_display(&display);
    const int status = app::kzr_main(line.node_directory, line.mono);
    screen::set_display(nullptr);

    if (status != 0) fail("kzr_main did not end with status 0");
    if (display.main_waits == 0) fail("the main screen never waited for a key");
    if (screen::open_window_count() != 0) fail("windows still open after the program ended");
    check_tables_empty("a table still loaded after the program ended");

    app::reset_program_state();
    return 0;
}
