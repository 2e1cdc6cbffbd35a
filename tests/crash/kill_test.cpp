// Crash safety: the game's save loop and the server's save path run in child
// processes that are killed with SIGKILL at random moments. Every file and
// database must open afterwards, hold a whole record, and keep every save the
// child had been told was done. MERGEROAD_KILL_ROUNDS sets the rounds (100).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "backend/sqlite_storage.h"
#include "core/game_session.h"
#include "core/my_constant.h"
#include "core/save_data.h"
#include "engine/core/files.h"
#include "records/player_data.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_device.h"

namespace {

int rounds() {
    const char* text = std::getenv("MERGEROAD_KILL_ROUNDS");
    return text && std::atoi(text) > 0 ? std::atoi(text) : 100;
}

// Runs `work` in a child that reports each finished save's number on a pipe,
// kills it `delay` after its first report, and returns the last number it
// reported (-1 when it reported none within ten seconds).
std::int64_t killDuring(const std::function<void(const std::function<void(std::int64_t)>&)>& work,
                        std::chrono::microseconds delay) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        work([&](std::int64_t n) {
            if (::write(fds[1], &n, sizeof n) != sizeof n) ::_exit(3);
        });
        ::_exit(0);
    }
    ::close(fds[1]);
    std::int64_t last = -1, n = 0;
    pollfd first{fds[0], POLLIN, 0};
    if (::poll(&first, 1, 10000) == 1 && ::read(fds[0], &n, sizeof n) == sizeof n) last = n;
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    while (::read(fds[0], &n, sizeof n) == sizeof n) last = n;
    ::close(fds[0]);
    return last;
}

PlayerData gameWithGold(std::int64_t gold) {
    PlayerData game;
    game.totalGold = gold;
    game.listCarInSlotID = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    return game;
}

using SaveLoop = std::function<void(std::int64_t first, const std::function<void(std::int64_t)>& done)>;

// Kills `saveFrom` once a round and checks that `readBack` finds the newest save whole,
// its gold at least the number of the last one acknowledged.
void killRounds(unsigned seed, int maxDelayMicros, const SaveLoop& saveFrom,
                const std::function<std::optional<std::string>()>& readBack) {
    std::mt19937 rng(seed);
    std::int64_t next = 1;
    for (int round = 0; round < rounds(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::int64_t first = next;
        const auto acknowledged = killDuring([&](const auto& done) { saveFrom(first, done); },
                                             std::chrono::microseconds(rng() % maxDelayMicros));
        ASSERT_GT(acknowledged, 0) << "the child saved nothing";
        auto text = readBack();
        ASSERT_TRUE(text) << "the saves are gone";
        PlayerData read;
        ASSERT_TRUE(PlayerData::fromJson(*text, read)) << "a torn save: " << *text;
        EXPECT_EQ(read.listCarInSlotID, gameWithGold(0).listCarInSlotID) << "a save that is not whole";
        EXPECT_GE(read.totalGold, acknowledged) << "an acknowledged save was lost";
        next = std::max(read.totalGold, acknowledged) + 1;
    }
    std::printf("%d kills, %lld saves done\n", rounds(), static_cast<long long>(next - 1));
}

TEST(KillTest, TheGamesSaveFileSurvivesAKillAtAnyMoment) {
    testsupport::TestDevice device;
    GameSession session;
    MyConstant::bind(device.platform);
    killRounds(
        17, 20000,
        [&](std::int64_t first, const auto& done) {
            // The game's own save path with its background writer, as the running game uses it.
            engine::FileWriter writer(engine::FileWriter::Mode::Background);
            device.platform.fileWriter = &writer;
            for (std::int64_t n = first;; ++n) {
                SaveData::SaveIntoJson(std::make_shared<PlayerData>(gameWithGold(n)));
                SaveData::flush();
                done(n);
            }
        },
        [] { return engine::readTextFile(SaveData::filePath()); });
}

TEST(KillTest, TheServersDatabaseSurvivesAKillDuringSaves) {
    testsupport::TempFolder folder;
    const auto file = folder / "kill.db";
    std::int64_t account = 0;
    {
        backend::SqliteStorage storage(file, 1);
        backend::NewAccount a{"k@example.com", "k", "hash", false, true, "CODE0001", "0xkill", {}};
        ASSERT_EQ(storage.createAccount(a, 1, account), backend::CreateResult::Created);
    }
    killRounds(
        18, 60000,
        [&](std::int64_t first, const auto& done) {
            backend::SqliteStorage storage(file, 2);
            for (std::int64_t n = first;; ++n) {
                storage.storeSave(account, {gameWithGold(n).toJson(), "Add Gold", 100}, n, 20);
                done(n);
            }
        },
        [&]() -> std::optional<std::string> {
            sqlite3* db = nullptr;
            EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            sqlite3_stmt* q = nullptr;
            sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &q, nullptr);
            EXPECT_EQ(sqlite3_step(q), SQLITE_ROW);
            EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), "ok");
            sqlite3_finalize(q);
            sqlite3_close(db);
            auto latest = backend::SqliteStorage(file, 1).latestSave(account);
            if (!latest) return std::nullopt;
            return latest->data;
        });
}

}  // namespace
