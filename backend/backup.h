#pragma once
// A consistent copy of a live SQLite database, taken while the server runs.
#include <filesystem>
#include <string>

namespace backend {

// Copies `database` to `to` with SQLite's online backup in one read transaction, so the
// copy holds exactly the commits made before it began and the server's writes go on
// meanwhile. The copy is made beside `to` and renamed onto it once checked (mode 0600).
// Empty when done, else why not.
std::string backupSqlite(const std::filesystem::path& database, const std::filesystem::path& to);

}  // namespace backend
