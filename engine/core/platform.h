#pragma once
// The device services the game reaches besides the world: storage, clipboard,
// opening addresses, the version text. The app fills one in; tests use the
// in-memory forms.
#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/preferences.h"
#include "engine/core/protected_storage.h"

namespace engine {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const std::string& text) = 0;
    virtual std::string text() const = 0;
};

// Headless clipboard: keeps the text.
class MemoryClipboard final : public Clipboard {
public:
    void setText(const std::string& text) override { text_ = text; }
    std::string text() const override { return text_; }

private:
    std::string text_;
};

struct Platform {
    DeviceClock* clock = nullptr;
    Preferences* preferences = nullptr;
    ProtectedStorage* protectedStorage = nullptr;
    Clipboard* clipboard = nullptr;
    FileWriter* fileWriter = nullptr;  // whole-file writes off the frame; none: each is written at once
    std::filesystem::path dataFolder;
    std::string versionText;                          // the application's version, a decimal integer
    std::function<void(const std::string&)> openUrl;  // opens an address in the system browser
    std::function<void(bool)> keepScreenAwake;        // the screen's sleep time-out: true = never sleep
};

}  // namespace engine
