/*
 * Keeps the player's record in memory and in one JSON file on the device. Saves go through the
 * platform's file writer when there is one and straight to disk otherwise; reads flush that writer
 * first, so they see the newest save. Once a read finds the file unreadable, a flag blocks later
 * saves until the state is reset, which protects a game that may still be intact. A file that
 * reads but does not parse is moved aside instead, and a new record takes its place.
 */
#include "core/save_data.h"

#include "core/my_constant.h"
#include "engine/core/class_level_state.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/utf8.h"

struct SaveDataReset {
    static void reset() {
        SaveData::playerData = std::make_shared<PlayerData>();
        SaveData::unreadable_ = false;
    }
};

namespace {
// The constant exists for its initialiser, which registers the reset during static initialisation.
[[maybe_unused]] const bool kRegistered = engine::ClassLevelState::add("SaveData::playerData", SaveDataReset::reset);
}

std::filesystem::path SaveData::filePath() { return MyConstant::platform().dataFolder / "PlayerData.json"; }

void SaveData::SaveIntoJson(const std::shared_ptr<PlayerData>& mData) {
    // The record in memory is replaced even when the file write below is refused.
    playerData = mData;
    if (unreadable_) {
        engine::Log::error("Save file " + filePath().string() +
                           " could not be read at start; it is not replaced (fix its permissions and restart)");
        return;
    }
    const std::string text = mData->toJson();
    engine::Log::info("Save file path: " + MyConstant::platform().dataFolder.string() + "/PlayerData.json");
    if (auto* writer = MyConstant::platform().fileWriter)
        writer->write(filePath(), text);
    else
        static_cast<void>(engine::writeFileAtomic(filePath(), text));  // logged; the next save writes it again
}

void SaveData::flush() {
    if (auto* writer = MyConstant::platform().fileWriter) writer->flush();
}

engine::FileRead SaveData::read() {
    flush();  // a write still on its way is part of the file
    auto read = engine::readFile(filePath());
    if (read.status == engine::FileRead::Status::Unreadable) {
        unreadable_ = true;
        engine::Log::error("Cannot read the save file " + filePath().string() + ": " + read.error +
                           "; it is left as it is and no new game is written over it");
    }
    return read;
}

std::shared_ptr<PlayerData> SaveData::peek() {
    auto read = SaveData::read();
    auto record = std::make_shared<PlayerData>();
    // Missing, unreadable and malformed files all give null here, and a malformed one stays in
    // place, unlike in LoadFromJson.
    if (read.status != engine::FileRead::Status::Read || !PlayerData::fromJson(read.text, *record)) return nullptr;
    return record;
}

namespace {

bool played(const PlayerData& record) {
    PlayerData fresh;
    // The email is levelled out first, so a record that differs from a new one by its account
    // alone does not count as played.
    fresh.playerEmail = record.playerEmail;
    return !(record == fresh);
}

bool sameEmail(const std::string& a, const std::string& b) { return engine::equalsIgnoringAsciiCase(a, b); }

}  // namespace

std::shared_ptr<PlayerData> SaveData::localGameOf(const std::string& email) {
    auto local = peek();
    if (!local || email.empty() || !played(*local)) return nullptr;
    // A record still carrying the default email belongs to no account yet, so it is offered to
    // whichever one asks.
    if (local->playerEmail != PlayerData().playerEmail && !sameEmail(local->playerEmail, email)) return nullptr;
    return local;
}

void SaveData::keepPlayedGameAside(const PlayerData& next, const std::string& email) {
    auto local = peek();
    if (!local || !played(*local) || sameEmail(local->playerEmail, email)) return;
    PlayerData same = next;
    // Compared with the emails made equal: the same game under another account needs no copy.
    same.playerEmail = local->playerEmail;
    if (*local == same) return;
    if (auto copy = engine::copyAside(filePath(), "replaced"))
        engine::Log::info("The game played on this device is kept as " + copy->string() +
                          " before another replaces it");
    else
        engine::Log::error("The game played on this device could not be copied aside before another replaces it");
}

std::shared_ptr<PlayerData> SaveData::LoadFromJson() {
    auto read = SaveData::read();
    if (read.status == engine::FileRead::Status::Unreadable) return nullptr;
    if (read.status == engine::FileRead::Status::Missing) {
        SaveIntoJson(std::make_shared<PlayerData>());
        // The write may still be queued in the writer, so it has to land before the file is read
        // back.
        flush();
        read = engine::readFile(filePath());
    }
    auto record = std::make_shared<PlayerData>();
    if (read.status != engine::FileRead::Status::Read || !PlayerData::fromJson(read.text, *record)) {
        // This must come before SaveIntoJson, which would write the new record over the old file.
        auto aside = engine::keepAside(filePath());
        engine::Log::error("Save file is not a saved game; starting from a new record" +
                           (aside ? " (kept as " + aside->string() + ")" : std::string()));
        record = std::make_shared<PlayerData>();
        SaveIntoJson(record);
    }
    return record;
}
