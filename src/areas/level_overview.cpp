// The security level overview: every loaded user with his security level,
// highest first, marked against the sysop level and the new-user level of
// sysdat1.dat. It works on private copies, so user_table and the user list
// keep the order of users.dat. The pager it pages with serves the area
// lists' users pagers too.

#include "areas/areas.h"
#include "areas/area_screens.h"

#include "bbs/bbs.h"
#include "frame/windows.h"
#include "screen/screen.h"

#include <cstring>
#include <utility>

namespace kzr::areas {

using namespace screen;

namespace {

constexpr const char* continue_prompt = "                      Press a key to continue ";
constexpr int name_columns = 31;  // the name and its padding before the level

std::int16_t level_of(const unsigned char* record) {
    return static_cast<std::int16_t>(bbs::field_value(record, bbs::user_field::security_level));
}

void print_overview_header() { win_printf("\n                              Sort User\n\n"); }

// A mark is only derived from a level whose bytes sysdat1.dat supplied.
void print_mark(std::int16_t level, const bbs::SystemDataRecord& system) {
    if (system.sysop_level_known() && level >= system.sysop_level())
        win_printf(" ! Sysop Level");
    else if (system.new_user_level_known() && level == system.new_user_level())
        win_printf(" ! New user Level");
}

void print_overview_line(const unsigned char* record, const bbs::SystemDataRecord& system) {
    const std::string_view name = bbs::field_text(record, bbs::user_field::name);
    win_printf("    ");
    win_put_text(name);
    for (int i = static_cast<int>(name.size()); i < name_columns; ++i) win_printf(" ");
    const std::int16_t level = level_of(record);
    win_printf("  : Sec Level -> %i", level);
    print_mark(level, system);
    win_printf("\n");
}

}  // namespace

// ------------------------------------------------------------------ pager

Pager::Pager(void (*open_cmd)(), WindowHandle& cmd, void (*open_win)(), WindowHandle& win,
             std::function<void()> header)
    : cmd_(cmd),
      win_(win),
      header_(std::move(header)),
      cmd_window_(open_cmd, cmd),
      list_window_(open_win, win) {
    header_();
}

void Pager::prompt() {
    win_use(cmd_);
    win_printf("%s", continue_prompt);
    read_whole_key();
}

void Pager::begin_line() {
    if (line_count_ == page_lines) {
        prompt();
        win_clear();
        line_count_ = 0;
        win_use(win_);
        win_clear();
        header_();
    }
    ++line_count_;
}

void Pager::finish() { prompt(); }

// ------------------------------------------------------------ the overview

unsigned char* copy_user_record(unsigned char* destination, const unsigned char* source) {
    std::memcpy(destination, source, bbs::user_record_size);
    return destination;
}

void sort_by_level(std::vector<std::unique_ptr<unsigned char[]>>& records) {
    const std::size_t n = records.size();
    for (std::size_t p = 0; p < n; ++p)
        for (std::size_t q = p; q < n; ++q)
            if (level_of(records[q].get()) > level_of(records[p].get())) std::swap(records[p], records[q]);
}

void level_overview() {
    const std::unique_ptr<bbs::SystemDataRecord> system = bbs::load_system_data();

    std::vector<std::unique_ptr<unsigned char[]>> sorted_users;
    sorted_users.reserve(static_cast<std::size_t>(bbs::user_count));
    for (int i = 0; i < bbs::user_count; ++i) {
        sorted_users.push_back(std::make_unique<unsigned char[]>(bbs::user_record_size));
        copy_user_record(sorted_users.back().get(), bbs::user_table.record(i));
    }
    sort_by_level(sorted_users);

    Pager pager(frame::open_pager_cmd, frame::pager_cmd, frame::open_pager_win, frame::pager_win,
                print_overview_header);
    for (const auto& record : sorted_users) {
        pager.begin_line();
        print_overview_line(record.get(), *system);
    }
    pager.finish();
}

}  // namespace kzr::areas
