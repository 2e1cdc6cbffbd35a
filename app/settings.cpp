#include "app/settings.h"

#include "engine/core/files.h"
#include "engine/core/json_record.h"
#include "engine/core/log.h"

namespace {
struct SettingsFile {
    std::string serverURL;
    std::string timeServiceURL;
    double connectTimeoutSeconds = 10;
    double transferTimeoutSeconds = 60;
    static constexpr auto jsonFields() {
        using engine::json::field;
        return std::make_tuple(field("serverURL", &SettingsFile::serverURL),
                               field("timeServiceURL", &SettingsFile::timeServiceURL),
                               field("connectTimeoutSeconds", &SettingsFile::connectTimeoutSeconds),
                               field("transferTimeoutSeconds", &SettingsFile::transferTimeoutSeconds));
    }
};
}  // namespace

std::string GameSettings::withSlash(std::string url) {
    if (!url.empty() && url.back() != '/') url += '/';
    return url;
}

GameSettings GameSettings::load(const std::filesystem::path& dataFolder) {
    GameSettings s;
    const auto path = dataFolder / "settings.json";
    auto text = engine::readTextFile(path);
    if (!text) return s;
    SettingsFile file;
    if (!engine::json::read(*text, file)) {
        engine::Log::error("Settings file " + path.string() + " is not a JSON object; using the defaults");
        return s;
    }
    s.serverURL = withSlash(file.serverURL);
    s.timeServiceURL = withSlash(file.timeServiceURL.empty() ? file.serverURL : file.timeServiceURL);
    if (file.connectTimeoutSeconds > 0) s.connectTimeoutSeconds = file.connectTimeoutSeconds;
    if (file.transferTimeoutSeconds > 0) s.transferTimeoutSeconds = file.transferTimeoutSeconds;
    return s;
}
