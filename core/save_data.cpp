#include "core/save_data.h"

#include "core/my_constant.h"
#include "engine/core/class_level_state.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

namespace {
[[maybe_unused]] const bool kRegistered =
    engine::ClassLevelState::add("SaveData::playerData", [] { SaveData::playerData = std::make_shared<PlayerData>(); });
}

std::filesystem::path SaveData::filePath() { return MyConstant::platform().dataFolder / "PlayerData.json"; }

void SaveData::SaveIntoJson(const std::shared_ptr<PlayerData>& mData) {
    playerData = mData;
    const std::string text = mData->toJson();
    engine::Log::info("Save file path: " + MyConstant::platform().dataFolder.string() + "/PlayerData.json");
    if (auto* writer = MyConstant::platform().fileWriter)
        writer->write(filePath(), text);
    else
        engine::writeFileAtomic(filePath(), text);
}

void SaveData::flush() {
    if (auto* writer = MyConstant::platform().fileWriter) writer->flush();
}

std::shared_ptr<PlayerData> SaveData::LoadFromJson() {
    if (!std::filesystem::exists(filePath())) SaveIntoJson(std::make_shared<PlayerData>());
    auto text = engine::readTextFile(filePath());
    auto record = std::make_shared<PlayerData>();
    if (!text || !PlayerData::fromJson(*text, *record)) {
        auto aside = engine::keepAside(filePath());
        engine::Log::error("Save file is not a saved game; starting from a new record" +
                           (aside ? " (kept as " + aside->string() + ")" : std::string()));
        record = std::make_shared<PlayerData>();
        SaveIntoJson(record);
    }
    return record;
}
