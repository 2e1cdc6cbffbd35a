// mergeroad-server: the game server and time service for players on other machines.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <memory>

#include "backend/admin.h"
#include "backend/backup.h"
#include "backend/game_api.h"
#include "backend/http_server.h"
#include "backend/storage.h"
#include "backend/web_access.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

namespace {

bool isLoopback(const std::string& host) { return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0; }

// "HOST:PORT", the host possibly in brackets for IPv6.
bool splitListen(const std::string& text, std::string& host, int& port) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    try {
        std::size_t used = 0;
        port = std::stoi(text.substr(colon + 1), &used);
        return used == text.size() - colon - 1 && port > 0 && port < 65536;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    using engine::Log;
    CLI::App app{"Merge Road game server and time service"};
    std::string listen = "127.0.0.1:8080";
    std::string db = (engine::defaultDataFolder("mergeroad") / "mergeroad-server.db").string();
    std::string settingsFile, certFile, keyFile;
    bool behindProxy = false, printSettings = false;
    app.add_option("--listen", listen, "HOST:PORT to listen on")->capture_default_str();
    app.add_option("--db", db,
                   "SQLite database file, or postgresql://USER:PASSWORD@HOST:PORT/DATABASE to share one database "
                   "between several server processes")
        ->capture_default_str();
    app.add_option("--settings", settingsFile, "JSON settings file")->check(CLI::ExistingFile);
    app.add_option("--tls-cert", certFile, "TLS certificate (PEM)")->check(CLI::ExistingFile);
    app.add_option("--tls-key", keyFile, "TLS private key (PEM)")->check(CLI::ExistingFile);
    app.add_flag("--behind-tls-proxy", behindProxy,
                 "A TLS proxy stands in front: allow plain HTTP on a non-loopback address and read X-Forwarded-For");
    app.add_flag("--print-settings", printSettings, "Print the settings in effect as a settings file and exit");
    std::string webRoot;
    app.add_option("--web-root", webRoot, "Serve the web build in this folder (scripts/web's build/web) at /")
        ->check(CLI::ExistingDirectory);
    std::string backupDb, backupTo;
    auto* backup = app.add_subcommand("backup", "Copy a live SQLite database consistently while the server runs");
    backup->add_option("--db", backupDb, "The server's SQLite database file")->required();
    backup->add_option("--to", backupTo, "The copy to make (replaced when it exists)")->required();
    std::string adminDb, adminAccount;
    auto* admin = app.add_subcommand(
        "admin",
        "Look up an account, print its DEder book, end its sessions, freeze or unfreeze it (every action is logged)");
    admin->add_option("--db", adminDb, "The server's database, as for the server")->required();
    admin->require_subcommand(1);
    auto* show = admin->add_subcommand("show", "Print the account");
    auto* endSessions = admin->add_subcommand("end-sessions", "End every session of the account");
    auto* ledger = admin->add_subcommand(
        "ledger", "Print the account's DEder book: every credit and debit with its reason and time, and their sums");
    auto* freeze = admin->add_subcommand("freeze", "Freeze the account: it can neither send nor receive DEder");
    auto* unfreeze = admin->add_subcommand(
        "unfreeze", "Let a frozen account send and receive DEder again; referral bonuses held meanwhile are paid");
    for (auto* action : {show, endSessions, ledger, freeze, unfreeze})
        action->add_option("ACCOUNT", adminAccount, "An e-mail, a wallet address (0x…) or an account ID")->required();
    CLI11_PARSE(app, argc, argv);

    if (*admin) {
        std::unique_ptr<backend::Storage> opened;
        try {
            opened = backend::openStorage(adminDb, 2);
        } catch (const std::exception& e) {
            Log::error("Server: the database " + backend::redactedAddress(adminDb) + " cannot be used: " + e.what());
            return 1;
        }
        auto account = backend::findAccount(*opened, adminAccount);
        if (!account) {
            Log::error("Server: admin: no account " + adminAccount);
            return 1;
        }
        const std::string who = "account " + std::to_string(account->id);
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        if (*show) {
            Log::info("Server: admin: shown " + who);
            std::printf("%s\n", backend::describeAccount(*account).c_str());
        } else if (*ledger) {
            auto book = opened->book(account->id, now, backend::BackendSettings().ledgerRules());
            if (!book) {
                Log::error("Server: admin: no account " + adminAccount);
                return 1;
            }
            Log::info("Server: admin: ledger printed of " + who);
            std::printf("%s\n", backend::describeLedger(*book, opened->journal(account->id)).c_str());
        } else if (*freeze || *unfreeze) {
            opened->setFrozen(account->id, static_cast<bool>(*freeze), now);
            Log::info(std::string("Server: admin: ") + (*freeze ? "froze " : "unfroze ") + who);
        } else {
            opened->endOtherSessions(account->id, {});
            Log::info("Server: admin: ended every session of " + who);
        }
        return 0;
    }

    if (*backup) {
        if (backend::isPostgresAddress(backupDb)) {
            Log::error("Server: back up a PostgreSQL database with pg_dump (see the README)");
            return 2;
        }
        if (auto problem = backend::backupSqlite(backupDb, backupTo); !problem.empty()) {
            Log::error("Server: backup failed: " + problem);
            return 1;
        }
        Log::info("Server: " + backupDb + " copied to " + backupTo);
        return 0;
    }

    std::string host;
    int port = 0;
    if (!splitListen(listen, host, port)) {
        Log::error("Server: --listen wants HOST:PORT, got \"" + listen + "\"");
        return 2;
    }
    if (certFile.empty() != keyFile.empty()) {
        Log::error("Server: --tls-cert and --tls-key go together");
        return 2;
    }
    const bool tls = !certFile.empty();
    // Passwords and tokens travel in these requests: in clear only on this machine or behind a proxy.
    if (!isLoopback(host) && !tls && !behindProxy) {
        Log::error("Server: listening on " + host + " needs --tls-cert/--tls-key or --behind-tls-proxy");
        return 2;
    }

    backend::BackendSettings settings;
    if (!settingsFile.empty()) {
        std::string error;
        auto loaded = backend::BackendSettings::fromFile(settingsFile, error);
        if (!loaded) {
            Log::error("Server: " + error);
            return 2;
        }
        settings = *loaded;
    }
    if (behindProxy) settings.trustForwardedFor = true;
    if (auto problem = settings.problem(); !problem.empty()) {
        Log::error("Server: " + problem);
        return 2;
    }
    if (printSettings) {
        std::printf("%s\n", engine::json::write(settings).c_str());
        return 0;
    }

    // Signals wait for the main thread, not whichever worker they hit.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::unique_ptr<backend::Storage> storage;
    try {
        storage =
            backend::openStorage(db, settings.workerThreads + settings.passwordHashThreads(), settings.walLimitBytes);
    } catch (const std::exception& e) {
        Log::error("Server: the database " + backend::redactedAddress(db) + " cannot be used: " + e.what());
        return 1;
    }
    Log::info("Server: database " + backend::redactedAddress(db));
    if (!settings.mailEnabled())
        Log::info("Server: no smtpURL in the settings: password resets and address confirmations cannot be mailed");
    backend::GameApi api(*storage, settings);
    backend::HttpServer http(settings.httpLimits(),
                             backend::withWebAccess([&api](const backend::HttpRequest& r) { return api.handle(r); },
                                                    {settings.pageOrigins, webRoot}),
                             [&api](const backend::HttpRequest& r) { return api.longQueue(r); });
    api.watchHashQueue([&http] { return http.longWaiting(); });
    if (tls) {
        std::string error;
        if (!http.useTls(certFile, keyFile, error)) {
            Log::error("Server: the TLS certificate or key cannot be used: " + error);
            return 1;
        }
    }
    if (const auto bound = http.bind(host, port); !bound.ok()) {
        Log::error("Server: cannot listen on " + listen + ": " + bound.error);
        return 1;
    }
    http.start();
    Log::info("Server: serving on " + listen + (tls ? " with TLS" : ""));
    int signal = 0;
    sigwait(&stopSignals, &signal);
    Log::info("Server: stopping");
    api.stopHashing();
    // Requests already read get a few seconds to be answered; idle and slow connections just close.
    http.shutdown(std::chrono::seconds(5));
    Log::info("Server: stopped");
    return 0;
}
