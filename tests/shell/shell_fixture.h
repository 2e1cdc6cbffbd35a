#pragma once
// A world on a manual clock with the device services bound, and frame
// stepping in small steps so that instants along an animation can be read.
#include <gtest/gtest.h>

#include <memory>

#include "app/game_app.h"
#include "core/my_constant.h"
#include "engine/core/clock.h"
#include "engine/core/platform.h"
#include "engine/core/world.h"
#include "server/server_comunication.h"
#include "tests/support/test_device.h"

class ShellTest : public ::testing::Test, protected testsupport::TestDevice {
protected:
    GameSession session;  // the game's class-level names stand for it
    std::unique_ptr<engine::World> world;
    double elapsed = 0;

    void SetUp() override {
        session.makeCurrent();
        MyConstant::bind(platform);
        GameApp::resetClassLevelState();
        world = std::make_unique<engine::World>(clock);
    }
    void TearDown() override {
        world.reset();
        GameApp::resetClassLevelState();
    }
    // Runs 10 ms frames until `seconds` have passed since the fixture began.
    void runUntil(double seconds) {
        while (elapsed + 1e-9 < seconds) {
            world->frame(0.01f);
            elapsed += 0.01;
        }
    }
};
