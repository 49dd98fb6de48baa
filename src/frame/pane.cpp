// The list pane's operations, one implementation for every Pane row.

#include "frame/pane.h"

#include "bbs/bbs.h"
#include "frame/window_set.h"
#include "screen/screen.h"

#include <algorithm>

namespace kzr::frame {

using namespace screen;

std::int16_t pane_page = 0;
std::int16_t pane_bar_row = 2;
std::int16_t pane_last_row = 2;

namespace {

constexpr int first_row = 2;
constexpr int last_row = 16;
constexpr int row_step = 2;
constexpr int counter_column = 65;
// The bar never runs past work_win's text area onto its right frame.
constexpr int last_text_column = 78;
constexpr int mark_column = 2;

// The position counter at (65,1) of work_win: the 14-cell field blanked,
// then "position / count"; "0 / 0" for an empty table.
void draw_counter(int position, int count) {
    win_use(work_win);
    win_gotoxy(counter_column, 1);
    win_printf("              ");
    win_gotoxy(counter_column, 1);
    win_printf("%i / %i", count == 0 ? 0 : position, count);
}

}  // namespace

// No record is read outside 0..count-1.
std::string_view Pane::name_at(int index) const {
    if (index < 0 || index >= table.count) return {};
    return bbs::field_text(table.record(index), name);
}

void Pane::start() {
    win_use(work_win);
    win_clear();
    draw_counter(selected, table.count);
    first_page();
    selected = 0;
    fit_bar();
}

void Pane::draw_page() {
    selected = static_cast<std::int16_t>(pane_page * page_size);
    int column = left_column;
    int row = first_row;
    if (selected >= table.count) {  // an empty table: no name to draw
        pane_last_row = first_row;
        return;
    }
    for (;;) {
        win_gotoxy(column, row);
        win_put_text(name_at(selected));
        if (mark && bbs::field_value(table.record(selected), *mark) != 0) {
            win_gotoxy(mark_column, row);
            win_printf("*");
        }
        ++selected;
        if (selected == table.count) {
            pane_last_row = static_cast<std::int16_t>(row);
            return;
        }
        if (two_columns() && column == left_column) {
            column = right_column;
        } else {
            column = left_column;
            row += row_step;
        }
        if (row > last_row) {
            pane_last_row = last_row;
            return;
        }
    }
}

void Pane::first_page() {
    pane_page = 0;
    pane_bar_row = first_row;
    draw_page();
}

void Pane::prev_page() {
    win_use(work_win);
    win_clear();
    pane_bar_row = first_row;
    if (pane_page != 0) --pane_page;
    draw_page();
}

void Pane::next_page() {
    if ((pane_page + 1) * page_size < table.count) {
        page_turned = 1;
        ++pane_page;
        win_use(work_win);
        win_clear();
        pane_bar_row = first_row;
        draw_page();
    } else {
        page_turned = 0;
    }
}

// work_win cleared and the page drawn, unless it is the one shown.
void Pane::show_page(int page) {
    if (page == pane_page) return;
    pane_page = static_cast<std::int16_t>(page);
    win_use(work_win);
    win_clear();
    pane_bar_row = first_row;
    draw_page();
}

void Pane::first_entry() {
    show_page(0);
    move(move_first);
}

void Pane::last_entry() {
    if (table.count > 0) show_page((table.count - 1) / page_size);
    move(move_last);
}

void Pane::set_bar_row(int row) {
    pane_bar_row = static_cast<std::int16_t>(row);
    bar_def.y1 = bar_def.y2 = static_cast<std::uint16_t>(row + 1);
}

void Pane::page_top() {
    selected = static_cast<std::int16_t>(pane_page * page_size);
    bar_def.x1 = static_cast<std::uint16_t>(left_column);
    set_bar_row(first_row);
}

void Pane::change_selection(std::int16_t code) {
    if (table.count == 0) return;  // nothing to select
    const int count = table.count;
    switch (code) {
    case move_first:
        selected = 0;
        bar_def.x1 = static_cast<std::uint16_t>(left_column);
        set_bar_row(first_row);
        break;
    case move_left:
    case move_right:
        if (!two_columns()) break;
        if (bar_def.x1 == left_column) {
            if (selected == count - 1) break;
            bar_def.x1 = static_cast<std::uint16_t>(right_column);
            ++selected;
        } else {
            bar_def.x1 = static_cast<std::uint16_t>(left_column);
            --selected;
        }
        break;
    case move_up:
        if (pane_bar_row > first_row && selected > 0) {
            set_bar_row(pane_bar_row - row_step);
            selected = static_cast<std::int16_t>(selected - step);
        }
        break;
    case move_down:
        if (pane_bar_row == pane_last_row) break;
        // One column: the last row drawn bounds the move. Two columns: a
        // left name on the row before the last may have nobody below it.
        if (two_columns() && selected + step == count) break;
        set_bar_row(pane_bar_row + row_step);
        selected = static_cast<std::int16_t>(selected + step);
        break;
    case move_last: {
        // The page drawn holds the last entry (last_entry turned to it).
        selected = static_cast<std::int16_t>(count - 1);
        const int k = selected - pane_page * page_size;
        if (two_columns()) {
            bar_def.x1 = static_cast<std::uint16_t>(k % 2 == 0 ? left_column : right_column);
            set_bar_row(first_row + row_step * (k / 2));
        } else {
            bar_def.x1 = static_cast<std::uint16_t>(left_column);
            set_bar_row(first_row + row_step * k);
        }
        break;
    }
    case move_page_top: page_top(); break;
    case move_page_top_if_turned:
        if (page_turned == 1) page_top();
        break;
    default: break;
    }
}

void Pane::fit_bar() {
    const int x1 = bar_def.x1;
    const int x2 =
        table.count == 0 ? x1 - 1 : std::min(last_text_column, x1 + static_cast<int>(name_at(selected).size()));
    bar_def.x2 = static_cast<std::uint16_t>(x2);
    win_change(bar, x1, bar_def.y1, x2, bar_def.y2);
    win_use(bar);
    win_clear();
    if (table.count != 0) win_put_text(name_at(selected));
}

void Pane::move(std::int16_t code) {
    change_selection(code);
    draw_counter(selected + 1, table.count);
    fit_bar();
}

int Pane::wait_key() {
    // The hidden cursor rests on the selected name, where the eye is; a
    // cursor that shows rests on the bar's last cell, one past the name.
    win_rest_cursor(bar, 1, 1, bar_def.x2 - bar_def.x1 + 1);
    const int key = read_whole_key();
    end_passing_notice();
    return key;
}

bool Pane::take_key(int code) {
    switch (code) {
    case extended_key(key::up): move(move_up); return true;
    case extended_key(key::down): move(move_down); return true;
    case extended_key(key::left):
    case extended_key(key::right):
        if (!two_columns()) return false;
        move(code == extended_key(key::left) ? move_left : move_right);
        return true;
    case extended_key(key::page_up):
        prev_page();
        move(move_page_top);
        return true;
    case extended_key(key::page_down):
        next_page();
        move(move_page_top_if_turned);
        return true;
    case extended_key(key::home): first_entry(); return true;
    case extended_key(key::end): last_entry(); return true;
    default: return false;
    }
}

void reset_pane_state() {
    pane_page = 0;
    pane_bar_row = first_row;
    pane_last_row = first_row;
}

}  // namespace kzr::frame
