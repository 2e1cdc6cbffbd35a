// The saved game's reader: any text either reads or is refused, and what reads
// writes back to a text that reads to the same record.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "records/player_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    PlayerData first;
    if (!PlayerData::fromJson(text, first)) return 0;
    const std::string written = first.toJson();
    PlayerData second;
    if (!PlayerData::fromJson(written, second) || !(second == first) || second.toJson() != written) std::abort();
    return 0;
}
