// A run recorded by the game's own executable (--record) and played back
// headless (--replay) ends with the same saved record and the same screen,
// holds none of the player's secrets, and says where a replay leaves it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/recorded_run.h"
#include "engine/core/files.h"
#include "engine/core/protected_storage.h"
#include "tests/support/command_run.h"
#include "tests/support/temp_folder.h"

namespace {

using GameRun = testsupport::CommandRun;

// Runs the game's executable and hands back its exit status and output. MERGEROAD_GAME_BIN has to
// be a string literal, since it is joined to its neighbours at compile time. The exec lets the
// game take the shell's place.
testsupport::CommandRun execute(const std::string& arguments) {
    return testsupport::runCommand("exec '" MERGEROAD_GAME_BIN "' " + arguments);
}

// A file that can't be read gives an empty string, not a failure, so a check that something is
// absent from it needs another check that the file holds text.
std::string text(const std::filesystem::path& file) { return engine::readTextFile(file).value_or(""); }

// A guest on the embedded server: purchases, a car driving, an advert spin
// (its callbacks come from the advert worker) and a merge.
constexpr const char* kPlay =
    "press btnPlayAsGuest; wait 3; press ButtonPurchaseCar; wait 0.5; drag CarInSlotPrefab1 StartPoint; wait 1; "
    "press ButtonPurchaseCar; wait 0.5; press ButtonPurchaseCar; wait 0.5; "
    "press btnSpin; wait 1; press btnSpinAds; wait 12; key escape; wait 1; "
    "drag CarInSlotPrefab1 CarInSlotPrefab2; wait 2";

// Each test gets its own fixture, hence fresh folders. Inside one test the folders persist, so
// calling record() twice acts as two starts on one device.
class RecordedRunTest : public ::testing::Test {
protected:
    // The replay gets a data folder apart from the recorded run's, so what it ends with can't
    // simply be the recorded run's own files.
    testsupport::TempFolder recorded, replayed, files;
    // The path is the same for each record() in a test, so replay one recording before making the
    // next.
    std::filesystem::path recording() const { return files.path() / "run.jsonl"; }

    // The script sits in single quotes, which keep its semicolons and spaces from the shell; it
    // must hold no single quote itself.
    GameRun record(const std::string& script) {
        return execute("--headless --data-dir '" + recorded.path().string() + "' --record '" + recording().string() +
                       "' --do '" + script + "' --screenshot '" + (files.path() / "recorded.png").string() + "'");
    }
    // No --do is passed here: the inputs come from the recording.
    GameRun replay(const std::filesystem::path& file) {
        return execute("--replay '" + file.string() + "' --data-dir '" + replayed.path().string() + "' --screenshot '" +
                       (files.path() / "replayed.png").string() + "'");
    }
};

TEST_F(RecordedRunTest, AReplayEndsWithTheRecordedRunsSaveAndScreen) {
    const GameRun first = record(kPlay);
    ASSERT_EQ(first.status, 0) << first.output;
    const std::string save = text(recorded.path() / "PlayerData.json");
    // Shows that a real save was read, as the next check would also pass on empty text.
    ASSERT_NE(save.find("\"purchasedCarCount\":"), std::string::npos);
    EXPECT_EQ(save.find("\"listCarOnRoadSlotNumber\":[]"), std::string::npos) << "a car drives: " << save;

    const GameRun again = replay(recording());
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(text(replayed.path() / "PlayerData.json"), save);
    EXPECT_EQ(text(files.path() / "replayed.png"), text(files.path() / "recorded.png")) << "the screens differ";

    // A second start on the same device logs in with what it remembers; its replay starts from those files.
    std::filesystem::remove_all(replayed.path());
    // The recorded folder is deliberately not cleared, so this run finds the files the first one
    // left.
    const GameRun second = record("wait 3; press ButtonPurchaseCar; wait 1");
    ASSERT_EQ(second.status, 0) << second.output;
    const GameRun secondAgain = replay(recording());
    ASSERT_EQ(secondAgain.status, 0) << secondAgain.output;
    EXPECT_EQ(text(replayed.path() / "PlayerData.json"), text(recorded.path() / "PlayerData.json"));
}

TEST_F(RecordedRunTest, ARecordingHoldsNeitherTokenNorPassword) {
    // The e-mail form: a typed password, then a guest whose password and token the server hands over.
    const GameRun run = record(
        "press inputEmail; type nobody@example.org; press inputPassword; type Hunter2-Secret; key enter; wait 2; "
        "press btnPlayAsGuest; wait 3; wait 1");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string written = text(recording());
    EXPECT_EQ(written.find("Hunter2-Secret"), std::string::npos);
    // The mask keeps the length: the 14 characters of Hunter2-Secret become 14 asterisks.
    EXPECT_NE(written.find("\"text\":\"**************\""), std::string::npos) << "typed, masked";
    EXPECT_NE(written.find("nobody@example.org"), std::string::npos) << "an e-mail field is no secret";
    engine::ProtectedStorage stored(recorded.path());
    for (const char* key : {"token", "guest_password", "password"}) {
        const std::string secret = stored.get(key);
        // An empty secret would be "found" at position 0 of any text, and a very short one could
        // turn up by chance, so the search below needs a value of some length.
        ASSERT_GE(secret.size(), 8u) << key;
        EXPECT_EQ(written.find(secret), std::string::npos) << key << " is in the recording";
    }
    EXPECT_NE(written.find("\"credentials\":"), std::string::npos);
}

TEST_F(RecordedRunTest, AReplayThatSendsAnotherRequestSaysWhereItLeftTheRecording) {
    ASSERT_EQ(record("press btnPlayAsGuest; wait 2").status, 0);
    std::string written = text(recording());
    const auto at = written.find("GET /api/guestregister");
    ASSERT_NE(at, std::string::npos);
    // Both strings are 22 characters long, so only the path changes and the rest of the recording
    // stays as it was.
    written.replace(at, 22, "GET /api/somewhereelse");
    const auto changed = files.path() / "changed.jsonl";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // replay opens it.
    std::ofstream(changed) << written;
    const GameRun run = replay(changed);
    // The edited entry counts as the recorded request, while the game still asks for a guest, so
    // the two part at request 1 and the replay exits with status 5.
    EXPECT_EQ(run.status, 5) << run.output;
    EXPECT_NE(run.output.find("Replay: request 1 was GET /api/somewhereelse, now GET /api/guestregister"),
              std::string::npos)
        << run.output;
}

TEST(RecordedRunFile, WhatIsNotARecordingIsRefusedWithItsLine) {
    // Each error is matched as a part of the message, beginning with the line number: 0 for an
    // empty file, 1 for the header, 2 for the first frame. Where only the number is given, the
    // wording is left open.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", ":0: the recording is empty"},
        {"not json\n", ":1: not a JSON object"},
        {"{\"mergeroadRecording\":2,\"seed\":1,\"clock\":[0,0]}\n", ":1: not a recording of this game"},
        {"{\"mergeroadRecording\":1,\"clock\":[0,0]}\n", ":1: "},
        {"{\"mergeroadRecording\":1,\"seed\":1,\"clock\":[0,0]}\n{\"frame\":1,\"seconds\":0}\n", ":2: "},
        {"{\"mergeroadRecording\":1,\"seed\":1,\"clock\":[0,0]}\n"
         "{\"frame\":1,\"seconds\":0,\"clock\":[0,0],\"input\":[{\"jump\":1}]}\n",
         ":2: an input event of no known kind"},
        {"{\"mergeroadRecording\":1,\"seed\":1,\"clock\":[0,0]}\n"
         "{\"frame\":1,\"seconds\":0,\"clock\":[0,0],\"input\":[{\"key\":99}]}\n",
         ":2: an input event of no known kind"},
    };
    testsupport::TempFolder folder;
    for (const auto& c : cases) {
        const auto file = folder.path() / "run.jsonl";
        std::ofstream(file, std::ios::trunc) << c.text;
        // Declared inside the loop so that a message from the previous case can't satisfy this
        // one.
        std::string error;
        EXPECT_FALSE(readRecordedRun(file, &error).has_value()) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave " << error;
    }
    std::string error;
    EXPECT_FALSE(readRecordedRun(folder.path() / "none.jsonl", &error));
    EXPECT_NE(error.find("cannot read the recording"), std::string::npos);
}

}  // namespace
