// The login scene's parts: its backdrop, the manager's overlays, and the
// sign-in and sign-up forms.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "engine/ui/render.h"
#include "engine/ui/text_fit.h"
#include "engine/ui/tween.h"
#include "login/group_sign_up.h"
#include "login/group_signin.h"
#include "login/login_scene_manager.h"
#include "shell/reduce_motion.h"
#include "shell/toast_message.h"

using namespace scenekit;

namespace {

void buildTitle(GameObject& root) {
    auto& title = node(root, "Title", {0, 5.7f});
    title.layer = engine::SortingLayers::value("UI");
    // The logo and its line stay one line each, on the screen, at any text size.
    title.addComponent<engine::TextFit>();
    text(node(title, "lblTitle", {0, 0.5f}), "MERGE ROAD", 46, palette::gold, true).oneLine = true;
    text(node(title, "lblTagline", {0, -0.35f}), "Merge cars, fill the road, earn gold", 18, palette::white).oneLine =
        true;
    const int levels[] = {3, 9, 17, 26};
    // Four columns 1.8 apart, centred on the title: -2.7, -0.9, 0.9 and 2.7. The bound is the
    // length of `levels`, so the two change together.
    for (int i = 0; i < 4; ++i)
        icon(title, "xe_" + std::to_string(levels[i]), {-2.7f + 1.8f * static_cast<float>(i), -1.35f}, 1.3f);
}

// A form's panel with its title; the form's fields and buttons go on it.
GameObject& formPanel(GameObject& root, const std::string& name, const std::string& caption) {
    // The panel is 8.6 high round the form's centre, so what goes on it has to lie between -4.3
    // and 4.3 in the form's own coordinates. The sign-in and sign-up forms both stand at this
    // place, so only one should be active at a time.
    auto& form = node(root, name, {0, -1.3f});
    form.layer = engine::SortingLayers::value("UI");
    picture(form, "dialog_panel", {8, 8.6f}, palette::cream);
    form.addComponent<engine::TextFit>();  // grown texts stay on the panel
    text(node(form, "lblFormTitle", {0, 3.7f}), caption, 26, palette::ink, true);
    return form;
}

GameObject& smallLink(GameObject& parent, const std::string& name, Vec2 pos, const std::string& caption,
                      std::function<void()> onClick) {
    // The rect is fully transparent; it is there to give the caption a 3.6 by 0.6 area to press.
    auto& b = button(parent, name, pos, {3.6f, 0.6f}, "rect", {0, 0, 0, 0}, std::move(onClick));
    text(node(b.gameObject(), "lblCaption", {0, 0}), caption, 17, palette::blue, true);
    return b.gameObject();
}

}  // namespace

void installLoginBackdrop(GameObject& scene) {
    picture(node(scene, "Background", {0, 0}), "rect", {12, 22}, palette::navy);
    auto& road = node(scene, "Road", {0, -7.3f});
    picture(road, "rect", {12, 1.1f}, palette::asphalt);
    for (int i = -5; i <= 5; ++i)
        picture(node(road, "Dash", {0.9f * static_cast<float>(i), 0}), "pill", {0.45f, 0.08f}, {1, 1, 1, 0.7f}, 1);
    // Cars drive both ways across the screen, one lane each, and come round again.
    // With reduced motion they stand on the road, each at its `rest` share of the way, all in sight.
    const struct {
        const char* picture;
        // The third car starts further out and so covers 14.5 units in 9 s, about 1.6 a second,
        // close to the first car's 11 in 6.5 s, about 1.7, in the same lane. At rest the three
        // stand at -5.5 + 0.25 * 11 = -2.75, at 0 and at 1.875.
        float lane, from, to, seconds, rest;
    } cars[] = {{"road_xe_5", -0.24f, -5.5f, 5.5f, 6.5f, 0.25f},
                {"road_xe_14", 0.24f, 5.5f, -5.5f, 4.5f, 0.5f},
                {"road_xe_22", -0.24f, -9.0f, 5.5f, 9.0f, 0.75f}};
    for (const auto& c : cars) {
        auto& car = node(road, "CarOnRoad", {c.from, c.lane});
        // The pictures face right as drawn, so a car that drives towards a smaller x is turned
        // round; here that is the second one.
        if (c.to < c.from) car.transform().localRotation = 180;
        picture(car, c.picture, {1.0f, 0.58f}, palette::white, 2);
        auto& drive = car.addComponent<engine::TweenPosition>();
        // The tween works on the whole position, so both ends repeat the lane; otherwise the car
        // would drift across the road.
        drive.from = {c.from, c.lane, 0};
        drive.to = {c.to, c.lane, 0};
        drive.duration = c.seconds;
        drive.style = engine::Tweener::Style::Loop;
        ReduceMotion::holdStillWhenReduced(drive, c.rest);
    }
    buildTitle(scene);
}

void installLoginManager(LoginSceneParts& parts) {
    auto& manager = parts.manager;
    manager.toastMessage = &toast(parts.root, -6.3f);
    manager.dialogConnecting = &waitingOverlay(parts.root, "dialogConnecting", "Connecting...");
    manager.fadeInObject = &fadeIn(parts.root);
    // Handed on through `parts`, because the sign-in and sign-up installers copy the pointer into
    // their forms: they have to run after this one or they would keep null.
    parts.dialogLoading = &waitingOverlay(parts.root, "dialogLoading", "Loading...");
}

// Shown first, since it hears the automatic login's answer.
void installSignIn(LoginSceneParts& parts) {
    auto& form = formPanel(parts.root, "GroupSignin", "SIGN IN");
    auto& signin = form.addComponent<GroupSignin>();
    parts.manager.groupSignin = &signin;
    // Read later by the sign-up and recovery installers, which leave out their link to this form
    // while it is null.
    parts.signin = &signin;
    parts.signinForm = &form;
    signin.loginSceneManager = &parts.manager;
    signin.dialogLoading = parts.dialogLoading;
    signin.inputEmail = &textField(form, "inputEmail", {0, 2.6f}, 6.6f, "E-mail");
    signin.inputPassword = &textField(form, "inputPassword", {0, 1.5f}, 6.6f, "Password", FieldType::Password);
    signin.inputPassword->onSubmit.subscribe(&signin, [&signin](const std::string&) { signin.signIn(); });
    captionButton(form, "btnSignIn", {0, 0.35f}, {6.6f, 1.0f}, "SIGN IN", palette::teal,
                  [&signin] { signin.signIn(); });
    smallLink(form, "btnForgotPassword", {0, -0.7f}, "Forgot password?", [&signin] { signin.forgotPassword(); });
    captionButton(form, "btnPlayAsGuest", {0, -1.8f}, {6.6f, 1.0f}, "PLAY AS GUEST", palette::orange,
                  [&signin] { signin.requestPlayAsGuest(); });
    smallLink(form, "btnOpenSignUp", {0, -2.85f}, "Create an account", [&signin] { signin.openGroupSignUp(); });
    // Built at the same spot as btnNewGuest from installLoginRecovery(), y -3.88. Both start
    // hidden, and showing both at once would lay one over the other.
    signin.btnResend = &smallLink(form, "btnResend", {0, -3.88f}, "Send the confirmation e-mail again",
                                  [&signin] { signin.resendEmail(); });
    signin.btnResend->setActive(false);
}

void installSignUp(LoginSceneParts& parts) {
    auto& form = formPanel(parts.root, "GroupSignUp", "CREATE ACCOUNT");
    auto& signup = form.addComponent<GroupSignUp>();
    signup.loginSceneManager = &parts.manager;
    signup.groupSignin = parts.signin;
    // Differs from the field above by one capital: groupSignin is the form's component,
    // groupSignIn the object that carries it.
    signup.groupSignIn = parts.signinForm;
    signup.dialogLoading = parts.dialogLoading;
    signup.inputEmail = &textField(form, "inputEmail", {0, 2.6f}, 6.6f, "E-mail");
    signup.inputPassword = &textField(form, "inputPassword", {0, 1.55f}, 6.6f, "Password", FieldType::NewPassword);
    signup.inputConfirmPassword =
        &textField(form, "inputConfirmPassword", {0, 0.5f}, 6.6f, "Confirm password", FieldType::NewPassword);
    signup.inputReferral = &textField(form, "inputReferral", {0, -0.55f}, 6.6f, "Invite code (optional)");
    // Submitting either of the last two fields registers. The invite code is optional, so a player
    // may well finish in the field before it.
    for (auto* field : {signup.inputConfirmPassword, signup.inputReferral})
        field->onSubmit.subscribe(&signup, [&signup](const std::string&) { signup.Register(); });
    captionButton(form, "btnRegister", {0, -1.75f}, {6.6f, 1.0f}, "REGISTER", palette::teal,
                  [&signup] { signup.Register(); });
    smallLink(form, "btnOpenSignIn", {0, -2.8f}, "I have an account", [&signup] { signup.openGroupSignIn(); });
    signup.btReSend = &smallLink(form, "btReSend", {0, -3.85f}, "Send the confirmation e-mail again",
                                 [&signup] { signup.resendEmail(); });
    signup.btReSend->setActive(false);
    form.setActive(false);
    // The sign-in form was built before this one existed, so its way here can only be filled in
    // now; without a sign-in form there is nothing to link.
    if (parts.signin) parts.signin->groupSignUp = &form;
}
