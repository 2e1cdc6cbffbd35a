#pragma once
// Every feature's installer. A scene is the list of its installers
// (app/game_scene.cpp, app/login_scene.cpp); adding a feature adds its file
// under app/scene/, one line here and one line in its scene's list.
#include "app/scene/parts.h"

// ---- "GamePlay" ----
void installRoad(GameSceneParts& parts);
void installBoard(GameSceneParts& parts);
void installTopBar(GameSceneParts& parts);
void installOfflineMarker(GameSceneParts& parts);
void installBottomBar(GameSceneParts& parts);
void installToast(GameSceneParts& parts);
void installSpin(GameSceneParts& parts);
void installShop(GameSceneParts& parts);
void installLeaderboard(GameSceneParts& parts);
void installAccountMenu(GameSceneParts& parts);
void installVipCarList(GameSceneParts& parts);       // after the account menu
void installReferralProgram(GameSceneParts& parts);  // after the account menu
void installBindAccount(GameSceneParts& parts);      // the bind form and the guest-logout confirmation
void installMergeReward(GameSceneParts& parts);
void installNotEnoughMoney(GameSceneParts& parts);
void installGoldOffline(GameSceneParts& parts);
void installGameMusic(GameSceneParts& parts);
void installLevelUp(GameSceneParts& parts);
void installSettings(GameSceneParts& parts);  // the gear goes on the top bar
void installTutorial(GameSceneParts& parts);  // over the board and the bars, under the dialogs
void installWatchAdForGold(GameSceneParts& parts);
void installFreeCountRefill(GameSceneParts& parts);  // the spin and advert counters' return each day
void installAdverts(GameSceneParts& parts);          // the advert manager and the overlay a playing advert fills
void installGameOverlays(GameSceneParts& parts);     // the loading wait and the fade-in, on the top layers
void installFocusRing(GameSceneParts& parts);        // the keyboard's focus, over the dialogs

// ---- "Login" ----
void installLoginBackdrop(engine::GameObject& scene);  // before the manager exists
void installLoginManager(LoginSceneParts& parts);
void installSignIn(LoginSceneParts& parts);
void installSignUp(LoginSceneParts& parts);
void installLoginRecovery(LoginSceneParts& parts);  // after the manager and the sign-in form
void installLoginMusic(LoginSceneParts& parts);
void installFocusRing(LoginSceneParts& parts);
