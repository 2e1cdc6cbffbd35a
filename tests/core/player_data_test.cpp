/*
 * Checks the text a player record is saved as and how the save file fares on disk when it is
 * written, missing, corrupt or unreadable. The first tests turn a PlayerData into JSON and back in
 * memory. The SaveFileTest ones start the app, save or load through SaveData or the
 * GameController, then compare the file's own text with the record. The app comes first, since it
 * works on the same folder; files it should find at its start are laid down before it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "core/car_in_slot.h"
#include "core/car_on_road.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "tests/core/game_fixture.h"
#include "tests/support/threads.h"

namespace {

// The whole text is compared, so a renamed, moved or added member, or a changed default, fails
// here.
TEST(PlayerDataJson, NewRecordHasTheExactText) {
    EXPECT_EQ(PlayerData().toJson(),
              R"({"playerEmail":"**************","totalExp":0,"totalGold":10000,"totalDEder":0,"lastTimeGetGold":"",)"
              R"("highestCarUnlocked":0,"listCarInSlotID":[0,0,0,0,0,0,0,0,0,0],"listCarOnRoadSlotNumber":[],)"
              R"("listVIPCar":[],"purchasedCarCount":1})");
}

TEST(PlayerDataJson, VipCarsWriteTheirSixMembersInOrder) {
    PlayerData d;
    // 0.00009f must come out as 9e-05, the shortest text for a float; widened to a double first,
    // it would show more digits.
    d.listVIPCar.push_back({"id-1", 35, "-8584", 86400, "-8585", 0.00009f});
    const std::string text = d.toJson();
    EXPECT_NE(
        text.find(R"("listVIPCar":[{"uniqueID":"id-1","carID":35,"createdTime":"-8584","lifeTimeInSeconds":86400,)"
                  R"("lastGetDEderTime":"-8585","dederPerSecond":9e-05}])"),
        std::string::npos)
        << text;
}

TEST(PlayerDataJson, ARecordReadBackFromItsOwnTextIsEqual) {
    PlayerData d;
    d.totalExp = 74937;
    // Too big for 32 bits, so a narrower type anywhere on the way would show.
    d.totalGold = 464065028911;
    d.totalDEder = 12.34567f;
    d.lastTimeGetGold = "-8584234567890123456";
    d.highestCarUnlocked = 30;
    d.listCarInSlotID = {30, 0, 12, 3, 3, 0, 40, 1, 2, 31};
    d.listCarOnRoadSlotNumber = {7, 3};
    // 0.1f / 3 has no short decimal form: enough digits must be written to read the same float
    // back.
    d.listVIPCar = {{"a", 31, "-1", 3600, "-2", 0.00009f}, {"b", 40, "-3", 3153600000, "-4", 0.1f / 3}};
    d.purchasedCarCount = 57;
    PlayerData back;
    ASSERT_TRUE(PlayerData::fromJson(d.toJson(), back));
    EXPECT_EQ(back, d);
}

class SaveFileTest : public GameFixture {};

TEST_F(SaveFileTest, SaveWritesTheRoadInListOrderAndTheSameTextEveryTime) {
    startGamePlay();
    GameController* gc = controller();
    ASSERT_NE(gc, nullptr);
    auto& board = app().world().createObject("board");
    std::vector<CarOnRoad*> road;
    // 7 before 3, so that a sorted list would fail.
    for (int slot : {7, 3}) {
        auto& car = board.addChild("CarInSlotPrefab");
        auto& inSlot = car.addComponent<CarInSlot>();
        inSlot.slotNumber = slot;
        auto& onRoad = board.addChild("CarOnRoad").addComponent<CarOnRoad>();
        // The saved slot number is reached through this link; the car on the road is given none of
        // its own.
        onRoad.carInSlotRef = &inSlot;
        gc->listCarOnRoad.push_back(&onRoad);
    }
    gc->saveData("Add Car On Road");
    const auto text = engine::readTextFile(SaveData::filePath()).value();
    EXPECT_NE(text.find(R"("listCarOnRoadSlotNumber":[7,3])"), std::string::npos) << text;
    EXPECT_EQ(text, gc->playerData->toJson());
    // The same record object, not an equal copy.
    EXPECT_EQ(SaveData::playerData, gc->playerData);
    // The slot list must be rebuilt at each save: were it added to, the old [7,3] would still be
    // there.
    gc->listCarOnRoad.clear();
    gc->saveData("Remove Car On Road");
    EXPECT_NE(engine::readTextFile(SaveData::filePath()).value().find(R"("listCarOnRoadSlotNumber":[])"),
              std::string::npos);
}

TEST_F(SaveFileTest, BackgroundSavesAreOnDiskWhenTheGamePausesAndWhenItQuits) {
    SKIP_WITHOUT_THREADS();
    backgroundFileWrites = true;
    startGamePlay();
    GameController* gc = controller();
    ASSERT_NE(gc, nullptr);
    ASSERT_TRUE(gc->gameLoaded());
    auto goldOnDisk = [] {
        PlayerData d;
        // A missing file becomes empty text and fails here instead of throwing; the default gold
        // of 10000 then matches neither expected amount.
        EXPECT_TRUE(PlayerData::fromJson(engine::readTextFile(SaveData::filePath()).value_or(""), d));
        return d.totalGold;
    };
    gc->playerData->totalGold = 4242;
    gc->saveData("Add Gold");
    // No flush is called: the pause itself must wait for the write.
    app().world().setApplicationPaused(true);
    EXPECT_EQ(goldOnDisk(), 4242);
    app().world().setApplicationPaused(false);
    // Changed after the resume and without saveData, so saveBeforeExit must save the record
    // itself, not just finish queued writes.
    gc->playerData->totalGold = 5151;
    app().saveBeforeExit();
    EXPECT_EQ(goldOnDisk(), 5151);
}

TEST_F(SaveFileTest, LoadWithBackgroundWritesMakesTheDefaultRecordWithoutComplaint) {
    SKIP_WITHOUT_THREADS();
    backgroundFileWrites = true;
    app();
    engine::LogCapture log;
    auto record = SaveData::LoadFromJson();
    ASSERT_TRUE(record);
    EXPECT_EQ(*record, PlayerData());
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("not a saved game"), std::string::npos) << line;
    // The write may still be queued; without the wait, the read below could come before the file
    // exists.
    SaveData::flush();
    EXPECT_EQ(engine::readTextFile(SaveData::filePath()).value_or(""), PlayerData().toJson());
}

TEST_F(SaveFileTest, LoadWritesADefaultRecordWhenThereIsNoFile) {
    app();
    auto record = SaveData::LoadFromJson();
    EXPECT_EQ(*record, PlayerData());
    EXPECT_EQ(engine::readTextFile(SaveData::filePath()).value(), PlayerData().toJson());
}

TEST_F(SaveFileTest, ACorruptSaveFileIsKeptAsideAndPlayGoesOnFromDefaults) {
    app();
    for (const char* bad : {"", "{\"totalGold\":12", "\x89PNG garbage"}) {
        ASSERT_TRUE(engine::writeFileAtomic(SaveData::filePath(), bad));
        engine::LogCapture log;
        auto record = SaveData::LoadFromJson();
        EXPECT_EQ(*record, PlayerData()) << bad;
        EXPECT_TRUE(log.contains("not a saved game")) << bad;
        EXPECT_EQ(engine::readTextFile(SaveData::filePath()).value(), PlayerData().toJson());
    }
    // The cut-off text was the second bad file, so it gets number 2, and the third round must not
    // replace it.
    EXPECT_EQ(engine::readTextFile(folder / "PlayerData.json.corrupt-2").value(), "{\"totalGold\":12");
}

TEST_F(SaveFileTest, ASaveFileWithMissingOrMistypedMembersKeepsDefaultsForThem) {
    app();
    // Each member falls back alone: the gold is text and stays 10000, the experience is a number
    // and is taken, the unknown member is skipped.
    ASSERT_TRUE(engine::writeFileAtomic(SaveData::filePath(), R"({"totalGold":"lots","totalExp":120,"unknown":[1]})"));
    auto record = SaveData::LoadFromJson();
    EXPECT_EQ(record->totalGold, 10000);
    EXPECT_EQ(record->totalExp, 120);
}

TEST_F(SaveFileTest, ASaveFileThatIsNoFileIsLeftAlone) {
    app();
    std::filesystem::create_directory(SaveData::filePath());  // reading it fails: it is a folder
    engine::LogCapture log;
    // Null, not a default record as for a corrupt file: a failed read tells nothing about the
    // contents.
    EXPECT_EQ(SaveData::LoadFromJson(), nullptr);
    EXPECT_TRUE(log.contains("Cannot read the save file"));
    SaveData::SaveIntoJson(std::make_shared<PlayerData>());
    EXPECT_TRUE(std::filesystem::is_directory(SaveData::filePath()));
    EXPECT_FALSE(std::filesystem::exists(folder / "PlayerData.json.corrupt-1"));
}

TEST_F(SaveFileTest, ASaveFileThatCannotBeReadIsLeftAloneAndNotReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file (the folder case above covers it)";
    app();
    PlayerData played;
    played.totalGold = 987654;
    const std::string text = played.toJson();
    ASSERT_TRUE(engine::writeFileAtomic(SaveData::filePath(), text));
    // The folder stays writable, so replacing the file by a rename would still work; only
    // SaveData's own refusal keeps the old text.
    std::filesystem::permissions(SaveData::filePath(), std::filesystem::perms::none);
    engine::LogCapture log;
    EXPECT_EQ(SaveData::LoadFromJson(), nullptr);
    EXPECT_TRUE(log.contains("Cannot read the save file"));
    EXPECT_TRUE(SaveData::fileUnreadable());
    // Play that goes on (from the server, say) does not write over it.
    SaveData::SaveIntoJson(std::make_shared<PlayerData>());
    std::filesystem::permissions(SaveData::filePath(), std::filesystem::perms::owner_read);
    EXPECT_EQ(engine::readTextFile(SaveData::filePath()).value(), text);
    EXPECT_FALSE(std::filesystem::exists(folder / "PlayerData.json.corrupt-1"));  // not set aside either
}

TEST_F(SaveFileTest, UnfinishedTemporaryFilesOfAnEarlierRunAreRemovedAtStart) {
    // A temporary is a dot, a file name, another dot and six letters or digits. Of the names kept
    // below, ".hidden" has no file name before its six letters, "corrupt-1" is too long an ending,
    // and "notes.txt.abcdef" lacks the leading dot.
    for (const char* name : {".PlayerData.json.a1B2c3", ".preferences.json.ZZ9zz9", ".PlayerData.json.000000"})
        ASSERT_TRUE(engine::writeFileAtomic(folder / name, "half a save"));
    // Not temporaries of the atomic replace: kept.
    for (const char* name : {"PlayerData.json", ".hidden", ".PlayerData.json.corrupt-1", "notes.txt.abcdef"})
        ASSERT_TRUE(engine::writeFileAtomic(folder / name, "keep"));
    app();
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(folder.path()))
        if (e.path().filename().string().rfind(".", 0) == 0) left.push_back(e.path().filename().string());
    // The directory is listed in no fixed order; sorted, the capital P comes before the small h.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".PlayerData.json.corrupt-1", ".hidden"}));
    EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt.abcdef"));
}

}  // namespace
