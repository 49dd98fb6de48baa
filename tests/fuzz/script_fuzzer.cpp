// The command line and the script modes on a fuzzed node directory: the
// input is the program target's (see fuzz_node.h), its node directory
// written as it says, and its key bytes read as the arguments, each byte a
// word of the command line below. The program's own parse and modes run
// in-process, standard output and error going to files of the scratch
// node, and then:
//
// - the status is one the program documents (0, 1 or 3);
// - an export that ended with 0 is a JSON array that parses, or CSV whose
//   every row has the header's column count, wherever it was written;
// - an export or a report whose main file cannot be read ends with 1 and
//   writes nothing;
// - a report that ended with 0 begins with its header;
// - no temporary file is left beside what was written, and every table is
//   released.
//
// Only words of the table reach the command line and the process works in
// a directory of the scratch node, so whatever the fuzzer puts together
// writes nowhere else.

#include "fuzz_node.h"

#include "app/command_line.h"
#include "bbs/bbs.h"
#include "bbs/read_only_file.h"
#include "frame/window_set.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace kzr;
using fuzz::fail;
namespace fs = std::filesystem;

constexpr std::size_t max_words = 12;

// What a regular file holds; nothing for anything else.
std::string read_text(const std::string& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return {};
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// CSV with LF line ends, quoted fields as RFC 4180 has them: every row must
// have as many fields as the header.
void check_csv(const std::string& text) {
    if (text.empty() || text.back() != '\n') fail("CSV that does not end with a line end");
    std::size_t columns = 0;
    std::size_t fields = 1;
    bool header = true;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                ++i;
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            ++fields;
        } else if (c == '\r') {
            fail("a CR outside a quoted CSV field");
        } else if (c == '\n') {
            if (header) columns = fields;
            if (fields != columns) fail("a CSV row without the header's column count");
            header = false;
            fields = 1;
        }
    }
    if (quoted) fail("CSV ending inside a quoted field");
}

void check_json(const std::string& text) {
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) fail("an export that is not JSON");
    if (!document.is_array()) fail("a JSON export that is not an array");
    for (const auto& record : document)
        if (!record.is_object() || !record.contains("number")) fail("a JSON record without its number");
}

// Windows' runtime has no O_CLOEXEC; this process starts no program.
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

// The standard streams go to files while the program runs, and come back.
class Captured {
public:
    Captured(const std::string& out, const std::string& err) {
        std::fflush(stdout);
        saved_out_ = ::dup(STDOUT_FILENO);
        saved_err_ = ::dup(STDERR_FILENO);
        redirect(out, STDOUT_FILENO);
        redirect(err, STDERR_FILENO);
    }
    ~Captured() {
        std::fflush(stdout);
        ::dup2(saved_out_, STDOUT_FILENO);
        ::dup2(saved_err_, STDERR_FILENO);
        ::close(saved_out_);
        ::close(saved_err_);
    }
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;

private:
    static void redirect(const std::string& path, int fd) {
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file < 0) fail("cannot open a capture file");
        ::dup2(file, fd);
        ::close(file);
    }
    int saved_out_;
    int saved_err_;
};

bool main_file_readable(const app::CommandLine& line) {
    bbs::compose_paths(line.node_directory);
    const bbs::DataFile& main = line.mode == app::Mode::report || line.export_kind == app::ExportKind::users
                                    ? bbs::users_data
                                : line.export_kind == app::ExportKind::conferences ? bbs::conferences_data
                                                                                   : bbs::file_areas_data;
    const bool readable = bbs::ReadOnlyFile(main.path).is_open();
    bbs::reset_bbs_state();
    return readable;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::ScratchNode& node = fuzz::scratch_node();
    const fuzz::ProgramInput input = fuzz::decode_program_input(data, size);
    fuzz::build_node(node, input);
    node.make_directory("cwd");
    const std::string out_file = node.path() + "/cwd/out.txt";
    const std::string stdout_file = node.path() + "/cwd/stdout.txt";
    const std::string stderr_file = node.path() + "/cwd/stderr.txt";

    std::vector<std::string> args = {"kzr"};
    for (std::size_t i = 0; i < input.keys.size() && args.size() <= max_words; ++i) {
        std::string word(fuzz::script_words[input.keys[i] % fuzz::script_words.size()]);
        for (const auto& [mark, path] : {std::pair<std::string, std::string>{"@node", node.path()},
                                         std::pair<std::string, std::string>{"@out", out_file}}) {
            if (const std::size_t at = word.find(mark); at != std::string::npos) word.replace(at, mark.size(), path);
        }
        args.push_back(std::move(word));
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const app::CommandLine line = app::parse_command_line(static_cast<int>(args.size()), argv.data());
    // The screens need a terminal; the program target runs them.
    if (line.mode == app::Mode::screens) return 0;
    const bool is_output_mode = line.mode == app::Mode::report || line.mode == app::Mode::export_records;
    const bool readable = is_output_mode && main_file_readable(line);

    const fs::path before = fs::current_path();
    fs::current_path(node.path() + "/cwd");
    int status;
    {
        Captured captured(stdout_file, stderr_file);
        status = app::run_without_terminal(line);
    }
    fs::current_path(before);
    bbs::reset_bbs_state();
    frame::mono_mode = 0;

    if (status != 0 && status != 1 && status != 3) fail("an exit status the program does not document");
    if (status == 3 && line.mode != app::Mode::check) fail("status 3 from a mode other than --check");
    const bool to_file = line.output && *line.output != "-";
    const fs::path output = to_file ? fs::path(node.path()) / "cwd" / *line.output : fs::path(stdout_file);
    const std::string written = read_text(output.string());
    if (is_output_mode && !readable) {
        if (status != 1) fail("a mode without its main file did not fail");
        if (!to_file && !written.empty()) fail("a mode without its main file wrote to standard output");
    }
    if (line.mode == app::Mode::export_records && status == 0 && fs::is_regular_file(output)) {
        if (line.export_format == app::ExportFormat::json)
            check_json(written);
        else
            check_csv(written);
    }
    if (line.mode == app::Mode::report && status == 0 && fs::is_regular_file(output)) {
        const std::string report = line.output ? written : read_text(node.path() + "/KZR_USR.DAT");
        if (!report.starts_with(std::string(28, ' ') + "  Version - v")) fail("a report without its header");
    }
    for (const fs::path& directory : {fs::path(node.path()), fs::path(node.path()) / "cwd"}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(directory, error))
            if (entry.path().filename().string().starts_with(".KZR_USR") ||
                entry.path().filename().string().starts_with(".out.txt"))
                fail("a temporary file left beside the output");
    }
    for (const bbs::DataFile* file : bbs::data_files)
        if (file->table.count != 0) fail("a table left loaded");
    return 0;
}
