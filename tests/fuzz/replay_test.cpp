// The fuzz targets' seed corpus through the targets themselves, so that
// every seed (and every input a fuzzer once broke the program with, kept
// there after the fix) runs in the ordinary test build and under ASan.
// A broken expectation in a target aborts the test with its reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

extern "C" int kzr_fuzz_loaders(const std::uint8_t* data, std::size_t size);
extern "C" int kzr_fuzz_program(const std::uint8_t* data, std::size_t size);
extern "C" int kzr_fuzz_keys(const std::uint8_t* data, std::size_t size);
extern "C" int kzr_fuzz_script(const std::uint8_t* data, std::size_t size);
#ifndef _WIN32
extern "C" int kzr_fuzz_writer(const std::uint8_t* data, std::size_t size);
#endif

namespace {

struct FuzzTarget {
    const char* name;
    int (*one_input)(const std::uint8_t*, std::size_t);
};

std::ostream& operator<<(std::ostream& out, const FuzzTarget& target) { return out << target.name; }

std::vector<std::filesystem::path> seeds_of(const std::string& target) {
    std::vector<std::filesystem::path> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KZR_FUZZ_CORPUS) / target))
        if (entry.is_regular_file()) seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    return seeds;
}

std::vector<std::uint8_t> contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CorpusReplay : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(CorpusReplay, EverySeedRunsClean) {
    const FuzzTarget target = GetParam();
    const std::vector<std::filesystem::path> seeds = seeds_of(target.name);
    ASSERT_FALSE(seeds.empty()) << "no seeds for " << target.name;
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.filename().string());
        const std::vector<std::uint8_t> bytes = contents(seed);
        EXPECT_EQ(target.one_input(bytes.data(), bytes.size()), 0);
    }
    // The empty input, which every fuzzer tries first.
    EXPECT_EQ(target.one_input(nullptr, 0), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusReplay,
                         ::testing::Values(FuzzTarget{"loaders", kzr_fuzz_loaders},
                                           FuzzTarget{"program", kzr_fuzz_program},
                                           FuzzTarget{"keys", kzr_fuzz_keys},
                                           FuzzTarget{"script", kzr_fuzz_script}),
                         [](const ::testing::TestParamInfo<FuzzTarget>& param_info) {
                             return std::string(param_info.param.name);
                         });
// clang-format on

#ifndef _WIN32
// The terminal backend's writer, which the Windows build has not.
INSTANTIATE_TEST_SUITE_P(FuzzTerminal, CorpusReplay, ::testing::Values(FuzzTarget{"writer", kzr_fuzz_writer}),
                         [](const ::testing::TestParamInfo<FuzzTarget>& param_info) {
                             return std::string(param_info.param.name);
                         });
#endif

}  // namespace
