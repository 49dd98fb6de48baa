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
    std::string text;                  // the whole document, UTF-8
    std::vector<std::string> notices;  // lines for standard error
};

// Loads the tables from the paths composed from node_dir, through the
// screens' loaders and limits, composes the document and releases every
// table again. Writes no file.
Export export_records(ExportKind kind, ExportFormat format);

// The mode: the document on standard output, the notices on standard
// error; the exit status.
int run_export(ExportKind kind, ExportFormat format);

}  // namespace kzr::app
