#include <regex>
#include <stdexcept>

#include "backend/postgres_storage.h"
#include "backend/sqlite_storage.h"
#include "backend/storage.h"

namespace backend {

bool isPostgresAddress(const std::string& database) {
    // Anything that starts like an address is one: a mistyped address must fail, not become a file.
    return database.rfind("postgresql:", 0) == 0 || database.rfind("postgres:", 0) == 0;
}

std::string redactedAddress(const std::string& database) {
    // scheme://user:PASSWORD@host… and …?password=PASSWORD…
    static const std::regex inUser(R"(^([a-z]+://[^:/@?]*:)[^@/?]*@)");
    static const std::regex inQuery(R"(([?&]password=)[^&]*)");
    return std::regex_replace(std::regex_replace(database, inUser, "$1***@"), inQuery, "$1***");
}

std::unique_ptr<Storage> openStorage(const std::string& database, int connections, std::int64_t walLimitBytes) {
    if (isPostgresAddress(database)) return std::make_unique<PostgresStorage>(database, connections);
    const std::filesystem::path file(database);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    return std::make_unique<SqliteStorage>(file, connections, walLimitBytes);
}

}  // namespace backend
