// Where the BBS files are: the paths composed from the node directory, and
// the mapping of those DOS texts to this host's file system.
//
// The BBS keeps DOS names, and a node directory copied from a DOS machine
// often holds them in capitals (MWORK/USERS.DAT), so a name that is not
// found as written is looked up again ignoring ASCII case.

#include "bbs/bbs.h"

#include "platform/platform.h"

#include <map>
#include <utility>

namespace kzr::bbs {

std::string node_dir;
std::string users_path;
std::string conferences_path;
std::string file_areas_path;

const DataFile users_data{"users.dat", users_path, user_table, false};
const DataFile conferences_data{"mconf.dat", conferences_path, conference_table, true};
const DataFile file_areas_data{"farea.dat", file_areas_path, file_area_table, true};
const std::array<const DataFile*, 3> data_files{&users_data, &conferences_data, &file_areas_data};

namespace {

// The folders found while a FolderLookups lives: the DOS text of a folder,
// what it maps to, and whether it was found (below a missing folder nothing
// is looked for).
struct Folder {
    std::string host;
    bool found = false;
};
std::map<std::string, Folder, std::less<>> folders;
int folder_lookups = 0;

// One component below an already mapped folder: as written when that
// exists, else the entry that matches it ignoring case.
Folder resolve(const Folder& parent, std::string_view component) {
    std::string candidate = platform::join(parent.host, component);
    if (!parent.found) return {std::move(candidate), false};
    if (platform::entry_exists(candidate)) return {std::move(candidate), true};
    if (auto match = platform::find_ignoring_case(parent.host, component))
        return {platform::join(parent.host, *match), true};
    return {std::move(candidate), false};
}

}  // namespace

void compose_paths(std::string_view node_directory) {
    node_dir.assign(node_directory);
    for (const DataFile* file : data_files) file->path = node_dir + "\\mwork\\" + std::string(file->name);
    folders.clear();
}

FolderLookups::FolderLookups() { ++folder_lookups; }

FolderLookups::~FolderLookups() {
    if (--folder_lookups == 0) folders.clear();
}

std::string to_lower_ascii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = to_lower_ascii(c);
    return lowered;
}

std::string host_path(std::string_view dos_path) {
    // A backslash separates on every host; the host's own separators and
    // root (a "/", a drive) are the platform's to say.
    std::string text(dos_path);
    for (char& c : text)
        if (c == '\\') c = platform::separator();
    const std::size_t root = platform::root_length(text);
    Folder folder{text.substr(0, root), true};
    std::size_t start = root;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && !platform::is_separator(text[end])) ++end;
        const std::string_view component = std::string_view(text).substr(start, end - start);
        const bool last = end >= text.size();
        start = end + 1;
        // Doubled separators, as a node directory given with a trailing
        // separator produces, name nothing.
        if (component.empty()) continue;
        // A folder on the way is looked up once while lookups are kept; the
        // file at the end every time, as it may come and go.
        if (!last && folder_lookups > 0) {
            const std::string_view key = std::string_view(text).substr(0, end);
            auto known = folders.find(key);
            if (known == folders.end()) known = folders.emplace(std::string(key), resolve(folder, component)).first;
            folder = known->second;
            continue;
        }
        folder = resolve(folder, component);
    }
    return folder.host;
}

bool file_exists(std::string_view dos_path) {
    return platform::file_info(host_path(dos_path)).kind == platform::FileKind::regular;
}

void load_data_file(const DataFile& file) {
    // The open is the look: it opens only a regular file, so an area file
    // that is not there leaves its table empty, as not loading it would,
    // and table.read says what stood there for whoever tells of it.
    load_table(file.table, file.path);
}

}  // namespace kzr::bbs
