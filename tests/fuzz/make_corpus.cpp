// kzr_fuzz_corpus DIR: writes the seed corpus of the fuzz targets into
// DIR/loaders, DIR/program and DIR/script (tests/fuzz/corpus in the checkout). The
// seeds are small BBS files of each kind, and node directories with key
// scripts that walk every screen, including tables past their limits,
// names in capitals, a directory in place of users.dat, two access entries
// naming one file and a terminal that is made too small and big again.

#include "fuzz_node.h"

#include "bbs_writer.h"

#include "screen/screen.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using kzr::fuzz::Bytes;
using kzr::fuzz::FileEntry;
using kzr::fuzz::ProgramInput;
using kzr::writer::AreaFields;
using kzr::writer::UserFields;
namespace key = kzr::screen::key;
namespace fz = kzr::fuzz;
namespace wr = kzr::writer;

void save(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + (dir / name).string());
}

UserFields user(std::string name, std::int16_t level) {
    UserFields u;
    u.name = std::move(name);
    u.security_level = level;
    return u;
}

std::vector<UserFields> three_users() {
    UserFields sysop = user("Sysop", 100);
    sysop.expert_mode = 2;
    sysop.editor = 2;
    sysop.multi_chat = 1;
    sysop.wait_message_check = 1;
    UserFields odd = user("Jo \x01\x07\x1b[2J%s%n", 10);
    odd.expert_mode = 7;  // values no word is given for
    odd.locked_out = 1;
    odd.deleted = 0xFFFF;
    odd.editor = 3;
    odd.multi_chat = 2;
    odd.wait_message_check = 0x8000;
    odd.upload_count = -1;
    odd.kb_downloaded = 2147483647;
    odd.subscription_date = std::string(64, 'S');
    UserFields full = user("John Doe", 10);
    full.name = std::string(31, 'N');  // a name filling its field, no NUL
    full.city = std::string(31, 'C');
    return {sysop, odd, full};
}

void loader_seeds(const std::filesystem::path& dir) {
    save(dir, "users-3", wr::users_file(three_users()));
    save(dir, "users-short-tail",
         wr::concat(wr::users_file({user("Anna", 20), user("Paul", 30)}), wr::filled(44, 'z')));
    save(dir, "conferences-3", wr::conferences_file({{"General", 0}, {"Sysop only", 1}, {"\xff\x00hidden", -1}}));
    save(dir, "file-areas-2", wr::file_areas_file({{std::string(600, 'F'), 1}, {"Uploads", 0}}));
    save(dir, "conference-access", wr::conference_access_file({1, 0, 1, 1, 257, -1}));
    save(dir, "file-area-access", wr::file_area_access_file({1, 1, 0, 1, 2}));
    save(dir, "system-data", wr::system_data_file(100, 10));
    save(dir, "system-data-113", wr::system_data_file(100, 10, 113));  // the sysop level only
    // A leading byte with its top bit set spells the node's names in capitals.
    save(dir, "users-capitals", wr::users_file({user("\x8erger", 5), user("\x99ztal", 255)}));
}

ProgramInput small_node() {
    ProgramInput in;
    in.users = fz::data_file(wr::users_file(three_users()));
    in.conferences = fz::data_file(wr::conferences_file({{"General", 0}, {"Sysop only", 1}, {"Games", 0}}));
    in.file_areas = fz::data_file(wr::file_areas_file({{"Uploads", 1}, {"Utilities", 0}}));
    in.system_data = fz::data_file(wr::system_data_file(100, 10));
    in.access = {
        {'M', 0, fz::data_file(wr::conference_access_file({1, 0, 1}))},
        {'M', 1, fz::data_file(wr::conference_access_file({1}))},
        {'F', 0, fz::data_file(wr::file_area_access_file({0, 1, 1, 1, 1}))},
        {'F', 1, fz::data_file(wr::file_area_access_file({}))},
    };
    return in;
}

// Every screen once: the user list and all it leads to, both area lists
// and their pagers.
Bytes tour_keys() {
    Bytes k;
    fz::add_keys(k, "u");
    fz::add_extended(k, key::down);
    fz::add_extended(k, key::right);
    fz::add_keys(k, "vx");
    fz::add_extended(k, key::left);
    fz::add_extended(k, key::up);
    fz::add_keys(k, "s ");
    fz::add_keys(k, "fo");
    k.push_back(key::enter);
    fz::add_keys(k, "cvx");
    fz::add_keys(k, "fzz");
    k.push_back(key::backspace);
    k.push_back(key::enter);
    fz::add_keys(k, "kx");
    fz::add_keys(k, "m");
    fz::add_extended(k, key::down);
    fz::add_keys(k, "v ");
    fz::add_extended(k, key::page_down);
    fz::add_extended(k, key::page_up);
    fz::add_keys(k, "v x");
    fz::add_keys(k, "fv ");
    fz::add_extended(k, key::down);
    fz::add_keys(k, "v xx");
    return k;
}

ProgramInput pages_node() {
    ProgramInput in;
    std::vector<UserFields> users;
    for (int i = 0; i < 37; ++i)
        users.push_back(user("User " + std::to_string(i), static_cast<std::int16_t>(i * 7 % 50)));
    in.users = fz::data_file(wr::users_file(users));
    std::vector<AreaFields> areas;
    for (int i = 0; i < 19; ++i) areas.push_back({"Area " + std::to_string(i), static_cast<std::int16_t>(i % 3 == 0)});
    in.conferences = fz::data_file(wr::conferences_file(areas));
    in.file_areas = fz::data_file(wr::file_areas_file(areas));
    in.system_data = fz::data_file(wr::system_data_file(42, 0));
    std::vector<int> everyone(37, 1);
    in.access = {{'M', 8, fz::data_file(wr::conference_access_file(everyone))},
                 {'F', 16, fz::data_file(wr::file_area_access_file(everyone))}};
    return in;
}

Bytes pages_keys() {
    Bytes k;
    fz::add_keys(k, "u");
    for (int scan : {key::page_down, key::page_down, key::page_down, key::page_up, key::down, key::down, key::right,
                     key::down, key::page_down, key::right, key::left, key::up})
        fz::add_extended(k, scan);
    fz::add_keys(k, "v");
    fz::add_extended(k, key::down);  // an extended key where only x leaves
    fz::add_keys(k, "xs   x");
    for (const char* list : {"m", "f"}) {
        fz::add_keys(k, list);
        for (int scan : {key::page_down, key::down, key::down, key::page_down, key::page_down, key::up})
            fz::add_extended(k, scan);
        fz::add_keys(k, "v   ");
        fz::add_extended(k, key::page_up);
        fz::add_keys(k, "x");
    }
    fz::add_keys(k, "x");
    return k;
}

// Tables past their limits: users.dat a few records longer than the user
// table, mconf.dat and farea.dat longer than theirs, an access file
// flagging two thousand users.
ProgramInput overflow_node() {
    ProgramInput in;
    in.users = fz::data_file(wr::user_record(user("Many", 3)), 2004);
    in.conferences = fz::data_file(wr::conference_record("Again", 1), 300);
    in.file_areas = fz::data_file(wr::file_area_record("Again", 0), 256);
    in.system_data = fz::data_file(wr::system_data_file(3, 3));
    in.access = {{'M', 0, fz::data_file(wr::conference_access_file({1}), 2100)}};
    return in;
}

Bytes overflow_keys() {
    Bytes k;
    fz::add_keys(k, "mv");  // the pager of two thousand names, left by the way out
    return k;
}

// The node as copied from DOS, with what is missing or odd in it, on a
// terminal made too small and big again.
ProgramInput odd_node() {
    ProgramInput in;
    in.options = 2 | fz::option::upper_case_names | fz::option::trailing_separator | fz::option::report_blocked;
    in.users.kind = fz::FileEntry::Kind::directory;
    in.file_areas = fz::data_file(wr::file_areas_file({{"\x01\x0d\x0a\x1b]0;x\x07", 1}, {"", 0}}));
    in.system_data = fz::data_file(wr::system_data_file(100, 10, 112));
    in.access = {{'F', 0, fz::data_file(wr::bytes("\x01", 1))}};
    return in;
}

Bytes odd_keys() {
    Bytes k;
    fz::add_resize(k, 79, 25);
    fz::add_keys(k, "u");  // lost: the terminal is too small
    fz::add_resize(k, 80, 25);
    fz::add_keys(k, "uvs fx");
    k.push_back(key::enter);
    fz::add_keys(k, "k x");  // the report cannot be written: its notice stands until the space
    fz::add_keys(k, "m");
    fz::add_resize(k, 40, 10);
    fz::add_keys(k, "x");  // lost
    fz::add_resize(k, 200, 60);
    fz::add_keys(k, "vxf");
    fz::add_extended(k, key::home);
    fz::add_extended(k, key::f11);
    fz::add_extended(k, 'x');  // a scan code that equals a command letter
    fz::add_keys(k, "v ");
    fz::add_extended(k, key::down);
    fz::add_keys(k, "v");
    fz::add_resize(k, 80, 24);
    return k;  // the way out makes the terminal big enough again
}

ProgramInput mono_find_node() {
    ProgramInput in = small_node();
    in.options = 1;
    std::vector<UserFields> users = three_users();
    users.push_back(user("Doe Jane", 10));
    users.push_back(user(std::string(31, 'x'), 1));  // found by the x of the way out
    in.users = fz::data_file(wr::users_file(users));
    in.system_data = fz::data_file(wr::system_data_file(10, 10, 256));
    return in;
}

Bytes mono_find_keys() {
    Bytes k;
    fz::add_keys(k, "uf%");
    k.push_back(key::enter);
    fz::add_keys(k, "vx");
    fz::add_keys(k, "fDOE");
    k.push_back(key::enter);
    fz::add_keys(k, "ccc");
    fz::add_keys(k, "f");
    fz::add_keys(k, std::string(31, 'a'));  // a line ends at its limit
    fz::add_keys(k, "f");
    fz::add_extended(k, key::left);
    k.push_back(127);
    fz::add_keys(k, "john");
    fz::add_keys(k, "\x01\x1b");
    k.push_back(key::enter);
    fz::add_keys(k, "v");
    fz::add_keys(k, "x");
    fz::add_keys(k, "s ");
    fz::add_keys(k, "kf");
    return k;  // Find waits for its line: the way out ends it
}

ProgramInput empty_node() {
    ProgramInput in;
    in.options = 3;
    return in;
}

Bytes empty_keys() {
    Bytes k;
    fz::add_keys(k, "uvsf");
    k.push_back(key::enter);
    fz::add_keys(k, "kx");
    fz::add_extended(k, key::down);
    fz::add_keys(k, "mvxfvxU X");
    return k;
}

// Two access entries naming one file, F0006.usr: a directory first, then a
// file of one byte in its place. No keys: the way out alone.
ProgramInput same_access_file_node() {
    ProgramInput in;
    FileEntry directory;
    directory.kind = FileEntry::Kind::directory;
    in.access = {{'F', 5, directory}, {'F', 5, fz::data_file(wr::bytes("x", 1))}};
    return in;
}

Bytes no_keys() { return {}; }

void program_seeds(const std::filesystem::path& dir) {
    struct Seed {
        const char* name;
        ProgramInput (*node)();
        Bytes (*keys)();
    };
    const Seed seeds[] = {
        {"tour", small_node, tour_keys},
        {"pages", pages_node, pages_keys},
        {"overflow", overflow_node, overflow_keys},
        {"odd-node", odd_node, odd_keys},
        {"mono-find", mono_find_node, mono_find_keys},
        {"empty-node", empty_node, empty_keys},
        {"same-access-file", same_access_file_node, no_keys},
    };
    for (const Seed& seed : seeds) {
        ProgramInput input = seed.node();
        input.keys = seed.keys();
        save(dir, seed.name, fz::encode_program_input(input));
    }
}

// Command lines of the script target, on the small node and on nodes
// missing a main file.
void script_seeds(const std::filesystem::path& dir) {
    struct Seed {
        const char* name;
        ProgramInput (*node)();
        std::vector<std::string_view> words;
    };
    const Seed seeds[] = {
        {"export-users-json", small_node, {"--export", "users", "@node"}},
        {"export-users-csv-to-file", small_node, {"--export=users", "@node", "--format=csv", "-o", "@out"}},
        {"export-areas-csv", small_node, {"--export=file-areas", "@node", "--format", "csv"}},
        {"export-conferences-odd", odd_node, {"--export", "conferences", "@node", "--output=@out"}},
        {"report-default", small_node, {"--report", "@node"}},
        {"report-to-stdout", overflow_node, {"--report", "@node", "-o", "-"}},
        {"check", odd_node, {"--check", "@node\\"}},
        {"empty-node-export", empty_node, {"--export", "users", "@node", "-o", "@out"}},
        {"empty-node-report", empty_node, {"--report", "@node"}},
        {"wrong-words", small_node, {"--check=x", "-mV", "xml", "--"}},
    };
    for (const Seed& seed : seeds) {
        ProgramInput input = seed.node();
        input.keys.clear();
        for (const std::string_view word : seed.words) input.keys.push_back(fz::script_word(word));
        save(dir, seed.name, fz::encode_program_input(input));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: kzr_fuzz_corpus DIR\n", stderr);
        return 1;
    }
    try {
        loader_seeds(std::filesystem::path(argv[1]) / "loaders");
        program_seeds(std::filesystem::path(argv[1]) / "program");
        script_seeds(std::filesystem::path(argv[1]) / "script");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kzr_fuzz_corpus: %s\n", e.what());
        return 1;
    }
    return 0;
}
