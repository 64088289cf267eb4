// Every committed corpus input through its fuzz target's function, so that
// each finding stays fixed in the normal and the sanitizer build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "data/file_io.h"
#include "fuzz/fuzz_targets.h"

namespace falbrix {
namespace {

TEST(FuzzCorpus, EveryInputKeepsItsTargetsPromises) {
    for (const fuzz::Target& target : fuzz::kTargets) {
        SCOPED_TRACE(target.name);
        const std::filesystem::path folder =
            std::filesystem::path(FALBRIX_CORPUS_DIR) / target.name;
        std::vector<std::filesystem::path> inputs;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file()) inputs.push_back(entry.path());
        std::sort(inputs.begin(), inputs.end());
        // A corpus that went missing would make this test pass on nothing.
        EXPECT_GE(inputs.size(), 5u);
        for (const auto& input : inputs) {
            SCOPED_TRACE(input.filename().string());
            FileBytes bytes;
            ASSERT_EQ(ReadWholeFile(input.string(), 1 << 24, bytes), FileReadError::kNone);
            EXPECT_EQ(target.run({bytes.data(), bytes.size()}), "");
        }
    }
}

}  // namespace
}  // namespace falbrix
