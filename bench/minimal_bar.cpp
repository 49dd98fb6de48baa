// The least a curses program does to move a selection bar: the reference
// the program's key-to-first-byte time is measured beside. An 80 x 25
// screen of white on blue with 16 names, a magenta bar of 21 cells over one
// of them; Down and Up move the bar (the old row's attributes back, the new
// row's set, one refresh), x ends. No windows of its own, no composing.

#include <curses.h>

#include <clocale>
#include <cstdio>

int main() {
    std::setlocale(LC_CTYPE, "");
    initscr();
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    curs_set(0);
    start_color();
    init_pair(1, COLOR_WHITE, COLOR_BLUE);
    init_pair(2, COLOR_WHITE, COLOR_MAGENTA);
    bkgd(COLOR_PAIR(1));
    erase();
    constexpr int rows = 16;
    for (int r = 0; r < rows; ++r) mvprintw(3 + r, 2, "Caller Number %04d A", r + 1);
    int bar = 0;
    mvchgat(3 + bar, 2, 21, A_NORMAL, 2, nullptr);
    refresh();
    for (;;) {
        const int key = getch();
        if (key == 'x') break;
        const int next = key == KEY_DOWN ? (bar + 1) % rows : key == KEY_UP ? (bar + rows - 1) % rows : bar;
        if (next == bar) continue;
        mvchgat(3 + bar, 2, 21, A_NORMAL, 1, nullptr);
        bar = next;
        mvchgat(3 + bar, 2, 21, A_NORMAL, 2, nullptr);
        refresh();
    }
    endwin();
    return 0;
}
