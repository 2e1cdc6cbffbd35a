/*
 * Runs the client against two scripted servers over real HTTP while the game world advances by
 * hand. The constructor clears class-level state, binds the device, the HTTP client and both base
 * URLs, then creates the client and the event log. A test passes a task to run(), which steps
 * frames until it finishes; events raised meanwhile become lines of text that the test compares in
 * order.
 */
#include "tests/server/server_fixture.h"

#include "app/game_app.h"

namespace {

std::string entry(const std::string& name, const std::string& text, bool success) {
    return name + "(" + text + "," + (success ? "true" : "false") + ")";
}

}  // namespace

EventLog::EventLog() {
    using S = ServerComunication;
    listen(S::onRegister.value(), "onRegister");
    listen(S::onRegisterAsGuest.value(), "onRegisterAsGuest");
    listen(S::onNormalLogin.value(), "onNormalLogin");
    listen(S::onForgotPassword.value(), "onForgotPassword");
    listen(S::onChangePassword.value(), "onChangePassword");
    listen(S::onCheckTime.value(), "onCheckTime");
    listen(S::onLogout.value(), "onLogout");
    listen(S::onFastLogin.value(), "onFastLogin");
    listen(S::onGetTop200.value(), "onGetTop200");
    listen(S::onGetTotalCarStatistic.value(), "onGetTotalCarStatistic");
    listen(S::onGameSaved.value(), "onGameSaved");
    listen(S::onResendEmail.value(), "onResendEmail");
    listen(S::onBindGuestAccount.value(), "onBindGuestAccount");
    listen(S::onGameLoaded.value(), "onGameLoaded");
    listen(S::onGetUserDetail.value(), "onGetUserDetail");
    listen(S::onTransferDEder.value(), "onTransferDEder");
    listen(S::onGetTransferredDEder.value(), "onGetTransferredDEder");
    // These two events differ in shape from the ones above, so they subscribe directly; the merge
    // event's id is turned into text.
    listening_ += S::onGetRealTime.subscribe(
        [this](const std::string& t, bool s) { heard.push_back(entry("onGetRealTime", t, s)); });
    listening_ += S::onCarMerge.subscribe(
        [this](int id, bool s) { heard.push_back(entry("onCarMerge", std::to_string(id), s)); });
}

EventLog::~EventLog() = default;

template <class Meaning>
void EventLog::listen(ServerComunication::Message<Meaning>& event, const std::string& name) {
    // Name is captured by value because the parameter is gone when the event fires.
    listening_ += event.subscribe([this, name](const std::string& m, bool s) { heard.push_back(entry(name, m, s)); });
}

ServerFixture::ServerFixture() {
    // Has to come before the log is made, as the reset would drop its handlers.
    GameApp::resetClassLevelState();
    MyConstant::bind(platform);
    http.attach(world);
    ServerComunication::bindHttp(&http);
    ServerComunication::serverURL = server.baseUrl();
    ServerComunication::timeServiceURL = timeService.baseUrl();

    auto& clientObject = world.createObject("ServerComunication");
    clientObject.tag = MyConstant::TAG_SERVER_COMUNICATION;
    client = &clientObject.addComponent<ServerComunication>();
    asker = &world.createObject("Asker").addComponent<Asker>();
    // Lets the new components have their first frame before the log listens, so nothing they raise
    // there is recorded.
    world.frame(0);
    events = std::make_unique<EventLog>();
}

ServerFixture::~ServerFixture() {
    GameApp::resetClassLevelState();  // drops the event log's handlers too
    events.reset();
}

bool ServerFixture::frameUntil(const std::function<bool()>& done, int maxFrames) {
    // Waiting for network activity keeps a slow answer from using up the frame limit.
    return testsupport::frameUntil(
        world, done, [&] { http.waitForActivity(10); }, maxFrames);
}

void ServerFixture::run(Task task) { run(std::move(task), *asker); }

void ServerFixture::run(Task task, engine::Component& owner) {
    task.start(owner);
    // A task that runs out of frames fails the test but does not stop it, so later comparisons may
    // fail too.
    EXPECT_TRUE(frameUntil([&] { return task.state() == Task::State::Finished; })) << "the request never finished";
}

testsupport::ReceivedRequest ServerFixture::last(const std::string& path) const {
    auto all = server.received(path);
    return all.empty() ? testsupport::ReceivedRequest{} : all.back();
}
