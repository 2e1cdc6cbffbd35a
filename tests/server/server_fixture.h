#pragma once
// A server client talking to a scripted server on loopback, a world stepped
// frame by frame on a manual clock, and a record of every event raised.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/game_session.h"
#include "core/my_constant.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/world.h"
#include "engine/http/http_client.h"
#include "server/login_scene_messages.h"
#include "server/server_comunication.h"
#include "tests/support/scripted_server.h"
#include "tests/support/test_device.h"

using testsupport::ScriptedAnswer;
using testsupport::ScriptedServer;
using Task = ServerComunication::RequestTask;

// The component that starts the requests in a test.
class Asker : public engine::Component {};

// Every event of the client, written as "onEvent(text,true)" in the order raised.
class EventLog {
public:
    EventLog();
    ~EventLog();
    std::vector<std::string> heard;

private:
    template <class Meaning>
    void listen(ServerComunication::Message<Meaning>& event, const std::string& name);
    engine::Connections listening_;
};

struct ServerFixture : ::testing::Test, testsupport::TestDevice {
    GameSession session;  // first: the client's state, for the whole test
    ScriptedServer server;
    ScriptedServer timeService;
    engine::World world{clock};
    engine::http::Client http;
    ServerComunication* client = nullptr;
    Asker* asker = nullptr;
    std::unique_ptr<EventLog> events;

    ServerFixture();
    ~ServerFixture() override;

    // Starts the task on `asker` and steps frames until it is finished.
    void run(Task task);
    void run(Task task, engine::Component& owner);
    bool frameUntil(const std::function<bool()>& done, int maxFrames = 600);

    // The last request the server received on `path` (an empty one when none came).
    testsupport::ReceivedRequest last(const std::string& path) const;
    std::vector<std::string> heard() const { return events->heard; }
};
