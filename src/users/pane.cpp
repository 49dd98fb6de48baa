// The three list panes from one implementation: each pane is a PaneLayout
// row naming its table, its name field, its page geometry and moves, its bar
// and its selection, and every operation works on such a row.

#include "users/pane.h"

#include "bbs/bbs.h"
#include "frame/windows.h"
#include "screen/screen.h"

#include <algorithm>

namespace kzr::users {

using namespace screen;

std::int16_t selected_user = 0;
std::int16_t selected_conference = 0;
std::int16_t selected_file_area = 0;

std::int16_t pane_page = 0;
std::int16_t pane_bar_row = 2;
std::int16_t pane_last_row = 2;

std::int16_t user_page_turned = 0;
std::int16_t conference_page_turned = 0;
std::int16_t file_area_page_turned = 0;

namespace {

constexpr int first_row = 2;
constexpr int last_row = 16;
constexpr int row_step = 2;
constexpr int counter_column = 65;
constexpr int mark_column = 2;

struct PaneLayout {
    bbs::RecordTable& table;
    bbs::Field name;
    const bbs::Field* mark;  // "*" at mark_column when non-zero; none for users
    int page_size;
    int left_column;
    int right_column;  // 0 for a one-column pane
    int step;          // index change of Up and Down: one row of names
    WindowDef& bar_def;
    WindowHandle& bar;
    std::int16_t& selected;
    std::int16_t& page_turned;
};

PaneLayout user_pane{bbs::user_table,  bbs::user_field::name, nullptr, 16, 2, 40, 2,
                     frame::user_bar_def, frame::user_bar, selected_user, user_page_turned};
PaneLayout conference_pane{bbs::conference_table,
                           bbs::conference_field::name,
                           &bbs::conference_field::marked,
                           8,
                           4,
                           0,
                           1,
                           frame::conference_bar_def,
                           frame::conference_bar,
                           selected_conference,
                           conference_page_turned};
PaneLayout file_area_pane{bbs::file_area_table,
                          bbs::file_area_field::name,
                          &bbs::file_area_field::marked,
                          8,
                          4,
                          0,
                          1,
                          frame::file_area_bar_def,
                          frame::file_area_bar,
                          selected_file_area,
                          file_area_page_turned};

bool two_columns(const PaneLayout& p) { return p.right_column != 0; }

// The name of a loaded record; no record is read outside 0..count-1.
std::string_view name_at(const PaneLayout& p, int index) {
    if (index < 0 || index >= p.table.count) return {};
    return bbs::field_text(p.table.record(index), p.name);
}

// The names of page pane_page. The running index is the selection itself,
// so the drawing leaves it one past the last name drawn; every caller places
// the selection again afterwards.
void draw_page(PaneLayout& p) {
    p.selected = static_cast<std::int16_t>(pane_page * p.page_size);
    int column = p.left_column;
    int row = first_row;
    if (p.selected >= p.table.count) {  // an empty table: no name to draw
        pane_last_row = first_row;
        return;
    }
    for (;;) {
        win_gotoxy(column, row);
        win_put_text(name_at(p, p.selected));
        if (p.mark && bbs::field_value(p.table.record(p.selected), *p.mark) != 0) {
            win_gotoxy(mark_column, row);
            win_printf("*");
        }
        ++p.selected;
        if (p.selected == p.table.count) {
            pane_last_row = static_cast<std::int16_t>(row);
            return;
        }
        if (two_columns(p) && column == p.left_column) {
            column = p.right_column;
        } else {
            column = p.left_column;
            row += row_step;
        }
        if (row > last_row) {
            pane_last_row = last_row;
            return;
        }
    }
}

void first_page(PaneLayout& p) {
    pane_page = 0;
    pane_bar_row = first_row;
    draw_page(p);
}

void prev_page(PaneLayout& p) {
    win_use(frame::work_win);
    win_clear();
    pane_bar_row = first_row;
    if (pane_page != 0) --pane_page;
    draw_page(p);
}

void next_page(PaneLayout& p) {
    if ((pane_page + 1) * p.page_size < p.table.count) {
        p.page_turned = 1;
        ++pane_page;
        win_use(frame::work_win);
        win_clear();
        pane_bar_row = first_row;
        draw_page(p);
    } else {
        p.page_turned = 0;
    }
}

void set_bar_row(PaneLayout& p, int row) {
    pane_bar_row = static_cast<std::int16_t>(row);
    p.bar_def.y1 = p.bar_def.y2 = static_cast<std::uint16_t>(row + 1);
}

void page_top(PaneLayout& p) {
    p.selected = static_cast<std::int16_t>(pane_page * p.page_size);
    p.bar_def.x1 = static_cast<std::uint16_t>(p.left_column);
    set_bar_row(p, first_row);
}

void change_selection(PaneLayout& p, std::int16_t move) {
    if (p.table.count == 0) return;  // nothing to select
    const int count = p.table.count;
    switch (move) {
    case move_first:
        p.selected = 0;
        p.bar_def.x1 = static_cast<std::uint16_t>(p.left_column);
        set_bar_row(p, first_row);
        break;
    case move_left:
    case move_right:
        if (!two_columns(p)) break;
        if (p.bar_def.x1 == p.left_column) {
            if (p.selected == count - 1) break;
            p.bar_def.x1 = static_cast<std::uint16_t>(p.right_column);
            ++p.selected;
        } else {
            p.bar_def.x1 = static_cast<std::uint16_t>(p.left_column);
            --p.selected;
        }
        break;
    case move_up:
        if (pane_bar_row > first_row && p.selected > 0) {
            set_bar_row(p, pane_bar_row - row_step);
            p.selected = static_cast<std::int16_t>(p.selected - p.step);
        }
        break;
    case move_down:
        if (pane_bar_row == pane_last_row) break;
        // One column: the last row drawn bounds the move. Two columns: a
        // left name on the row before the last may have nobody below it.
        if (two_columns(p) && p.selected + p.step == count) break;
        set_bar_row(p, pane_bar_row + row_step);
        p.selected = static_cast<std::int16_t>(p.selected + p.step);
        break;
    case move_page_top:
        page_top(p);
        break;
    case move_page_top_if_turned:
        if (p.page_turned == 1) page_top(p);
        break;
    default:
        break;
    }
}

// The bar over the selected name, one cell wider than the name and never
// past work_win's text area (column 78); with an empty table it has no
// cells at all.
void fit_bar(PaneLayout& p) {
    const int x1 = p.bar_def.x1;
    const int x2 = p.table.count == 0 ? x1 - 1 : std::min(78, x1 + static_cast<int>(name_at(p, p.selected).size()));
    p.bar_def.x2 = static_cast<std::uint16_t>(x2);
    win_change(p.bar, x1, p.bar_def.y1, x2, p.bar_def.y2);
    win_use(p.bar);
    win_clear();
    if (p.table.count != 0) win_put_text(name_at(p, p.selected));
}

void move(PaneLayout& p, std::int16_t code) {
    change_selection(p, code);
    draw_pane_counter(p.selected + 1, p.table.count);
    fit_bar(p);
}

}  // namespace

void draw_pane_counter(int position, int count) {
    win_use(frame::work_win);
    win_gotoxy(counter_column, 1);
    win_printf("              ");
    win_gotoxy(counter_column, 1);
    win_printf("%i / %i", count == 0 ? 0 : position, count);
}

void user_pane_first_page() { first_page(user_pane); }
void user_pane_prev_page() { prev_page(user_pane); }
void user_pane_next_page() { next_page(user_pane); }
void user_pane_draw_page() { draw_page(user_pane); }
void user_pane_move(std::int16_t code) { move(user_pane, code); }
void user_pane_fit_bar() { fit_bar(user_pane); }

void conference_pane_first_page() { first_page(conference_pane); }
void conference_pane_prev_page() { prev_page(conference_pane); }
void conference_pane_next_page() { next_page(conference_pane); }
void conference_pane_draw_page() { draw_page(conference_pane); }
void conference_pane_move(std::int16_t code) { move(conference_pane, code); }
void conference_pane_fit_bar() { fit_bar(conference_pane); }

void file_area_pane_first_page() { first_page(file_area_pane); }
void file_area_pane_prev_page() { prev_page(file_area_pane); }
void file_area_pane_next_page() { next_page(file_area_pane); }
void file_area_pane_draw_page() { draw_page(file_area_pane); }
void file_area_pane_move(std::int16_t code) { move(file_area_pane, code); }
void file_area_pane_fit_bar() { fit_bar(file_area_pane); }

void reset_pane_state() {
    selected_user = selected_conference = selected_file_area = 0;
    pane_page = 0;
    pane_bar_row = first_row;
    pane_last_row = first_row;
    user_page_turned = conference_page_turned = file_area_page_turned = 0;
}

}  // namespace kzr::users
