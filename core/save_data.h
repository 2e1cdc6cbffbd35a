#pragma once
// The local save file "/PlayerData.json" in the data folder.
#include <memory>

#include "records/player_data.h"

class SaveData {
public:
    // The record last written to the file; a new default record before any write.
    static inline std::shared_ptr<PlayerData> playerData = std::make_shared<PlayerData>();

    static std::filesystem::path filePath();
    // Hands the file to the platform's background writer when it has one.
    static void SaveIntoJson(const std::shared_ptr<PlayerData>& mData);
    // Returns once the last record handed over is on disk.
    static void flush();
    // Reads the file, writing a default record first when there is none. A file
    // that is not a saved game is kept aside and a default record is used.
    static std::shared_ptr<PlayerData> LoadFromJson();
};
