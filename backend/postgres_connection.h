#pragma once
// The PostgreSQL storage's connections, shared by its pool, its schema and its
// queries: a connection with its prepared statements, the rows of one
// statement, a failed statement with PostgreSQL's error code, and a lease of a
// connection from the pool.
#include <libpq-fe.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "backend/postgres_storage.h"

namespace backend {
namespace pg {

// The first half of the advisory locks that mark live storage objects (the second is the instance).
inline constexpr int kInstanceLocks = 0x4d52'5052;

// A failed statement, with PostgreSQL's error code.
class PgError : public std::runtime_error {
public:
    PgError(const std::string& what, std::string sqlState, std::string constraintName)
        : std::runtime_error(what), state(std::move(sqlState)), constraint(std::move(constraintName)) {}
    std::string state;
    std::string constraint;
    bool retryable() const { return state == "40P01" || state == "40001"; }  // deadlock, serialisation
    bool uniqueViolation() const { return state == "23505"; }
};

// The password an address carries, to keep it out of error texts.
inline std::string passwordOf(const std::string& address) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(address.c_str(), &error);
    if (error) PQfreemem(error);
    std::string password;
    for (auto* o = options; o && o->keyword; ++o)
        if (std::string_view(o->keyword) == "password" && o->val) password = o->val;
    if (options) PQconninfoFree(options);
    return password;
}

inline std::string scrubbed(std::string text, const std::string& password) {
    if (password.empty()) return text;
    for (auto at = text.find(password); at != std::string::npos; at = text.find(password, at))
        text.replace(at, password.size(), "***");
    return text;
}

// libpq's messages span lines; the log wants one.
inline std::string oneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n' || c == '\t') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// One parameter as PostgreSQL receives it: text, or bytes for BYTEA.
struct Param {
    std::string value;
    bool binary = false;
};
struct Bytes {
    const std::string& bytes;
};
inline Param param(std::int64_t v) { return {std::to_string(v)}; }
inline Param param(int v) { return {std::to_string(v)}; }
inline Param param(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return {text};
}
inline Param param(const std::string& v) {
    // Text parameters end at a NUL: refuse rather than store a cut text.
    if (v.find('\0') != std::string::npos) throw std::runtime_error("a text with a NUL character cannot be stored");
    return {v};
}
inline Param param(Bytes v) { return {v.bytes, true}; }

// The rows of one statement.
class Rows {
public:
    explicit Rows(PGresult* r) : r_(r) {}
    ~Rows() { PQclear(r_); }
    Rows(Rows&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    int size() const { return PQntuples(r_); }
    bool empty() const { return size() == 0; }
    std::string text(int row, int col) const {
        return std::string(PQgetvalue(r_, row, col), static_cast<std::size_t>(PQgetlength(r_, row, col)));
    }
    std::int64_t i64(int row, int col) const { return std::strtoll(PQgetvalue(r_, row, col), nullptr, 10); }
    double real(int row, int col) const { return std::strtod(PQgetvalue(r_, row, col), nullptr); }
    std::string bytes(int row, int col) const {
        std::size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r_, row, col)), &n);
        if (!raw) throw std::runtime_error("out of memory");
        std::string out(reinterpret_cast<const char*>(raw), n);
        PQfreemem(raw);
        return out;
    }
    // Rows that an UPDATE or DELETE touched.
    std::int64_t changed() const { return std::strtoll(PQcmdTuples(r_), nullptr, 10); }

private:
    PGresult* r_;
};

}  // namespace pg

class PostgresStorage::Connection {
public:
    Connection(const std::string& address, const std::string& password) {
        // The address's own connect_timeout, when it names one, comes later and wins.
        const char* keys[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
        const char* values[] = {"10", "mergeroad-server", address.c_str(), nullptr};
        conn_ = PQconnectdbParams(keys, values, 1);
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            std::string message = conn_ ? pg::oneLine(PQerrorMessage(conn_)) : "out of memory";
            PQfinish(conn_);
            throw std::runtime_error("cannot connect to PostgreSQL: " + pg::scrubbed(message, password));
        }
        // Notices (an existing table, a dropped one) are not the server's log's business.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    }
    ~Connection() { PQfinish(conn_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool broken() const { return PQstatus(conn_) != CONNECTION_OK; }
    // Reads what the server sent unasked (a notice that it ends the connection), without waiting.
    bool stillOpen() { return PQconsumeInput(conn_) == 1 && !broken(); }
    // After a lost connection: connect again; statements prepared before are gone with it.
    void reset() {
        PQreset(conn_);
        prepared_.clear();
    }

    // Only for fixed texts of this file (transactions and the schema), never for values.
    pg::Rows exec(const char* sql) { return check(PQexec(conn_, sql)); }

    template <class... Args>
    pg::Rows run(const char* sql, const Args&... args) {
        const pg::Param params[] = {pg::param(args)..., pg::Param{}};
        constexpr int n = sizeof...(Args);
        const char* values[n + 1];
        int lengths[n + 1];
        int formats[n + 1];
        for (int i = 0; i < n; ++i) {
            values[i] = params[i].value.c_str();
            lengths[i] = static_cast<int>(params[i].value.size());
            formats[i] = params[i].binary ? 1 : 0;
        }
        return check(PQexecPrepared(conn_, statement(sql, n).c_str(), n, values, lengths, formats, 0));
    }

private:
    const std::string& statement(const char* sql, int params) {
        auto it = prepared_.find(sql);
        if (it != prepared_.end()) return it->second;
        std::string name = "s" + std::to_string(prepared_.size());
        check(PQprepare(conn_, name.c_str(), sql, params, nullptr));
        return prepared_.emplace(sql, std::move(name)).first->second;
    }

    pg::Rows check(PGresult* r) {
        auto status = PQresultStatus(r);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return pg::Rows(r);
        auto field = [&](int code) {
            const char* v = r ? PQresultErrorField(r, code) : nullptr;
            return std::string(v ? v : "");
        };
        // The primary message only: the detail quotes the row's values (an e-mail, a token's hash).
        std::string primary = field(PG_DIAG_MESSAGE_PRIMARY);
        if (primary.empty()) primary = pg::oneLine(PQerrorMessage(conn_));
        pg::PgError error("PostgreSQL: " + primary + " (" + field(PG_DIAG_SQLSTATE) + ")", field(PG_DIAG_SQLSTATE),
                          field(PG_DIAG_CONSTRAINT_NAME));
        PQclear(r);
        throw error;
    }

    PGconn* conn_ = nullptr;
    std::unordered_map<const char*, std::string> prepared_;  // keyed by the address of a literal
};

class PostgresStorage::Lease {
public:
    Lease(PostgresStorage& owner, std::unique_ptr<Connection> c) : owner_(owner), c_(std::move(c)) {}
    ~Lease() {
        std::lock_guard lock(owner_.mutex_);
        owner_.idle_.push_back(std::move(c_));
        owner_.available_.notify_one();
    }
    Connection& operator*() { return *c_; }
    Connection* operator->() { return c_.get(); }

private:
    PostgresStorage& owner_;
    std::unique_ptr<Connection> c_;
};

}  // namespace backend
