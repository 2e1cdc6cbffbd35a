/*
 * Reads settings.json into a flat record, then copies it into GameSettings. Timeouts, the size
 * limit, links and advert values are taken only when they pass their check, so an unusable one
 * leaves the default standing. The two server addresses are copied without a check, apart from the
 * trailing slash. httpSettings later converts the result into the HTTP client's units.
 */
#include "app/settings.h"

#include "engine/core/files.h"
#include "engine/core/json_record.h"
#include "engine/core/log.h"

namespace {
// The numbers start from the same defaults as GameSettings, so change them together. A new setting
// needs a member here, an entry in jsonFields and a copy in load.
struct SettingsFile {
    std::string serverURL;
    std::string timeServiceURL;
    double connectTimeoutSeconds = 10;
    double transferTimeoutSeconds = 15;
    double maxAnswerBytes = 1 << 20;
    std::string communityURL;
    std::string supportEmail;
    std::string helpURL;
    double adFillDelaySeconds = engine::AdSettings{}.fillDelaySeconds;
    double adFillRate = engine::AdSettings{}.fillRate;
    double adLengthSeconds = engine::AdSettings{}.advertSeconds;
    std::string adUnitId = engine::AdSettings{}.unitId;
    std::string adTestDeviceId = engine::AdSettings{}.testDeviceId;
    static constexpr auto jsonFields() {
        using engine::json::field;
        return std::make_tuple(
            field("serverURL", &SettingsFile::serverURL), field("timeServiceURL", &SettingsFile::timeServiceURL),
            field("connectTimeoutSeconds", &SettingsFile::connectTimeoutSeconds),
            field("transferTimeoutSeconds", &SettingsFile::transferTimeoutSeconds),
            field("maxAnswerBytes", &SettingsFile::maxAnswerBytes), field("communityURL", &SettingsFile::communityURL),
            field("supportEmail", &SettingsFile::supportEmail), field("helpURL", &SettingsFile::helpURL),
            field("adFillDelaySeconds", &SettingsFile::adFillDelaySeconds),
            field("adFillRate", &SettingsFile::adFillRate), field("adLengthSeconds", &SettingsFile::adLengthSeconds),
            field("adUnitId", &SettingsFile::adUnitId), field("adTestDeviceId", &SettingsFile::adTestDeviceId));
    }
};
}  // namespace

std::string GameSettings::withSlash(std::string url) {
    // An empty address stays empty, because useEmbeddedServer tests for exactly that; a lone "/"
    // would pass for a configured server.
    if (!url.empty() && url.back() != '/') url += '/';
    return url;
}

GameSettings GameSettings::load(const std::filesystem::path& dataFolder) {
    GameSettings s;
    const auto path = dataFolder / "settings.json";
    auto text = engine::readTextFile(path);
    if (!text) return s;
    SettingsFile file;
    // Parsed into a separate record, so a failed read leaves s with its defaults untouched.
    if (!engine::json::read(*text, file)) {
        engine::Log::error("Settings file " + path.string() + " is not a JSON object; using the defaults");
        return s;
    }
    s.serverURL = withSlash(file.serverURL);
    // Without its own address the time service shares the game server's; if both are empty, both
    // stay empty.
    s.timeServiceURL = withSlash(file.timeServiceURL.empty() ? file.serverURL : file.timeServiceURL);
    if (file.connectTimeoutSeconds > 0) s.connectTimeoutSeconds = file.connectTimeoutSeconds;
    if (file.transferTimeoutSeconds > 0) s.transferTimeoutSeconds = file.transferTimeoutSeconds;
    // A limit under 1024 bytes is ignored and the default of 1 << 20 = 1048576 stays.
    if (file.maxAnswerBytes >= 1024) s.maxAnswerBytes = file.maxAnswerBytes;
    if (!file.communityURL.empty()) s.links.communityURL = file.communityURL;
    if (!file.supportEmail.empty()) s.links.supportEmail = file.supportEmail;
    if (!file.helpURL.empty()) s.links.helpURL = file.helpURL;
    // Zero is accepted here, unlike for the timeouts above, where it keeps the default.
    if (file.adFillDelaySeconds >= 0) s.ads.fillDelaySeconds = file.adFillDelaySeconds;
    // A share from 0 to 1, both ends included; 1.5 would be ignored.
    if (file.adFillRate >= 0 && file.adFillRate <= 1) s.ads.fillRate = file.adFillRate;
    if (file.adLengthSeconds >= 0) s.ads.advertSeconds = file.adLengthSeconds;
    if (!file.adUnitId.empty()) s.ads.unitId = file.adUnitId;
    if (!file.adTestDeviceId.empty()) s.ads.testDeviceId = file.adTestDeviceId;
    return s;
}

engine::http::Settings GameSettings::httpSettings() const {
    engine::http::Settings http;
    // Seconds become whole milliseconds, the fraction cut off: 2.5 gives 2500, and anything under
    // 0.001 gives 0.
    http.connectTimeoutMs = static_cast<long>(connectTimeoutSeconds * 1000);
    http.transferTimeoutMs = static_cast<long>(transferTimeoutSeconds * 1000);
    http.maxAnswerBytes = static_cast<std::size_t>(maxAnswerBytes);
    return http;
}
