#pragma once
// The seed of every test's world: a test's random draws repeat from run to run.
#include <cstdint>

namespace testsupport {
inline constexpr std::uint64_t kFixedSeed = 0x5eed;
}
