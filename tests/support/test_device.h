#pragma once
// A fresh device for one test: its own data folder, a manual clock, the
// preference store, protected storage and an in-memory clipboard, bound into
// one Platform. Fixtures derive from it so the services read as their own.
#include "engine/core/clock.h"
#include "engine/core/platform.h"
#include "engine/core/preferences.h"
#include "engine/core/protected_storage.h"
#include "tests/support/temp_folder.h"

namespace testsupport {

struct TestDevice {
    TempFolder folder;
    engine::ManualClock clock;
    engine::Preferences preferences{folder / "preferences.json"};
    engine::ProtectedStorage secure{folder.path()};
    engine::MemoryClipboard clipboard;
    engine::Platform platform;

    TestDevice() {
        platform.clock = &clock;
        platform.preferences = &preferences;
        platform.protectedStorage = &secure;
        platform.clipboard = &clipboard;
        platform.dataFolder = folder.path();
        platform.versionText = "100";
    }
};

}  // namespace testsupport
