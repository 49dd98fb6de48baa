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
    // The export's main file (users.dat, mconf.dat or farea.dat) could be
    // read; when not, the export is a failure and text is empty.
    bool main_file_read = false;
    std::string text;                  // the whole document, UTF-8
    std::vector<std::string> notices;  // lines for standard error
};

// Loads the tables from the paths composed from node_dir, through the
// screens' loaders and limits, composes the document in memory and
// releases every table again. Writes no file.
Export export_records(ExportKind kind, ExportFormat format);

// The mode: the document streamed to standard output, or to the file -o
// names, replaced safely ("-": standard output); the notices on standard
// error. When the main file cannot be read nothing is written and the file
// is left as it was: status 1.
int run_export(ExportKind kind, ExportFormat format, const std::optional<std::string>& output = std::nullopt);

}  // namespace kzr::app
