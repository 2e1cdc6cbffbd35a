#pragma once
// The game as a player starts it, headless, against the stand-in server
// running in the test on loopback (or behind a proxy that makes network
// faults), on one device folder that outlives each launch.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <memory>

#include "app/game_app.h"
#include "backend/embedded_server.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/ui/label.h"
#include "engine/ui/text_input.h"
#include "login/group_sign_up.h"
#include "login/group_signin.h"
#include "shell/toast_message.h"
#include "tests/support/fault_proxy.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/temp_folder.h"

class AccountSession : public ::testing::Test {
protected:
    AccountSession() {
        resetClassState();
        backend::BackendSettings settings;
        settings.withTestHashing();
        settings.workerThreads = 4;
        server_ = backend::EmbeddedServer::start(serverFolder_.path(), settings);
    }
    ~AccountSession() override {
        app_.reset();
        resetClassState();
    }

    static void resetClassState() { GameApp::resetClassLevelState(); }

    // Starts the game as a player does, on the same device as before.
    GameApp& launch(std::string serverURL = {}) {
        app_.reset();
        resetClassState();
        GameOptions options{device_.path()};
        options.seed = testsupport::kFixedSeed;
        options.serverURL = serverURL.empty() ? server_->baseUrl() : serverURL;
        options.timeServiceURL = options.serverURL;
        options.http = http_;
        app_ = std::make_unique<GameApp>(options);
        app_->start();
        frames(2);
        return *app_;
    }
    void quit() {
        app_->saveBeforeExit();
        app_.reset();
    }

    engine::World& world() { return app_->world(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world().frame(1.0f / 60);
    }
    // Frames until `done` holds; the network gets real time meanwhile.
    bool until(const std::function<bool()>& done, double seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            app_->http().waitForActivity(5);
            world().frame(1.0f / 60);
        }
        return true;
    }
    bool inScene(const std::string& name) {
        return until([&] { return world().activeScene() == name && !world().sceneSwitchPending(); }) &&
               (frames(3), true);
    }
    bool onBoard() {
        return inScene("GamePlay") && until([&] { return controller() && controller()->gameLoaded(); });
    }

    GameController* controller() {
        auto* o = world().findWithTag(MyConstant::TAG_GAME_CONTROLLER);
        return o ? o->getComponent<GameController>() : nullptr;
    }
    template <class T>
    T& component(const std::string& objectName) {
        auto* o = world().find(objectName);
        EXPECT_NE(o, nullptr) << objectName;
        return *o->getComponent<T>();
    }
    GroupSignin& signin() { return component<GroupSignin>("GroupSignin"); }
    GroupSignUp& signup() { return component<GroupSignUp>("GroupSignUp"); }
    std::string toast() {
        auto* o = world().find("ToastMessage");
        if (!o) return "";
        return o->getComponent<ToastMessage>()->msg->getComponent<engine::Label>()->text;
    }
    bool toastShows(const std::string& text) {
        return until([&] { return toast() == text; }, 5);
    }
    void type(engine::TextInput* field, const std::string& text) { field->setText(text); }

    void registerAccount(const std::string& email, const std::string& password) {
        signin().openGroupSignUp();
        frames(1);
        type(signup().inputEmail, email);
        type(signup().inputPassword, password);
        type(signup().inputConfirmPassword, password);
        signup().Register();
        ASSERT_TRUE(toastShows("Register Successfully!"));
        ASSERT_TRUE(world().find("GroupSignin"));
    }
    void signIn(const std::string& email, const std::string& password) {
        type(signin().inputEmail, email);
        type(signin().inputPassword, password);
        signin().signIn();
    }

    // A proxy between the game and the server, for faults of the network.
    testsupport::FaultProxy& proxy() {
        if (!proxy_) proxy_ = std::make_unique<testsupport::FaultProxy>(server_->port());
        return *proxy_;
    }
    GameApp& launchBehindProxy() { return launch(proxy().baseUrl()); }
    // The server takes a reported DEder balance only as far as it was earned:
    // a test that sets a balance first credits every account with it, and with
    // the play that lets it send DEder (the server believes level 15).
    void creditEveryAccount(double amount) {
        serverSql("UPDATE accounts SET deder_credit = deder_credit + " + std::to_string(amount) +
                  ", deder_earned = deder_earned + " + std::to_string(amount) +
                  ", exp_believed = MAX(exp_believed, 74938)");
    }
    void serverSql(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((serverFolder_.path() / backend::EmbeddedServer::kDatabaseName).c_str(), &db),
                  SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // A VIP car of `level` the server granted every account just now (by the system clock, as this server's).
    void grantEveryAccountVipCar(int level) {
        const auto life = balance::vipLifeTimeInSeconds[static_cast<std::size_t>(level - 31)];
        serverSql("INSERT INTO vip_gifts (account_id, level, granted_at, expires_at) SELECT id, " +
                  std::to_string(level) + ", CAST(strftime('%s', 'now') AS INTEGER), CAST(strftime('%s', 'now') AS " +
                  "INTEGER) + " + std::to_string(life) + " FROM accounts");
    }
    bool shown(const std::string& name) { return world().find(name) != nullptr; }

    testsupport::TempFolder serverFolder_;
    testsupport::TempFolder device_;
    std::unique_ptr<backend::EmbeddedServer> server_;
    std::unique_ptr<testsupport::FaultProxy> proxy_;
    engine::http::Settings http_{};  // the next launch's time-outs
    std::unique_ptr<GameApp> app_;
};
