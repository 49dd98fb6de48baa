// --export: the users, conferences or file areas of a node directory as
// JSON or CSV, for scripts, spreadsheets and migrations.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kzr::app {

enum class ExportKind { users, conferences, file_areas };
enum class ExportFormat { json, csv };

// "users", "conferences", "file-areas"; "json", "csv".
std::optional<ExportKind> export_kind_named(std::string_view name);
std::optional<ExportFormat> export_format_named(std::string_view name);

struct Export {
    // The export's main file (users.dat, mconf.dat or farea.dat) opened and
    // every file it stands on was read whole; when not, the export is a
    // failure and text is empty.
    bool files_read = false;
    std::string text;                  // the whole document, UTF-8
    std::vector<std::string> notices;  // lines for standard error
};

// Reads every record of the files under the paths composed from node_dir,
// past the screens' limits, and composes the document in memory. Writes no
// file.
Export export_records(ExportKind kind, ExportFormat format);

// The mode: the document streamed to standard output, or to the file -o
// names, replaced safely ("-": standard output); the notices on standard
// error. When the main file cannot be opened or any file it stands on
// cannot be read whole, nothing is written and the file is left as it was:
// status 1.
int run_export(ExportKind kind, ExportFormat format, const std::optional<std::string>& output = std::nullopt);

}  // namespace kzr::app
