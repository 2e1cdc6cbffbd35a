#pragma once
// Whole-file text reads and writes in the data folder. Writes replace the
// file atomically: a crash mid-write leaves the old file, never a torn one.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// $XDG_DATA_HOME/mergeroad, or ~/.local/share/mergeroad when it is unset.
std::filesystem::path defaultDataFolder();

// The file's bytes, or nothing when it does not exist or cannot be read.
std::optional<std::string> readTextFile(const std::filesystem::path& path);

// Writes a temporary file beside `path`, flushes it to disk and renames it over
// `path`. `ownerOnly` creates it with mode 0600. Returns false (and logs) on failure.
bool writeFileAtomic(const std::filesystem::path& path, std::string_view text, bool ownerOnly = false);

// Renames a file that could not be read to "<name>.corrupt-<n>" so it is kept
// for inspection and not silently overwritten. Returns the new path.
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& path);

}  // namespace engine
