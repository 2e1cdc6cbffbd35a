// The "Login" scene: the server client, then every installer in drawing order.
#include "app/game_app.h"
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "core/my_constant.h"
#include "login/login_scene_manager.h"
#include "server/server_comunication.h"

using namespace scenekit;

namespace {

void buildLogin(engine::World& world, engine::SpriteRegistry& sprites, GameSession& session) {
    defineLayers();
    camera(world);

    // The client comes with this scene; a copy from an earlier load removes itself.
    auto& client = world.createObject("ServerComunication");
    client.tag = MyConstant::TAG_SERVER_COMUNICATION;
    client.addComponent<ServerComunication>();

    auto& scene = world.createObject("LoginScene");
    installLoginBackdrop(scene);
    auto& manager = node(scene, "LoginSceneManager", {0, 0}).addComponent<LoginSceneManager>();
    LoginSceneParts parts{world, scene, manager, sprites, session};
    installLoginManager(parts);
    installSignIn(parts);
    installSignUp(parts);
    installLoginRecovery(parts);
    installLoginMusic(parts);
    installFocusRing(parts);
}

}  // namespace

void registerLoginScene(engine::World& world, engine::SpriteRegistry& sprites, GameSession& session) {
    world.registerScene("Login", [&sprites, &session](engine::World& w) { buildLogin(w, sprites, session); });
}
