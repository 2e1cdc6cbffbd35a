// The "Login" scene: the server client, the manager, the sign-in and sign-up
// forms, the connecting and loading overlays and the toast.
#include "app/game_app.h"
#include "app/scene_kit.h"
#include "core/my_constant.h"
#include "login/group_sign_up.h"
#include "login/group_signin.h"
#include "login/login_scene_manager.h"
#include "server/server_comunication.h"
#include "shell/toast_message.h"

using namespace scenekit;

namespace {

void buildTitle(GameObject& root) {
    auto& title = node(root, "Title", {0, 5.7f});
    title.layer = engine::SortingLayers::value("UI");
    text(node(title, "lblTitle", {0, 0.5f}), "MERGE ROAD", 46, palette::gold, true);
    text(node(title, "lblTagline", {0, -0.35f}), "Merge cars, fill the road, earn gold", 18, palette::white);
    const int levels[] = {3, 9, 17, 26};
    for (int i = 0; i < 4; ++i)
        icon(title, "xe_" + std::to_string(levels[i]), {-2.7f + 1.8f * static_cast<float>(i), -1.35f}, 1.3f);
}

// A form's panel with its title; the form's fields and buttons go on it.
GameObject& formPanel(GameObject& root, const std::string& name, const std::string& caption) {
    auto& form = node(root, name, {0, -1.3f});
    form.layer = engine::SortingLayers::value("UI");
    picture(form, "dialog_panel", {8, 8.6f}, palette::cream);
    text(node(form, "lblFormTitle", {0, 3.7f}), caption, 26, palette::ink, true);
    return form;
}

GameObject& smallLink(GameObject& parent, const std::string& name, Vec2 pos, const std::string& caption,
                      std::function<void()> onClick) {
    auto& b = button(parent, name, pos, {3.6f, 0.6f}, "rect", {0, 0, 0, 0}, std::move(onClick));
    text(node(b.gameObject(), "lblCaption", {0, 0}), caption, 17, palette::blue, true);
    return b.gameObject();
}

void buildLogin(engine::World& world) {
    defineLayers();
    camera(world);

    // The client comes with this scene; a copy from an earlier load removes itself.
    auto& client = world.createObject("ServerComunication");
    client.tag = MyConstant::TAG_SERVER_COMUNICATION;
    client.addComponent<ServerComunication>();

    auto& scene = world.createObject("LoginScene");
    picture(node(scene, "Background", {0, 0}), "rect", {12, 22}, palette::navy);
    auto& road = node(scene, "Road", {0, -7.3f});
    picture(road, "rect", {12, 1.1f}, palette::asphalt);
    for (int i = -5; i <= 5; ++i)
        picture(node(road, "Dash", {0.9f * static_cast<float>(i), 0}), "pill", {0.45f, 0.08f}, {1, 1, 1, 0.7f}, 1);
    picture(node(road, "CarOnRoad", {-2.2f, 0.24f}), "road_xe_5", {1.0f, 0.58f}, palette::white, 2);
    picture(node(road, "CarOnRoad", {1.9f, -0.24f}), "road_xe_14", {1.0f, 0.58f}, palette::white, 2);
    buildTitle(scene);

    auto& managerObject = node(scene, "LoginSceneManager", {0, 0});
    auto& manager = managerObject.addComponent<LoginSceneManager>();
    manager.toastMessage = &toast(scene, -6.3f);
    manager.dialogConnecting = &waitingOverlay(scene, "dialogConnecting", "Connecting...");
    manager.fadeInObject = &fadeIn(scene);
    auto& loading = waitingOverlay(scene, "dialogLoading", "Loading...");

    // Sign-in form: shown first, since it hears the automatic login's answer.
    auto& signinObject = formPanel(scene, "GroupSignin", "SIGN IN");
    auto& signin = signinObject.addComponent<GroupSignin>();
    manager.groupSignin = &signin;
    signin.loginSceneManager = &manager;
    signin.dialogLoading = &loading;
    signin.inputEmail = &textField(signinObject, "inputEmail", {0, 2.5f}, 6.6f, "E-mail");
    signin.inputPassword = &textField(signinObject, "inputPassword", {0, 1.3f}, 6.6f, "Password", true);
    signin.inputPassword->onSubmit.subscribe(&signin, [&signin](const std::string&) { signin.signIn(); });
    captionButton(signinObject, "btnSignIn", {0, 0.05f}, {6.6f, 1.0f}, "SIGN IN", palette::teal,
                  [&signin] { signin.signIn(); });
    smallLink(signinObject, "btnForgotPassword", {0, -0.9f}, "Forgot password?",
              [&signin] { signin.forgotPassword(); });
    captionButton(signinObject, "btnPlayAsGuest", {0, -1.9f}, {6.6f, 1.0f}, "PLAY AS GUEST", palette::orange,
                  [&signin] { signin.requestPlayAsGuest(); });
    smallLink(signinObject, "btnOpenSignUp", {0, -2.95f}, "Create an account", [&signin] { signin.openGroupSignUp(); });
    signin.btnResend = &smallLink(signinObject, "btnResend", {0, -3.7f}, "Send the confirmation e-mail again",
                                  [&signin] { signin.resendEmail(); });
    signin.btnResend->setActive(false);

    auto& signupObject = formPanel(scene, "GroupSignUp", "CREATE ACCOUNT");
    auto& signup = signupObject.addComponent<GroupSignUp>();
    signup.loginSceneManager = &manager;
    signup.groupSignin = &signin;
    signup.groupSignIn = &signinObject;
    signup.dialogLoading = &loading;
    signup.inputEmail = &textField(signupObject, "inputEmail", {0, 2.6f}, 6.6f, "E-mail");
    signup.inputPassword = &textField(signupObject, "inputPassword", {0, 1.55f}, 6.6f, "Password", true);
    signup.inputConfirmPassword =
        &textField(signupObject, "inputConfirmPassword", {0, 0.5f}, 6.6f, "Confirm password", true);
    signup.inputReferral = &textField(signupObject, "inputReferral", {0, -0.55f}, 6.6f, "Invite code (optional)");
    for (auto* field : {signup.inputConfirmPassword, signup.inputReferral})
        field->onSubmit.subscribe(&signup, [&signup](const std::string&) { signup.Register(); });
    captionButton(signupObject, "btnRegister", {0, -1.75f}, {6.6f, 1.0f}, "REGISTER", palette::teal,
                  [&signup] { signup.Register(); });
    smallLink(signupObject, "btnOpenSignIn", {0, -2.8f}, "I have an account", [&signup] { signup.openGroupSignIn(); });
    signup.btReSend = &smallLink(signupObject, "btReSend", {0, -3.6f}, "Send the confirmation e-mail again",
                                 [&signup] { signup.resendEmail(); });
    signup.btReSend->setActive(false);
    signupObject.setActive(false);
    signin.groupSignUp = &signupObject;
}

}  // namespace

void registerLoginScene(engine::World& world) { world.registerScene("Login", buildLogin); }
