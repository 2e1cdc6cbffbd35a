#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace {

TEST(LogCut, LongTextsAreCutAtACharacterBoundaryAndMarked) {
    EXPECT_EQ(engine::Log::cut("short", 300), "short");
    EXPECT_EQ(engine::Log::cut(std::string(300, 'a'), 300), std::string(300, 'a'));
    const std::string big(5'000'000, 'b');
    const std::string cut = engine::Log::cut(big, 300);
    EXPECT_EQ(cut, std::string(300, 'b') + "... (cut; 5000000 bytes in all)");
    // "é" is two bytes: a cut between them would leave half a character.
    EXPECT_EQ(engine::Log::cut("ab\xC3\xA9z", 3), "ab... (cut; 5 bytes in all)");
}

}  // namespace
