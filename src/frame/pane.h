// The scrolling list pane: a paged list of the names of one record table in
// work_win, a selection bar window over the selected name, and a position
// counter at the top right. The user, conference and file-area lists each
// hold one Pane, written beside the list as one row of designated
// initialisers: its table and name field, its page geometry and moves, its
// bar, and the list's own selection and page-turned flag.
#pragma once

#include "bbs/bbs.h"
#include "screen/screen.h"

#include <cstdint>
#include <string_view>

namespace kzr::frame {

enum PaneMove : std::int16_t {
    move_first = 0,
    move_left = 1,
    move_up = 2,
    move_right = 3,
    move_down = 4,
    move_page_top = 5,
    move_page_top_if_turned = 6,
    // The bar on the last entry, on the page drawn (the page that holds it).
    move_last = 7,
};

// Shared by the three panes: only one list screen runs at a time, and each
// starts with its first page, which sets them.
extern std::int16_t pane_page;
extern std::int16_t pane_bar_row;
extern std::int16_t pane_last_row;

struct Pane {
    // The layout.
    bbs::RecordTable& table;
    bbs::Field name;
    const bbs::Field* mark = nullptr;  // "*" at column 2 of a record whose field is non-zero
    int page_size;
    int left_column;
    int right_column = 0;  // 0 for a one-column pane
    int step;              // index change of Up and Down: one row of names
    screen::WindowDef& bar_def;
    screen::WindowHandle& bar;
    void (*open_bar)();
    // The list's own variables.
    std::int16_t& selected;
    std::int16_t& page_turned;

    // The list screens' opening, once the bar is open: work_win cleared,
    // the counter with the selection as it stands (1 on entry, so it reads
    // 1 / count), the first page, the selection set to 0 and the bar over it.
    void start();

    // page 0 (work_win current and cleared by the caller)
    void first_page();
    // work_win cleared and the page before drawn; page 0 redraws itself
    void prev_page();
    // the page after, when there is one; page_turned says whether it turned
    void next_page();
    // The names of page pane_page. The running index is the selection
    // itself, so the drawing leaves it one past the last name drawn; every
    // caller places the selection again afterwards.
    void draw_page();
    // Home: page 0 (drawn again only when another page is shown) and the
    // bar on the first entry. End: the page of the last entry, the same
    // way, and the bar on it, in either column.
    void first_entry();
    void last_entry();
    // Changes the selection as the PaneMove code says, then redraws the
    // counter and fits the bar, whether or not the selection changed.
    void move(std::int16_t code);
    // Makes the bar current, fits it over the selected name (one cell wider
    // than the name, never past work_win's text area; no cells at all when
    // the table is empty) and prints the name.
    void fit_bar();

    // The one wait of a list screen's key loop: a key taken whole, an
    // extended key as extended_key(scan), with the hidden cursor resting on
    // the bar.
    int wait_key();
    // Up, Down, PgUp, PgDn, Home and End, and Left and Right in a two-column
    // pane: the pane's own keys, made into its moves. False for every other key,
    // which is the list screen's to act on or ignore.
    bool take_key(int code);

private:
    bool two_columns() const { return right_column != 0; }
    std::string_view name_at(int index) const;
    void set_bar_row(int row);
    void page_top();
    void show_page(int page);
    void change_selection(std::int16_t code);
};

// Pane variables back to their start.
void reset_pane_state();

}  // namespace kzr::frame
