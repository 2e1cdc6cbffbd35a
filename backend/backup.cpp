#include "backend/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <memory>

namespace backend {
namespace {

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, Closer>;

Db open(const std::filesystem::path& file, int flags, std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = "cannot open " + file.string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    return Db(db);
}

}  // namespace

std::string backupSqlite(const std::filesystem::path& database, const std::filesystem::path& to) {
    if (!std::filesystem::exists(database)) return database.string() + " does not exist";
    std::string error;
    // Read-write, as a reader of a WAL database must be able to use its shared-memory file.
    Db source = open(database, SQLITE_OPEN_READWRITE, error);
    if (!source) return error;
    const auto part = std::filesystem::path(to.string() + ".part");
    std::filesystem::remove(part);
    // The copy holds what the database holds: only this user may read it.
    if (int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0)
        ::close(fd);
    else
        return "cannot make " + part.string();
    {
        Db copy = open(part, SQLITE_OPEN_READWRITE, error);
        if (!copy) return error;
        sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
        if (!backup) return std::string("cannot start the backup: ") + sqlite3_errmsg(copy.get());
        // All pages in one step: one read transaction, so one consistent moment. In WAL mode
        // it blocks no writer.
        const int rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) {
            std::filesystem::remove(part);
            return std::string("the backup failed: ") + sqlite3_errstr(rc);
        }
        sqlite3_stmt* check = nullptr;
        std::string verdict;
        if (sqlite3_prepare_v2(copy.get(), "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW)
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        sqlite3_finalize(check);
        if (verdict != "ok") {
            std::filesystem::remove(part);
            return "the copy failed its integrity check: " + verdict;
        }
    }
    std::error_code ec;
    std::filesystem::rename(part, to, ec);
    if (ec) return "cannot move the copy to " + to.string() + ": " + ec.message();
    return {};
}

}  // namespace backend
