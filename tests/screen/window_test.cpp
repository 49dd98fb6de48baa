// The window model: stacking, clipping, scrolling, moving and closing, as
// pictures of the composed grid.

#include "screen/screen.h"
#include "support/harness.h"

#include <cstring>

namespace kzr::screen {
namespace {

using testing::rows_equal;
using testing::text_at;

// Corners are screen cells counted from 0, and both ends belong to the window: box(2, 1, 9, 4,
// true) covers 8 x 4 cells and leaves 6 x 2 for text inside the frame. The frame takes the same
// colours as the text.
WindowDef box(int x1, int y1, int x2, int y2, bool framed, int fore = 15, int back = 1) {
    WindowDef d;
    d.x1 = static_cast<std::uint16_t>(x1);
    d.y1 = static_cast<std::uint16_t>(y1);
    d.x2 = static_cast<std::uint16_t>(x2);
    d.y2 = static_cast<std::uint16_t>(y2);
    d.fore = static_cast<std::uint8_t>(fore);
    d.back = static_cast<std::uint8_t>(back);
    d.frame_on = framed;
    // The closing 0 is an element of the array, so sizeof copies nine bytes and frame_chars has to
    // hold at least that many.
    const unsigned char single[9] = {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9, 0};
    std::memcpy(d.frame_chars, single, sizeof single);
    d.frame_fore = static_cast<std::uint8_t>(fore);
    d.frame_back = static_cast<std::uint8_t>(back);
    return d;
}

// Rows y0..y1 of columns x0..x1 of the screen as it stands.
std::vector<std::string> region(int x0, int y0, int x1, int y1) {
    // The screen is composed anew on each call, so two region() calls around an output call show
    // the state before and after it.
    const Grid g = compose();
    std::vector<std::string> rows;
    for (int y = y0; y <= y1; ++y) rows.push_back(text_at(g, x0, y, x1 - x0 + 1));
    return rows;
}

class WindowTest : public testing::ScreenTest {};

TEST_F(WindowTest, FramedWindowShowsFrameAndBlankTextAreaAndBecomesCurrent) {
    const WindowHandle w = win_open(box(2, 1, 9, 4, true));
    EXPECT_EQ(current_window(), w);
    win_printf("hello");
    // clang-format off
    EXPECT_TRUE(rows_equal(region(1, 0, 10, 5), {
        "          ",
        " ┌──────┐ ",
        " │hello │ ",
        " │      │ ",
        " └──────┘ ",
        "          ",
    }));
    // clang-format on
    const Grid g = compose();
    // One cell each of the frame, the text area and the bare screen: the window's colours must not
    // reach the cells outside it.
    EXPECT_EQ(g.at(2, 1).attr, make_attr(15, 1));
    EXPECT_EQ(g.at(3, 2).attr, make_attr(15, 1));
    EXPECT_EQ(g.at(0, 0).attr, make_attr(7, 0));
}

TEST_F(WindowTest, ClosingAWindowShowsExactlyWhatItCovered) {
    win_open(box(0, 0, 9, 3, false));
    win_printf("under one\nunder two");
    // The second colour gives the lower window cells of two attributes, so a repaint of it in one
    // colour would fail the comparison below.
    win_text_color(14);
    win_printf("!");
    const Grid before = compose();
    const WindowHandle top = win_open(box(3, 1, 12, 4, true, 1, 7));
    win_printf("top");
    // Column 4 of row 1 lies on the upper window's top frame line. If its attribute did not change
    // here, the comparison after the close would prove nothing.
    EXPECT_NE(compose().at(4, 1).attr, before.at(4, 1).attr);
    win_close(top);
    const Grid after = compose();
    for (int y = 0; y < screen_rows; ++y)
        for (int x = 0; x < screen_cols; ++x) ASSERT_EQ(after.at(x, y), before.at(x, y)) << x << "," << y;
}

TEST_F(WindowTest, OutputIsClippedAtTheRightEdgeUntilTheRowChanges) {
    win_open(box(10, 5, 14, 7, false));
    // The text area is five columns wide, 10 to 14: "fgh" is dropped, not wrapped, and the line
    // end then starts row 6. The "z" of the next call goes on after "xy". Column 15 is in the
    // picture to show that nothing spills over.
    win_printf("abcdefgh\nxy");
    win_printf("z");
    EXPECT_TRUE(rows_equal(region(10, 5, 15, 7), {"abcde ", "xyz   ", "      "}));
}

TEST_F(WindowTest, NewLineOnTheLastRowScrollsTheTextAreaUp) {
    win_open(box(0, 0, 5, 4, true));
    // Inside the frame there are 4 x 3 cells. The first two line ends move the cursor down; the
    // third comes on the last row, so "1" scrolls out and "4" lands at the bottom.
    win_printf("1\n2\n3\n4");
    EXPECT_TRUE(rows_equal(region(1, 1, 4, 3), {"2   ", "3   ", "4   "}));
    win_printf("\n");
    EXPECT_TRUE(rows_equal(region(1, 1, 4, 3), {"3   ", "4   ", "    "}));
}

TEST_F(WindowTest, ChangeKeepsHandleContentsAndCursorAndTheCurrentWindow) {
    const WindowHandle bar = win_open(box(2, 3, 6, 3, false, 15, 5));
    // The cursor is left after "Al". The "ice" printed after the move completes the word only if
    // text and cursor both went along with the window.
    win_printf("Al");
    const WindowHandle other = win_open(box(40, 10, 50, 12, true));
    // The bar is changed while another window is current, which must not make the bar current.
    win_change(bar, 20, 7, 30, 7);
    EXPECT_EQ(current_window(), other);
    EXPECT_TRUE(window_is_open(bar));
    win_use(bar);
    win_printf("ice");
    EXPECT_TRUE(rows_equal(region(20, 7, 31, 7), {"Alice       "}));
    EXPECT_TRUE(rows_equal(region(2, 3, 6, 3), {"     "}));
    // Shrunk to one cell, the bar keeps its first glyph.
    win_change(bar, 20, 7, 20, 7);
    EXPECT_TRUE(rows_equal(region(19, 7, 22, 7), {" A  "}));
}

TEST_F(WindowTest, ClosingTheCurrentWindowMakesTheTopmostRemainingOneCurrent) {
    const WindowHandle a = win_open(box(0, 0, 9, 2, false));
    const WindowHandle b = win_open(box(20, 0, 29, 2, false));
    const WindowHandle c = win_open(box(40, 0, 49, 2, false));
    win_use(a);  // a is raised: the stack is b, c, a
    win_close(a);
    EXPECT_EQ(current_window(), c);
    win_close(b);  // not current: the current window stays
    EXPECT_EQ(current_window(), c);
    // With the last opened window gone, screen_win becomes current; it is not part of the open
    // window count.
    win_close(c);
    EXPECT_EQ(current_window(), screen_win);
    EXPECT_EQ(open_window_count(), 0);
    win_close(screen_win);  // cannot be closed
    EXPECT_TRUE(window_is_open(screen_win));
}

TEST_F(WindowTest, UseRaisesAWindowAsItWasLeft) {
    const WindowHandle a = win_open(box(0, 0, 9, 0, false));
    // Ten glyphs fill the ten columns, which leaves the cursor beyond the right edge. Had win_use
    // homed it, the "!" below would replace the first "a".
    win_printf("aaaaaaaaaa");
    win_open(box(0, 0, 4, 0, false));
    win_printf("bbbbb");
    EXPECT_TRUE(rows_equal(region(0, 0, 9, 0), {"bbbbbaaaaa"}));
    win_use(a);
    EXPECT_TRUE(rows_equal(region(0, 0, 9, 0), {"aaaaaaaaaa"}));
    win_printf("!");  // the cursor is where a left it: past the edge
    EXPECT_TRUE(rows_equal(region(0, 0, 9, 0), {"aaaaaaaaaa"}));
}

TEST_F(WindowTest, GotoxyIsClampedToTheTextArea) {
    win_open(box(10, 10, 15, 13, true));  // 4 x 2 inside
    // Positions count from 1 within the text area: (99, 99) becomes (4, 2), screen cell (14, 12),
    // and (0, -3) becomes (1, 1), screen cell (11, 11). The "Z" in the very last cell must not
    // scroll the area.
    win_gotoxy(99, 99);
    win_printf("Z");
    win_gotoxy(0, -3);
    win_printf("A");
    EXPECT_TRUE(rows_equal(region(11, 11, 14, 12), {"A   ", "   Z"}));
}

TEST_F(WindowTest, ClearBlanksInTheCurrentColoursAndHomesTheCursor) {
    win_open(box(0, 0, 3, 1, false, 15, 1));
    win_printf("xxxx\nyyyy");
    win_text_color(13);
    win_clear();
    win_printf("q");
    const Grid g = compose();
    EXPECT_TRUE(rows_equal(region(0, 0, 3, 1), {"q   ", "    "}));
    // Nothing was printed in this cell after the clear, so its attribute comes from win_clear
    // itself: the new text colour 13 on the old background.
    EXPECT_EQ(g.at(3, 1).attr, make_attr(13, 1));
}

TEST_F(WindowTest, PlainTextShowsEveryByteAsAGlyph) {
    win_open(box(0, 0, 39, 1, false));
    const char raw[] = "50%s\x01\x0A\x0D\x1B\x07%n|";
    // The view leaves out the literal's closing zero and holds 12 bytes, so the picture of 13
    // cells ends in one blank. Format marks and control bytes alike must take one cell each.
    win_put_text(std::string_view(raw, sizeof raw - 1));
    const Grid g = compose();
    EXPECT_EQ(text_at(g, 0, 0, 13), "50%s☺◙♪←•%n| ");
    EXPECT_EQ(text_at(g, 0, 1, 3), "   ");  // nothing moved to the next row
    EXPECT_EQ(g.at(5, 0).ch, 0x0A);
}

TEST_F(WindowTest, PrintfFormatsAndOnlyItsNewLineMovesTheCursor) {
    win_open(box(0, 0, 39, 1, false));
    // The percent sign comes from an argument and must not be read as a format again; %-4s pads
    // "ab" to four cells before the bar.
    win_printf("%i / %i%s\n%-4s|", 9, 250, "%", "ab");
    EXPECT_TRUE(rows_equal(region(0, 0, 9, 1), {"9 / 250%  ", "ab  |     "}));
}

TEST_F(WindowTest, ReadKeyGivesZeroThenTheScanCodeOfAnExtendedKey) {
    std::vector<int> got;
    run("a<Down><F12>\x1b", [&] {
        // Four scripted keys take six reads, because <Down> and <F12> give two values each. The
        // second value is already at hand, so it causes no further wait and no further frame.
        for (int i = 0; i < 6; ++i) got.push_back(read_key());
    });
    EXPECT_EQ(got, (std::vector<int>{'a', 0, 0x50, 0, 0x86, 27}));
    EXPECT_EQ(frames().size(), 4u);  // one screen shown before each wait
}

TEST_F(WindowTest, ReadLineEchoesEditsAndShowsTheCursorOnlyWhileTyping) {
    win_open(box(20, 9, 55, 14, true, 1, 7));
    win_gotoxy(2, 2);
    // The first byte is the maximum count going in, the second the count typed coming out, and the
    // text follows from index 2. The 3 extra bytes are these two and the closing zero.
    char buffer[31 + 3] = {31};
    // <Bs> takes back the "b", and <Up> and the tab add nothing, which leaves "acX" and a count of
    // 3.
    run("ab<Bs>c<Up>X\t<Enter>", [&] { read_line(buffer); });
    EXPECT_EQ(buffer[1], 3);
    EXPECT_STREQ(buffer + 2, "acX");
    EXPECT_TRUE(frames().front().cursor_visible);
    EXPECT_FALSE(compose().cursor_visible);
    // The text area begins at (21, 10), so win_gotoxy(2, 2) puts the echo at column 22 of row 11.
    EXPECT_EQ(text_at(compose(), 22, 11, 5), "acX  ");
    win_printf("next");  // Enter echoed a line end
    EXPECT_EQ(text_at(compose(), 21, 12, 4), "next");
}

// The hidden cursor rests where the screen puts it; where a terminal
// cannot hide it, at the column given for that, on the same row.
TEST_F(WindowTest, TheHiddenCursorRestsWhereTheScreenPutsIt) {
    const WindowHandle bar = win_open(box(2, 3, 18, 3, false, 15, 5));
    win_cursor_off();
    win_put_text("Caller Number 01");
    // Positions are relative to the bar, from 1: column 1 is screen column 2, and the last
    // argument, 17, is screen column 18, the bar's last cell.
    win_rest_cursor(bar, 1, 1, 17);
    Grid g = compose();
    EXPECT_FALSE(g.cursor_visible);
    EXPECT_EQ(g.cursor_x, 2);
    EXPECT_EQ(g.cursor_y, 3);
    EXPECT_EQ(g.visible_rest_x, 18);
    EXPECT_EQ(g.visible_rest_y, 3);
    // Without the last argument both resting places are the same: column 3 of the bar, screen
    // column 4.
    win_rest_cursor(bar, 3, 1);
    g = compose();
    EXPECT_EQ(g.cursor_x, 4);
    EXPECT_EQ(g.visible_rest_x, 4);
    // A window opened over it forgets the place.
    win_open(box(30, 10, 40, 12, true));
    g = compose();
    // The cursor now rests at the start of the new window's text area, one cell in from its corner
    // at (30, 10).
    EXPECT_EQ(g.cursor_x, 31);
    EXPECT_EQ(g.visible_rest_x, 31);
    EXPECT_EQ(g.visible_rest_y, 11);
}

TEST_F(WindowTest, ReadLineTakesEitherBackspace) {
    win_open(box(0, 0, 39, 3, false));
    char buffer[10 + 3] = {10};
    // The text goes from "abc" to "ab", "abd", "ab", "a" and at last "ae", so both codes delete
    // one character.
    run("abc<Bs>d<Del127><Del127>e<Enter>", [&] { read_line(buffer); });
    EXPECT_STREQ(buffer + 2, "ae");
}

TEST_F(WindowTest, ReadLineEndsAtOnceAtItsMaximumCount) {
    win_open(box(0, 0, 39, 3, false));
    char buffer[3 + 3] = {3};
    const bool finished = run("abcd", [&] { read_line(buffer); });
    EXPECT_TRUE(finished);
    EXPECT_STREQ(buffer + 2, "abc");
    // The third character ends the input without Enter, so "d" is still in the script for whatever
    // reads next.
    EXPECT_EQ(display_->keys_left(), 1u);
}

}  // namespace
}  // namespace kzr::screen
