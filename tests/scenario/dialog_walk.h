#pragma once
// A phone-sized game that shows every screen a player meets in turn: each
// dialog of the board (each page of one with pages), the overlays that show
// at times, and each login form; a visitor looks at every one of them. The
// phone is 390 × 844 points, the size the web page is tested at; the game
// fits its 9 units across that width.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "core/my_constant.h"
#include "engine/ui/interactable.h"
#include "shell/dialog_tutorial.h"
#include "shell/ui_scale_animation.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/temp_folder.h"

namespace testsupport {

class DialogWalk : public ::testing::Test {
protected:
    static constexpr int kPhoneWidth = 390, kPhoneHeight = 844;
    // What a visitor is shown: the screen's name and the object that holds it.
    using Visit = std::function<void(const std::string& view, engine::GameObject& root)>;

    TempFolder folder;
    engine::ManualClock clock;
    std::unique_ptr<GameApp> app;

    void TearDown() override {
        app.reset();
        GameApp::resetClassLevelState();
    }
    // `beforeStart` runs once the app is made (its preferences bound), before the first scene.
    void launch(bool gameScene, std::int32_t tutorialStep = DialogTutorial::kFinished,
                const std::function<void()>& beforeStart = {}) {
        app.reset();
        GameApp::resetClassLevelState();
        GameOptions options{folder.path(), &clock, kFixedSeed};
        options.serverURL = "http://127.0.0.1:9/";  // nothing answers: every form stays as it is
        options.timeServiceURL = options.serverURL;
        app = std::make_unique<GameApp>(options);
        app->world().screen().width = kPhoneWidth;
        app->world().screen().height = kPhoneHeight;
        MyConstant::setTutorialStep(tutorialStep);
        if (beforeStart) beforeStart();
        if (gameScene)
            app->startOnLocalRecord();
        else
            app->start();
        run(0.6);
    }
    void run(double seconds) { app->run(seconds, 0.05f); }

    static bool inside(const engine::GameObject& o, const engine::GameObject& root) {
        for (const engine::GameObject* p = &o; p; p = p->parent())
            if (p == &root) return true;
        return false;
    }
    // An object by name, shown or hidden.
    static engine::GameObject* named(engine::GameObject& under, const std::string& name) {
        if (under.name == name) return &under;
        for (const auto& c : under.children())
            if (auto* o = named(*c, name)) return o;
        return nullptr;
    }
    engine::GameObject& find(const std::string& name) {
        for (const auto& root : app->world().roots())
            if (auto* o = named(*root, name)) return *o;
        ADD_FAILURE() << "no object " << name;
        throw std::runtime_error(name);
    }
    // The dialogs made by the scene kit: a root child with a panel and a header.
    static std::vector<engine::GameObject*> dialogs(const engine::GameObject& sceneRoot) {
        std::vector<engine::GameObject*> out;
        for (const auto& c : sceneRoot.children())
            if (c->findChild("Panel") && c->getComponent<UIScaleAnimation>() && c->findChild("Header"))
                out.push_back(c.get());
        return out;
    }

    // Every dialog of the game scene, opened in turn; a dialog with pages (the
    // account menu's) shows each page in turn, one active page at a time.
    void walkDialogs(const Visit& visit) {
        engine::GameObject& scene = find("Scene");
        for (engine::GameObject* d : dialogs(scene)) {
            UIScaleAnimation::openDialog(d);
            run(0.6);
            std::vector<engine::GameObject*> pages;
            for (const auto& c : d->children())
                if (c->getComponentInChildren<engine::Interactable>() && !c->getComponent<engine::Interactable>() &&
                    c->name != "Panel")
                    pages.push_back(c.get());
            if (pages.size() <= 1) {
                visit(d->name, *d);
            } else {
                for (engine::GameObject* page : pages) {
                    for (engine::GameObject* other : pages) other->setActive(other == page);
                    run(0.3);
                    visit(d->name + "/" + page->name, *d);
                }
            }
            UIScaleAnimation::closeDialog(d);
            run(0.6);
        }
    }
    // What only shows at times: the loading wait's cancel and a played advert's close.
    void walkOverlays(const Visit& visit) {
        for (const char* overlay : {"dialogLoading", "AdvertOverlay"}) {
            engine::GameObject& o = find(overlay);
            o.setActive(true);
            for (const char* part : {"btnCancelWait", "CloseLayer/btnAdClose"})
                if (auto* p = o.findChild(part)) p->setActive(true);
            run(0.6);
            visit(overlay, o);
            o.setActive(false);
            run(0.3);
        }
    }
    // Each form of the login scene, and the connecting overlay once the automatic login has failed.
    void walkLoginForms(const Visit& visit) {
        engine::GameObject& scene = find("LoginScene");
        std::vector<engine::GameObject*> forms;
        for (const auto& c : scene.children())
            if (c->getComponentInChildren<engine::Interactable>() && !c->getComponent<engine::Interactable>())
                forms.push_back(c.get());
        for (engine::GameObject* form : forms) {
            for (engine::GameObject* other : forms) other->setActive(other == form);
            run(0.6);
            visit(form->name, *form);
        }
        engine::GameObject& connecting = find("dialogConnecting");
        for (engine::GameObject* other : forms) other->setActive(other == &connecting);
        find("ConnectionFailed").setActive(true);
        run(0.6);
        visit("ConnectionFailed", connecting);
    }
};

}  // namespace testsupport
