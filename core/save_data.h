#pragma once
// The local save file "/PlayerData.json" in the data folder.
#include <memory>

#include "core/session_front.h"
#include "engine/core/files.h"
#include "records/player_data.h"

class SaveData {
public:
    // One game session's: the record last written to the file (a new default
    // record before any write), and whether its load found the file unreadable.
    struct Shared {
        std::shared_ptr<PlayerData> playerData = std::make_shared<PlayerData>();
        bool unreadable = false;
    };
    static Shared& shared();  // the current session's
    static constexpr SessionFront<&SaveData::shared, &Shared::playerData> playerData{};

    static std::filesystem::path filePath();
    // Hands the file to the platform's background writer when it has one; not
    // when a load found the file there but could not read it.
    static void SaveIntoJson(const std::shared_ptr<PlayerData>& mData);
    // Returns once the last record handed over is on disk.
    static void flush();
    // Reads the file, writing a default record first when there is none. A file
    // that is not a saved game is kept aside and a default record is used. A
    // file that exists but cannot be read gives nullptr and is left alone:
    // later saves do not replace it (the player's game may still be in it).
    static std::shared_ptr<PlayerData> LoadFromJson();
    // The file's record when it reads and parses; nothing otherwise. Neither
    // writes nor moves the file.
    static std::shared_ptr<PlayerData> peek();
    // The file's record when it is a played game of the account `email`
    // (compared without case), or a played game that names no account (files
    // from before the record named its owner): that one is this device's.
    static std::shared_ptr<PlayerData> localGameOf(const std::string& email);
    // Before `next` replaces the file for the account `email`: a played game
    // in it that is not that account's (whose saves the server holds) and
    // differs from `next` is copied to "PlayerData.json.replaced-<n>", so no
    // game played on this device is lost to another record.
    static void keepPlayedGameAside(const PlayerData& next, const std::string& email);
    static bool fileUnreadable() { return shared().unreadable; }

private:
    static engine::FileRead read();  // notes a file that is there but cannot be read
};
