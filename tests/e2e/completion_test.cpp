// The bash completion: every option the help names and no other, the
// words --export and --format take, also after "=".

#include "e2e/tmux_driver.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kzr::testing {
namespace {

// What the completion offers for the words, the last being completed.
std::set<std::string> completions(const std::vector<std::string>& words) {
    // Each word is quoted by itself, so an empty last word still becomes an array element and is
    // the one being completed.
    std::string list;
    for (const std::string& w : words) {
        list += ' ';
        list += TmuxSession::quote(w);
    }
    // Calls the completion function directly, with the two variables bash would set. The index is
    // that of the last word: three words give COMP_CWORD 2.
    const std::string script =
        "source " + TmuxSession::quote(KZR_COMPLETION) + " && COMP_WORDS=(" + list +
        ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _kzr && printf '%s\\n' \"${COMPREPLY[@]}\"";
    const ProcessResult result = run_process({"bash", "-c", script});
    EXPECT_EQ(result.status, 0) << result.err;
    std::set<std::string> offered;
    std::istringstream lines(result.out);
    // With nothing on offer, printf still prints one blank line; dropping blank lines makes that
    // an empty set.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) offered.insert(line);
    return offered;
}

TEST(Completion, OffersEveryOptionTheHelpNames) {
    const ProcessResult help = run_process({KZR_BINARY, "--help"});
    std::set<std::string> named;
    // The dash must follow the start, a blank, a comma or a bracket, so "file-areas" and "./-name"
    // yield no option. The second group leaves that leading character out.
    const std::regex option("(^|[ ,\\[])(--?[a-zA-Z][a-z-]*)");
    for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option); it != std::sregex_iterator(); ++it)
        named.insert((*it)[2]);
    // Stops here if the pattern found nothing, since two empty sets would compare equal below.
    ASSERT_TRUE(named.contains("--export"));
    EXPECT_EQ(completions({"kzr", "-"}), named);
}

TEST(Completion, OffersTheWordsOfExportAndFormat) {
    const std::set<std::string> kinds = {"users", "conferences", "file-areas"};
    EXPECT_EQ(completions({"kzr", "--export", ""}), kinds);
    // Bash splits words at "=", so "--export=fi" reaches the function as "--export", "=", "fi";
    // right after the sign, "=" itself is the last word.
    EXPECT_EQ(completions({"kzr", "--export", "="}), kinds);
    EXPECT_EQ(completions({"kzr", "--export", "=", "fi"}), std::set<std::string>{"file-areas"});
    // The expected set is in parentheses because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_EQ(completions({"kzr", "--export", "users", "NODE", "--format", ""}),
              (std::set<std::string>{"json", "csv"}));
}

// After the node directory the one word left is /m, and only for the
// screens, options still anywhere until "--"; before it, directories.
TEST(Completion, OffersMonoAfterTheNodeDirectory) {
    const std::set<std::string> mono = {"/m"};
    EXPECT_EQ(completions({"kzr", "NODE", "/"}), mono);
    EXPECT_EQ(completions({"kzr", "NODE", ""}), mono);
    EXPECT_EQ(completions({"kzr", "-m", "NODE", ""}), mono);
    // "csv" belongs to --format and must not count as the node directory.
    EXPECT_EQ(completions({"kzr", "--format", "csv", "NODE", ""}), mono);
    EXPECT_EQ(completions({"kzr", "NODE", "/x"}), std::set<std::string>{});
    EXPECT_EQ(completions({"kzr", "NODE", "--ch"}), std::set<std::string>{"--check"}) << "options anywhere";
    EXPECT_EQ(completions({"kzr", "NODE", "--export", "u"}), std::set<std::string>{"users"});
    // A mode given after the directory rules out /m just as one before it does.
    EXPECT_EQ(completions({"kzr", "NODE", "--check", ""}), std::set<std::string>{});
    EXPECT_EQ(completions({"kzr", "NODE", "-m", ""}), mono);
    EXPECT_EQ(completions({"kzr", "NODE", "--", "/"}), mono);
    EXPECT_EQ(completions({"kzr", "--", "-"}), std::set<std::string>{}) << "no option after --";
    EXPECT_EQ(completions({"kzr", "NODE", "/m", ""}), std::set<std::string>{});
    EXPECT_EQ(completions({"kzr", "--check", "NODE", ""}), std::set<std::string>{});
    EXPECT_EQ(completions({"kzr", "--export", "users", "NODE", ""}), std::set<std::string>{});
    // Only membership is checked, as the other directories under the root differ between machines.
    const std::set<std::string> first = completions({"kzr", "/"});
    EXPECT_FALSE(first.contains("/m"));
    EXPECT_TRUE(first.contains("/tmp")) << "directories for the node directory";
}

}  // namespace
}  // namespace kzr::testing
