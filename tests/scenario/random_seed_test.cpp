// The game's own executable, run headless: each start draws from a new seed
// and names it in the log, and --seed repeats a run's draws.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "core/my_constant.h"
#include "core/save_data.h"
#include "shell/dialog_tutorial.h"
#include "tests/support/command_run.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/temp_folder.h"

namespace {

struct GameRun {
    int status = -1;
    std::string seed;                // as the log names it
    std::vector<std::string> draws;  // the lucky spin's draws, in order
};

// A device past the tutorial with DEder for its five DEder spins.
void prepareDevice(const std::filesystem::path& folder) {
    {
        engine::ManualClock clock;
        GameApp app(GameOptions{folder, &clock, testsupport::kFixedSeed});
        MyConstant::setTutorialStep(DialogTutorial::kFinished);
        auto record = std::make_shared<PlayerData>();
        record->totalDEder = 5;
        SaveData::SaveIntoJson(record);
        SaveData::flush();
    }
    GameApp::resetClassLevelState();
}

GameRun play(const std::string& arguments) {
    testsupport::TempFolder device;
    prepareDevice(device.path());
    std::string script = "wait 1; press btnSpin; wait 0.6";
    for (int i = 0; i < 5; ++i) script += "; press btnSpinDEder; wait 7.5";
    const std::string command = "exec '" MERGEROAD_GAME_BIN "' --headless --skip-login --data-dir '" +
                                device.path().string() + "' " + arguments + " --do '" + script + "'";
    const auto done = testsupport::runCommand(command);
    GameRun run;
    run.status = done.status;
    std::istringstream lines(done.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Random seed: ", 0) == 0) run.seed = line.substr(13, line.find(' ', 13) - 13);
        if (line.rfind("result: ", 0) == 0) run.draws.push_back(line.substr(8));
    }
    return run;
}

TEST(RandomSeed, FreshStartsDrawDifferentSpinsAndALoggedSeedRepeatsItsRun) {
    const GameRun first = play(""), second = play("");
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(first.draws.size(), 5u);
    ASSERT_EQ(second.draws.size(), 5u);
    EXPECT_NE(first.seed, second.seed);
    EXPECT_NE(first.draws, second.draws);

    const GameRun seven = play("--seed 7"), sevenAgain = play("--seed 7");
    EXPECT_EQ(seven.seed, "7");
    ASSERT_EQ(seven.draws.size(), 5u);
    EXPECT_EQ(seven.draws, sevenAgain.draws);

    const GameRun repeated = play("--seed " + first.seed);  // a reported run, repeated from its log
    EXPECT_EQ(repeated.draws, first.draws);
}

}  // namespace
