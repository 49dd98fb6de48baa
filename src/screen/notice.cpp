/*
 * Builds the text that stands in for the screen on a terminal that is too small: notice_lines
 * words two sentences from the given size, and wrap_into breaks each into one shared list, which
 * is cut to the height last.
 */
#include "screen/notice.h"

#include "screen/screen.h"

#include <cstdio>

namespace kzr::screen {

namespace {

// Words of a text in lines of at most width characters; a word longer than
// a line is cut.
void wrap_into(std::vector<std::string>& lines, const std::string& text, int width) {
    const auto room = static_cast<std::size_t>(width);
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        // The 1 is the joining space: at width 10, "Enlarge" and "the" need 11, so "the" starts a
        // new line.
        if (!line.empty() && line.size() + 1 + word.size() > room) {
            lines.push_back(line);
            line.clear();
        }
        // A word this long has already flushed the line, so its pieces stay in order; the rest may
        // share a line with the next word.
        while (word.size() > room) {
            lines.push_back(word.substr(0, room));
            word.erase(0, room);
        }
        line += line.empty() ? word : " " + word;
    }
    if (!line.empty()) lines.push_back(line);
}

}  // namespace

std::vector<std::string> notice_lines(int cols, int rows) {
    char need[96];
    std::snprintf(need, sizeof need, "Kazerin needs a screen of %d x %d; this one is %d x %d.", screen_cols,
                  screen_rows, cols, rows);
    const std::string columns = std::to_string(screen_cols) + " columns";
    const std::string rows_needed = std::to_string(screen_rows) + " rows";
    std::string size = rows_needed;
    // Names only what falls short: 60 x 30 asks for columns, 100 x 20 for rows.
    if (cols < screen_cols) size = rows < screen_rows ? columns + " and " + rows_needed : columns;
    const std::string to_go_on = "Enlarge the window to " + size + ", or press Ctrl-C to quit.";
    std::vector<std::string> lines;
    // At width 0 the cutting loop in wrap_into would never shorten a word, nor end.
    if (cols <= 0 || rows <= 0) return lines;
    wrap_into(lines, need, cols);
    wrap_into(lines, to_go_on, cols);
    if (static_cast<int>(lines.size()) > rows) lines.resize(static_cast<std::size_t>(rows));
    return lines;
}

}  // namespace kzr::screen
