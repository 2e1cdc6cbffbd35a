// Every control a player presses, on a phone: each dialog is opened (and each
// of its pages shown), and every active control in it must take a finger of
// 44 × 44 points, and no two of them may share a point, so that growing a hit
// area never steals another control's taps. The phone is 390 × 844 points, the
// size the web page is tested at; the game fits its 9 units across that width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "core/my_constant.h"
#include "engine/core/physics.h"
#include "engine/ui/interactable.h"
#include "engine/ui/render.h"
#include "engine/ui/scroll_list.h"
#include "shell/dialog_tutorial.h"
#include "shell/ui_scale_animation.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kPhoneWidth = 390, kPhoneHeight = 844;
constexpr float kMinimumPoints = 44;

struct Control {
    std::string name;
    const engine::GameObject* object;
    engine::ScreenRect rect;  // the hit area in points
};

class TouchTargets : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    engine::ManualClock clock;
    std::unique_ptr<GameApp> app;
    std::set<std::string> checked;

    void TearDown() override {
        app.reset();
        GameApp::resetClassLevelState();
    }
    void launch(bool gameScene, std::int32_t tutorialStep = DialogTutorial::kFinished) {
        app.reset();
        GameApp::resetClassLevelState();
        GameOptions options{folder.path(), &clock, testsupport::kFixedSeed};
        options.serverURL = "http://127.0.0.1:9/";  // nothing answers: every form stays as it is
        options.timeServiceURL = options.serverURL;
        app = std::make_unique<GameApp>(options);
        app->world().screen().width = kPhoneWidth;
        app->world().screen().height = kPhoneHeight;
        MyConstant::setTutorialStep(tutorialStep);
        if (gameScene)
            app->startOnLocalRecord();
        else
            app->start();
        run(0.6);
    }
    void run(double seconds) { app->run(seconds, 0.05f); }

    engine::ScreenRect onScreen(const engine::GameObject& o, engine::Vec2 size) {
        const auto* cam = engine::Camera::main(app->world());
        engine::ScreenRect r{1e9f, 1e9f, -1e9f, -1e9f};
        for (float sx : {-0.5f, 0.5f})
            for (float sy : {-0.5f, 0.5f}) {
                const engine::Vec2 p =
                    cam->worldToScreenPoint(o.transform().transformPoint({sx * size.x, sy * size.y, 0}));
                r = {std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x), std::max(r.bottom, p.y)};
            }
        return r;
    }
    static bool inside(const engine::GameObject& o, const engine::GameObject& root) {
        for (const engine::GameObject* p = &o; p; p = p->parent())
            if (p == &root) return true;
        return false;
    }
    // The active controls under `root` that show whole (a list row scrolled half out is reached by scrolling).
    std::vector<Control> controls(const engine::GameObject& root) {
        std::vector<Control> found;
        engine::forEachDrawable(app->world(), [&](engine::GameObject& o, const engine::DrawPlace& place) {
            if (!inside(o, root)) return;
            auto* w = o.getComponent<engine::Interactable>();
            if (!w || !w->enabled()) return;
            const engine::ScreenRect r = onScreen(o, w->hitRectSize());
            if (place.clip && !(r.left >= place.clip->left - 1 && r.right <= place.clip->right + 1 &&
                                r.top >= place.clip->top - 1 && r.bottom <= place.clip->bottom + 1))
                return;
            found.push_back({o.name, &o, r});
        });
        return found;
    }
    // Checks one screen of controls: big enough, and apart (a list and the rows inside it excepted).
    void check(const std::string& view, const engine::GameObject& root) {
        const auto found = controls(root);
        for (const auto& c : found) {
            checked.insert(c.name);
            const float w = c.rect.right - c.rect.left, h = c.rect.bottom - c.rect.top;
            EXPECT_GE(std::min(w, h), kMinimumPoints - 0.01f)
                << view << ": " << c.name << " takes " << std::lround(w) << " × " << std::lround(h) << " points";
        }
        for (std::size_t i = 0; i < found.size(); ++i)
            for (std::size_t j = i + 1; j < found.size(); ++j) {
                const auto &a = found[i], &b = found[j];
                if (inside(*a.object, *b.object) || inside(*b.object, *a.object)) continue;
                // A stand-in laid exactly over a control (the tutorial's purchase button) takes its taps on purpose.
                if (std::fabs(a.rect.left + a.rect.right - b.rect.left - b.rect.right) < 1 &&
                    std::fabs(a.rect.top + a.rect.bottom - b.rect.top - b.rect.bottom) < 1)
                    continue;
                const engine::ScreenRect o = a.rect.intersect(b.rect);
                EXPECT_FALSE(o.right - o.left > 0.5f && o.bottom - o.top > 0.5f)
                    << view << ": " << a.name << " and " << b.name << " share a part of their hit areas";
            }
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
    std::vector<engine::GameObject*> dialogs(const engine::GameObject& sceneRoot) {
        std::vector<engine::GameObject*> out;
        for (const auto& c : sceneRoot.children())
            if (c->findChild("Panel") && c->getComponent<UIScaleAnimation>() && c->findChild("Header"))
                out.push_back(c.get());
        return out;
    }
};

}  // namespace

TEST_F(TouchTargets, EveryControlOfTheGameSceneTakesAFinger) {
    launch(true);
    engine::GameObject& scene = find("Scene");
    check("the board", scene);
    for (engine::GameObject* d : dialogs(scene)) {
        UIScaleAnimation::openDialog(d);
        run(0.6);
        // A dialog with pages (the account menu's) shows each page in turn: one active page at a time.
        std::vector<engine::GameObject*> pages;
        for (const auto& c : d->children())
            if (c->getComponentInChildren<engine::Interactable>() && !c->getComponent<engine::Interactable>() &&
                c->name != "Panel")
                pages.push_back(c.get());
        if (pages.size() <= 1) {
            check(d->name, *d);
        } else {
            for (engine::GameObject* page : pages) {
                for (engine::GameObject* other : pages) other->setActive(other == page);
                run(0.3);
                check(d->name + "/" + page->name, *d);
            }
        }
        UIScaleAnimation::closeDialog(d);
        run(0.6);
    }
    // What only shows at times: the loading wait's cancel and a played advert's close.
    for (const char* overlay : {"dialogLoading", "AdvertOverlay"}) {
        engine::GameObject& o = find(overlay);
        o.setActive(true);
        for (const char* part : {"btnCancelWait", "CloseLayer/btnAdClose"})
            if (auto* p = o.findChild(part)) p->setActive(true);
        run(0.6);
        check(overlay, o);
        o.setActive(false);
        run(0.3);
    }
    for (const char* name :
         {"btnSettings", "sliderMusic", "toggleBatterySaver", "btnShopBuy1", "btnSpinDEder", "btnWallet", "btnTransfer",
          "btnClose", "ButtonPurchaseCar", "CarInSlotPrefab1", "btnCancelWait", "btnAdClose"})
        EXPECT_TRUE(checked.count(name)) << name << " was never walked";
}

TEST_F(TouchTargets, TheTutorialsControlsTakeAFinger) {
    launch(true, 3);  // "Tap the button to buy your first car": the bubble and the tutorial's own purchase button
    check("the tutorial", find("Scene"));
    for (const char* name : {"btnTutorialNext", "TutorialPurchaseCar", "btnSettings"})
        EXPECT_TRUE(checked.count(name)) << name << " was never walked";
}

TEST_F(TouchTargets, EveryControlOfTheLoginFormsTakesAFinger) {
    launch(false);
    engine::GameObject& scene = find("LoginScene");
    std::vector<engine::GameObject*> forms;
    for (const auto& c : scene.children())
        if (c->getComponentInChildren<engine::Interactable>() && !c->getComponent<engine::Interactable>())
            forms.push_back(c.get());
    for (engine::GameObject* form : forms) {
        for (engine::GameObject* other : forms) other->setActive(other == form);
        run(0.6);
        check(form->name, *form);
    }
    // The connecting overlay once the automatic login has failed.
    engine::GameObject& connecting = find("dialogConnecting");
    for (engine::GameObject* other : forms) other->setActive(other == &connecting);
    find("ConnectionFailed").setActive(true);
    run(0.6);
    check("ConnectionFailed", connecting);
    for (const char* name : {"btnPlayAsGuest", "btnRetry", "btnUseForms"})
        EXPECT_TRUE(checked.count(name)) << name << " was never walked";
}
