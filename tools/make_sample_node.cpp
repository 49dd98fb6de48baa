// make_sample_node [--users N] [--force] DIR: writes a plausible BBS node
// directory into DIR, for trying the program out: some sixty users (or N),
// a dozen message conferences, ten file areas, an access file for each,
// and sysdat1.dat. A directory that already holds BBS files may be a real
// node: it is written over only with --force.

#include "bbs_writer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using kzr::writer::AreaFields;
using kzr::writer::UserFields;

// Builds the sample from fixed tables and arithmetic on a running number, with no randomness, so
// the same arguments give the same files. main reads the arguments, looks for BBS files already
// there, then makes the user list first, because its length sets the size of each access file.
// access_flags works on positions in that list, with the sysop and co-sysop at 0 and 1. The
// records themselves come from bbs_writer. Anything that throws on the way ends in main's catch
// with a message and exit code 1.
constexpr std::int16_t sysop_level = 100;
// Both levels go into sysdat1.dat and are used again for the sample users, so the co-sysop and the
// new callers match what that file says.
constexpr std::int16_t new_user_level = 10;

// Names as the BBS stores them, in code page 437: \x82 e acute, \x81 u
// umlaut, \x94 o umlaut, \x8a e grave, \x87 c cedilla, \x84 a umlaut.
// clang-format off
const char* const first_names[] = {
    "Ren\x82",  "J\x81rgen", "Bj\x94rn", "Mich\x8ale", "Fran\x87ois", "Anna",  "Peter",  "Susan",
    "Thomas",   "Laura",     "Marc",     "Helen",      "David",        "Karen", "Paul",   "Linda",
    "Richard",  "Nancy",     "Kevin",    "Sandra",     "Brian",        "Donna", "George", "Carol",
    "Edward",   "Ruth",      "Frank",    "Sharon",     "Gary",         "Betty",
};
const char* const last_names[] = {
    "Dubois", "M\x81ller", "Str\x94m", "Lef\x8avre", "Gar\x87on", "Baker", "Wilson", "Moore",
    "Taylor", "Anderson",  "Jackson",  "White",      "Harris",    "Martin", "Clark", "Lewis",
    "Walker", "Hall",      "Allen",    "Young",      "King",      "Wright", "Scott", "Green",
    "Adams",  "Nelson",    "Hill",     "Campbell",   "Mitchell",  "Roberts", "Carter",
};
// The first literal is split because a hex escape takes in all the hex digits that follow: without
// the break, the a of "al" would be read as part of \x82.
const char* const cities[] = {
    ("Montr\x82" "al"), "M\x81nchen", "G\x94teborg", "Lyon", "Springfield", "Portland", "Austin",
    "Leeds",          "Gent",        "Z\x81rich",   "Boston", "Denver",    "Ottawa",   "Bristol",
};
// clang-format on
const std::int16_t levels[] = {new_user_level, 20, 30, 50, new_user_level, 20, 40, 60, 80, 5};

// Takes the number modulo 100, so 7 gives 07 and 1996 gives 96. It is meant for numbers from 0 up,
// as a minus sign would spoil the width.
std::string two_digits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n % 100);
    return text;
}

// Month first: date(7, 21, 58) gives 07-21-58.
std::string date(int month, int day, int year) {
    return two_digits(month) + "-" + two_digits(day) + "-" + two_digits(year);
}

// The ordinary caller number i: names, places, levels and counts varied
// by i.
UserFields caller(int i) {
    // The counts are taken from the tables, so names, cities and levels can be added without
    // touching the code below.
    constexpr int first_count = sizeof first_names / sizeof first_names[0];
    constexpr int last_count = sizeof last_names / sizeof last_names[0];
    constexpr int city_count = sizeof cities / sizeof cities[0];
    constexpr int level_count = sizeof levels / sizeof levels[0];
    UserFields user;
    // With 30 first and 31 last names, and a step of 7 through the last ones, a full name comes
    // round again only after 930 callers. Caller 1 gets first name 1 and last name 10, Jackson.
    user.name = std::string(first_names[i % first_count]) + " " + last_names[(i * 7 + 3) % last_count];
    user.password = "PW" + std::to_string(1000 + i * 37);
    user.city = cities[i % city_count];
    // The product is taken before the remainder, so the first part runs from 200 to 899 and the
    // last from 1000 to 9999. Caller 60 gets 280-555-5260.
    user.phone = std::to_string(200 + i * 13 % 700) + "-555-" + std::to_string(1000 + i * 71 % 9000);
    // Days stop at 28 so that the date exists in any month. Caller 13 gets 02-10-58.
    user.birth_date = date(1 + i % 12, 1 + i * 5 % 28, 45 + i % 40);
    // Years 92 to 95, so a first call comes before the last call, which is in 96.
    user.first_call = date(1 + i * 7 % 12, 1 + i * 3 % 28, 92 + i % 4);
    user.last_call =
        date(1 + i % 3, 1 + i * 11 % 28, 96) + " " + two_digits(i * 5 % 24) + ":" + two_digits(i * 13 % 60);
    // The same sums as in the last call, so both fall on the same day. Caller 10 has 02-27-96 here
    // and 02-27-96 02:10 there.
    user.last_check = date(1 + i % 3, 1 + i * 11 % 28, 96);
    user.security_level = levels[i % level_count];
    user.call_count = static_cast<std::int16_t>(1 + i * 17 % 400);
    user.time_remaining = static_cast<std::int16_t>(i * 9 % 90);
    // Counted from 1, up to the 12 conferences and, on the next line, the 10 file areas below.
    // Change these numbers along with those lists.
    user.last_conference = static_cast<std::int16_t>(1 + i % 12);
    user.last_file_area = static_cast<std::int16_t>(1 + i % 10);
    user.protocol = static_cast<std::int16_t>(i % 5);
    user.expert_mode = static_cast<std::uint16_t>(i % 3);
    user.locked_out = static_cast<std::uint16_t>(i % 11 == 4 ? 1 : 0);
    user.deleted = static_cast<std::uint16_t>(i % 13 == 6 ? 1 : 0);
    user.calls_today = static_cast<std::int16_t>(i % 4);
    user.upload_count = i * 3 % 50;
    user.download_count = i * 29 % 300;
    user.kb_uploaded = i * 731 % 20000;
    user.kb_downloaded = i * 1913 % 90000;
    user.message_count = i * 41 % 1000;
    user.editor = static_cast<std::uint16_t>(i % 3);
    user.multi_chat = static_cast<std::uint16_t>(i % 2);
    // Changes every second caller while multi_chat changes with each one, so four callers in a row
    // show all four combinations.
    user.wait_message_check = static_cast<std::uint16_t>(i / 2 % 2);
    // The other callers keep an empty subscription date.
    if (i % 5 == 0) user.subscription_date = date(12, 31, 96 + i % 4);
    return user;
}

// With the sysop, the co-sysop and the four special users this makes the 62 that the usage text
// promises. users_of also numbers its extra callers from here.
constexpr int sample_callers = 56;

// The order matters: access_flags takes the first two users for the sysops, so these must stay in
// front.
std::vector<UserFields> sample_users() {
    std::vector<UserFields> users;

    UserFields sysop;
    sysop.name = "Sysop";
    sysop.password = "TOPSECRET";
    // clang-format off
    sysop.city = "Montr\x82" "al";
    // clang-format on
    sysop.phone = "514-555-0199";
    sysop.birth_date = date(7, 21, 58);
    sysop.first_call = date(1, 2, 92);
    sysop.last_call = date(3, 15, 96) + " 23:59";
    sysop.last_check = date(3, 15, 96);
    sysop.security_level = 255;
    sysop.call_count = 4321;
    sysop.time_remaining = 999;
    sysop.expert_mode = 2;
    sysop.editor = 2;
    sysop.multi_chat = 1;
    sysop.upload_count = 1204;
    sysop.download_count = 87;
    sysop.kb_uploaded = 70000;
    sysop.kb_downloaded = 5120;
    sysop.message_count = 2345;
    sysop.subscription_date = date(1, 1, 99);
    users.push_back(sysop);

    // Fields not set here keep the defaults of UserFields, as do those of the special users
    // further down.
    UserFields cosysop;
    cosysop.name = "Co Sysop";
    cosysop.security_level = sysop_level;
    cosysop.expert_mode = 1;
    cosysop.editor = 1;
    cosysop.call_count = 812;
    users.push_back(cosysop);

    for (int i = 0; i < sample_callers; ++i) users.push_back(caller(i));

    // The odd ones a sysop meets: a name with a percent sign, codes the
    // program has no word for, a level below zero, new users never seen.
    UserFields percent;
    percent.name = "100% Modem Man";
    percent.city = "50% Off Town";
    percent.security_level = 20;
    percent.expert_mode = 3;
    percent.editor = 5;
    percent.multi_chat = 2;
    percent.wait_message_check = 7;
    percent.locked_out = 2;
    users.push_back(percent);

    UserFields banned;
    banned.name = "Troll Banned";
    banned.security_level = -1;
    banned.locked_out = 1;
    banned.deleted = 1;
    banned.expert_mode = 0x8000;
    users.push_back(banned);

    for (const char* name : {"New Caller", "Andr\x82 Nouveau"}) {
        UserFields fresh;
        fresh.name = name;
        fresh.security_level = new_user_level;
        fresh.first_call = date(3, 15, 96);
        fresh.last_call = date(3, 15, 96) + " 22:10";
        // Replaces the default date with an empty text, for a caller who has not checked anything
        // yet.
        fresh.last_check = "";
        users.push_back(fresh);
    }
    return users;
}

// clang-format off
const std::vector<AreaFields> conferences = {
    {"Main Board", 1},         {"Sysop Announcements", 1}, {"General Chat", 0}, {"Programming", 0},
    {"Ham Radio", 0},          {"Caf\x82 Fran\x87" "ais", 0},  {"Games", 0},        {"For Sale", 0},
    {"Sysops Only", -1},       {"Music", 0},               {"Help Desk", 1},    {"Deutsche Ecke \x81" "ber alles", 0},
};

// The position in the list is the index in the name of the area's access file. main finds the
// sysop area by comparing its name, so renaming "Sysop Tools" here means changing it there too.
const std::vector<AreaFields> file_areas = {
    {"New Uploads", 1}, {"DOS Utilities", 0}, {"Windows 3.1", 0}, {"Games", 0},   {"Communications", 0},
    {"Graphics", 0},    {"Sysop Tools", -1},  {"Text Files", 0},  {"Sound", 0},   {"Incoming (unchecked)", 1},
};
// clang-format on

// Which users an area flags: every user for the first, then thinner
// patterns, and the sysop areas for the sysops alone.
std::vector<int> access_flags(int area, std::size_t user_count, bool sysops_only) {
    std::vector<int> flags(user_count, 0);
    for (std::size_t j = 0; j < user_count; ++j) {
        if (sysops_only) {
            // Positions 0 and 1 are the sysop and the co-sysop.
            flags[j] = j < 2 ? 1 : 0;
        } else {
            // Past the first area, this flags position 1 and then every (area + 1)th one: area 1
            // flags 1, 3, 5 and area 3 flags 1, 5, 9.
            flags[j] =
                (area == 0 || (j + static_cast<std::size_t>(area)) % static_cast<std::size_t>(area + 1) == 0) ? 1 : 0;
        }
    }
    // A value other than 1 flags nobody.
    if (user_count > 5) flags[5] = area % 2 ? 256 : flags[5];
    return flags;
}

// The sample's users, or n of them: the first n, or all and then more
// callers.
std::vector<UserFields> users_of(int n) {
    std::vector<UserFields> users = sample_users();
    // A negative count stands for no --users at all. 0 is a real request and gives an empty list.
    if (n < 0) return users;
    if (static_cast<std::size_t>(n) < users.size()) users.resize(static_cast<std::size_t>(n));
    // Goes on with caller 56, the one after the sample's last, so no caller number is used twice.
    // A count of 64 adds callers 56 and 57.
    for (int i = sample_callers; static_cast<int>(users.size()) < n; ++i) users.push_back(caller(i));
    return users;
}

// Also keeps the sums in caller within an int: the largest factor there, 1913, gives about 191
// million at this limit.
constexpr int most_users = 100000;

// The figures 62 and 100000 are typed into the text, so they must be kept in step with the sample
// and with most_users.
const char* const usage =
    "Usage: make_sample_node [--users N] [--force] DIR\n"
    "Writes a sample BBS node directory into DIR, to try kzr on: 62 users,\n"
    "a dozen message conferences, ten file areas, an access file for each\n"
    "and sysdat1.dat. A DIR that already holds BBS files (users.dat,\n"
    "mconf.dat, farea.dat, sysdat1.dat or an access file, in DIR or its\n"
    "mwork) may be a real node: it is refused unless --force is given.\n"
    "\n"
    "  --users N   N users instead of 62 (0 to 100000); the screens and the\n"
    "              report hold 2000 and say how many more they leave out\n"
    "  --force     write over the BBS files DIR holds\n"
    "  -h, --help  this text\n";

// Returns the exit code, so that main can report and leave in one statement. The second text may
// be empty.
int usage_error(const char* what, const char* word) {
    std::fprintf(stderr,
                 "make_sample_node: %s%s\nUsage: make_sample_node [--users N] [--force] DIR (--help tells more)\n",
                 what, word);
    return 1;
}

std::string lower_case(std::string_view name) {
    std::string lower(name);
    // tolower is undefined for negative values other than EOF, and a plain char may be negative
    // for bytes above 7F, hence the cast to unsigned char first.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// M0001.lmr, F0012.usr: a prefix, digits, the extension.
bool is_access_file_name(const std::string& lower) {
    // Six characters is the shortest match: the letter, one digit and a four-character extension.
    // The name must already be in lower case.
    if (lower.size() < 6 || (lower[0] != 'm' && lower[0] != 'f')) return false;
    // The letter decides the extension, so m0001.usr is not taken for an access file.
    const std::string_view extension = lower[0] == 'm' ? ".lmr" : ".usr";
    if (!std::string_view(lower).ends_with(extension)) return false;
    // Cuts off the letter and the extension: m0001.lmr has 9 characters, which leaves the 4 digits
    // 0001.
    const std::string_view digits = std::string_view(lower).substr(1, lower.size() - 1 - extension.size());
    if (digits.empty()) return false;
    for (const char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool is_bbs_file_name(const std::string& name) {
    const std::string lower = lower_case(name);
    for (const char* data_file : {"users.dat", "mconf.dat", "farea.dat", "sysdat1.dat"})
        if (lower == data_file) return true;
    return is_access_file_name(lower);
}

// The first BBS file in the directory or in its mwork (names in any case,
// as the program finds them), as "mwork/users.dat"; none when the
// directory does not exist yet.
std::optional<std::string> bbs_file_in(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code error;
    // With the error code a directory that does not exist gives an empty loop instead of an
    // exception. Stepping to the next entry can still throw, which main catches.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        if (is_bbs_file_name(name)) return name;
        // Looks one level down, into mwork alone; other folders and a plain file of that name are
        // passed over.
        if (lower_case(name) != "mwork" || !entry.is_directory(error)) continue;
        for (const fs::directory_entry& inner : fs::directory_iterator(entry.path(), error)) {
            const std::string inner_name = inner.path().filename().string();
            if (is_bbs_file_name(inner_name)) return name + "/" + inner_name;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // Stays -1 unless --users is given, which users_of takes as the plain sample.
    int user_count = -1;
    bool force = false;
    const char* dir_argument = nullptr;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        // Only the two forms of --users set this and go on to the number check below. The other
        // branches return or continue.
        const char* count = nullptr;
        if (!options_done && (std::strcmp(word, "-h") == 0 || std::strcmp(word, "--help") == 0)) {
            std::fputs(usage, stdout);
            return 0;
        } else if (!options_done && std::strcmp(word, "--") == 0) {
            // From here on a word that starts with a dash is taken as the directory.
            options_done = true;
            continue;
        } else if (!options_done && std::strcmp(word, "--force") == 0) {
            force = true;
            continue;
        } else if (!options_done && std::strcmp(word, "--users") == 0) {
            // Takes the next word whatever it is, so --users followed by --force is refused as a
            // bad number.
            if (++i == argc) return usage_error("--users needs a number", "");
            count = argv[i];
        } else if (!options_done && std::strncmp(word, "--users=", 8) == 0) {
            // Skips the 8 characters of --users= to reach the number.
            count = word + 8;
        } else if (!options_done && word[0] == '-' && word[1] != '\0') {
            // A lone dash does not come here; it is taken as a directory name.
            return usage_error("unknown option ", word);
        } else if (dir_argument) {
            return usage_error("one directory only, not also ", word);
        } else {
            dir_argument = word;
            continue;
        }
        char* end = nullptr;
        const long n = std::strtol(count, &end, 10);
        // Refuses a word with no digits, one with something after them such as 12x, and a number
        // out of range. One too large for a long comes back as the largest long and fails the last
        // test.
        if (end == count || *end != '\0' || n < 0 || n > most_users)
            return usage_error("--users takes a number from 0 to 100000, not ", count);
        user_count = static_cast<int>(n);
    }
    if (!dir_argument) return usage_error("no directory given", "");
    try {
        const std::string dir = dir_argument;
        // Done before anything is created or written, so a refusal leaves the directory as it was.
        if (!force) {
            if (const std::optional<std::string> found = bbs_file_in(dir)) {
                std::fprintf(stderr,
                             "make_sample_node: %s already holds BBS files (%s): it may be a real node; --force "
                             "writes over them\n",
                             dir.c_str(), found->c_str());
                return 1;
            }
        }
        // Makes DIR and its mwork in one call and accepts them if they exist. write_file makes no
        // folders, so this has to come first.
        std::filesystem::create_directories(dir + "/mwork");
        const std::vector<UserFields> users = users_of(user_count);
        // One file per conference, with as many flags as there are users, so record j belongs to
        // user j of users.dat.
        for (std::size_t i = 0; i < conferences.size(); ++i) {
            kzr::writer::write_file(dir + "/mwork/" + kzr::bbs::access_file_name('M', static_cast<int>(i), ".lmr"),
                                    kzr::writer::conference_access_file(access_flags(
                                        static_cast<int>(i), users.size(), conferences[i].name == "Sysops Only")));
        }
        for (std::size_t i = 0; i < file_areas.size(); ++i) {
            kzr::writer::write_file(dir + "/mwork/" + kzr::bbs::access_file_name('F', static_cast<int>(i), ".usr"),
                                    kzr::writer::file_area_access_file(access_flags(
                                        static_cast<int>(i), users.size(), file_areas[i].name == "Sysop Tools")));
        }
        kzr::writer::write_file(dir + "/mwork/mconf.dat", kzr::writer::conferences_file(conferences));
        kzr::writer::write_file(dir + "/mwork/farea.dat", kzr::writer::file_areas_file(file_areas));
        kzr::writer::write_file(dir + "/sysdat1.dat", kzr::writer::system_data_file(sysop_level, new_user_level));
        // Last, as the build takes users.dat for the sign that the node is whole.
        kzr::writer::write_file(dir + "/mwork/users.dat", kzr::writer::users_file(users));
        std::printf("%zu users, %zu conferences, %zu file areas in %s\n", users.size(), conferences.size(),
                    file_areas.size(), dir.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sample_node: %s\n", e.what());
        return 1;
    }
    return 0;
}
