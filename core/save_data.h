#pragma once
// The local save file "/PlayerData.json" in the data folder.
#include <memory>

#include "records/player_data.h"

class SaveData {
public:
    // The record last written to the file; a new default record before any write.
    static inline std::shared_ptr<PlayerData> playerData = std::make_shared<PlayerData>();

    static std::filesystem::path filePath();
    static void SaveIntoJson(const std::shared_ptr<PlayerData>& mData);
    // Reads the file, writing a default record first when there is none. A file
    // that is not a saved game is kept aside and a default record is used.
    static std::shared_ptr<PlayerData> LoadFromJson();
};
