#pragma once
// Where the game finds its servers: the command line wins over the settings
// file "settings.json" in the data folder; with neither, the game starts the
// embedded server on loopback and uses it for both.
#include <filesystem>
#include <string>

#include "engine/ads/ad_sdk.h"
#include "engine/http/http_client.h"
#include "features/dialog_menu.h"

struct GameSettings {
    std::string serverURL;       // ends with "/"
    std::string timeServiceURL;  // ends with "/"
    double connectTimeoutSeconds = 10;
    double transferTimeoutSeconds = 15;  // a hung server is given up within the wait's patience
    double maxAnswerBytes = 1 << 20;     // a bigger answer fails like a lost connection
    // The account menu's community channel, support address and help page.
    DialogMenu::Links links = DialogMenu::defaultLinks();
    engine::AdSettings ads{};

    bool useEmbeddedServer() const { return serverURL.empty(); }

    // Reads "<dataFolder>/settings.json"; a missing file gives the defaults and
    // an unreadable one is logged and ignored.
    static GameSettings load(const std::filesystem::path& dataFolder);
    // What the HTTP client takes from these settings.
    engine::http::Settings httpSettings() const;
    // Adds the trailing "/" the request paths are appended to.
    static std::string withSlash(std::string url);
};
