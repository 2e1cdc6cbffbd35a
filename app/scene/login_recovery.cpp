// Ways out when a login cannot go on: the connecting overlay's failed state
// (why, btnRetry, btnUseForms to the sign-in forms, and btnPlayOffline while
// the server is out of reach and the device holds the game) and the sign-in form's
// offer of a new guest account when the server refuses this device's guest.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "engine/ui/label.h"
#include "engine/ui/render.h"
#include "engine/ui/sprite.h"
#include "login/group_signin.h"
#include "login/login_scene_manager.h"

using namespace scenekit;

namespace {

// Draws a subtree `by` orders higher, over the overlay's own panel and spinner.
void raise(engine::GameObject& o, int by) {
    if (auto* sprite = o.getComponent<engine::Sprite>()) sprite->sortingOrder += by;
    if (auto* label = o.getComponent<engine::Label>()) label->sortingOrder += by;
    for (const auto& child : o.children()) raise(*child, by);
}

}  // namespace

void installLoginRecovery(LoginSceneParts& parts) {
    auto& manager = parts.manager;
    if (manager.dialogConnecting) {
        auto& failed = node(*manager.dialogConnecting, "ConnectionFailed", {0, 0});
        picture(failed, "dialog_panel", {6.4f, 5.4f}, palette::navy);
        auto& why = text(node(failed, "lblConnectionFailed", {0, 1.7f}), "", 20, palette::white, true);
        why.wrapWidth = 5.6f;
        captionButton(failed, "btnRetry", {0, 0.5f}, {5.6f, 0.95f}, "TRY AGAIN", palette::teal,
                      [&manager] { manager.retryAutomaticLogin(); });
        captionButton(failed, "btnUseForms", {0, -0.65f}, {5.6f, 0.95f}, "SIGN IN ANOTHER WAY", palette::orange,
                      [&manager] { manager.showSignInForms(); });
        auto& offline = captionButton(failed, "btnPlayOffline", {0, -1.8f}, {5.6f, 0.95f}, "PLAY ON THIS DEVICE",
                                      palette::teal, [&manager] { manager.playOffline(); });
        offline.gameObject().setActive(false);
        manager.btnPlayOffline = &offline.gameObject();
        raise(failed, 2);
        failed.setActive(false);
        manager.connectionFailed = &failed;
        manager.lblConnectionFailed = &why;
    }
    if (parts.signin && parts.signinForm) {
        auto* signin = parts.signin;
        auto& newGuest = captionButton(*parts.signinForm, "btnNewGuest", {0, -3.88f}, {6.6f, 0.8f}, "NEW GUEST ACCOUNT",
                                       palette::orange, [signin] { signin->createNewGuest(); });
        newGuest.gameObject().setActive(false);
        signin->btnNewGuest = &newGuest.gameObject();
    }
}
