// The account menu: its main list (name, level, experience, the entries),
// the wallet, profile, help and password submenus, and the links.
#include "app/scene/account_menu.h"

#include "app/scene/installers.h"
#include "core/game_controller.h"
#include "engine/ui/tween.h"
#include "features/dialog_menu.h"
#include "features/profile_sub_menu.h"
#include "features/wallet_sub_menu.h"
#include "login/change_password_submenu.h"
#include "shell/ui_controller.h"

using namespace scenekit;

namespace {

// submenu() takes 0.4 off the width and 1.6 off the height, which leaves a panel of 8.0 by 10.0;
// the field width of 7.0 has to stay inside that.
constexpr Vec2 kMenuSize{8.4f, 11.6f};
constexpr float kFieldWidth = 7.0f;

// Null until installAccountMenu has set ui.dialogMenu, so whoever gets the menu through
// accountMenu() has to check it.
DialogMenu* menuOf(const UIController& ui) {
    return ui.dialogMenu ? ui.dialogMenu->getComponent<DialogMenu>() : nullptr;
}

// Enter in any of the fields sends the form.
void submitOnEnter(std::initializer_list<engine::TextInput*> fields, const void* owner, std::function<void()> send) {
    // Each field keeps its own copy of send, as the parameter is gone once this returns. The
    // submitted text is ignored: the handler is the same whichever field Enter was pressed in.
    for (auto* field : fields) field->onSubmit.subscribe(owner, [send](const std::string&) { send(); });
}

// Builds the front page and leaves pointers to its labels in the UIController, which can then fill
// them in. The texts given here are only what shows until that happens.
void buildMainList(GameSceneParts& parts, DialogMenu& menu) {
    auto& ui = parts.uiController;
    auto& group = node(menu.gameObject(), "groupMenu", {0, 0});
    menu.groupMenu = &group;
    auto& avatar = node(group, "Avatar", {-2.9f, 4.0f});
    picture(avatar, "circle", {1.3f, 1.3f}, palette::teal);
    icon(avatar, "icon_person", {0, 0.02f}, 0.8f);
    ui.lblUserNameInMenu = &text(node(group, "lblUserNameInMenu", {-2.0f, 4.3f}), "Player", 24, palette::ink, true,
                                 engine::TextAlign::Left);
    ui.lblLevelInMenu = &text(node(group, "lblLevelInMenu", {-2.0f, 3.7f}), "Level 1", 20, palette::ink, false,
                              engine::TextAlign::Left);
    auto& barBack = node(group, "BarInMenu", {0, 2.85f});
    picture(barBack, "pill", {7.2f, 0.42f}, palette::slot);
    ui.lblBarInMenu = &picture(node(barBack, "lblBarInMenu", {0, 0}), "pill", {7.2f, 0.42f}, palette::levelGreen);
    // The fill has the same size as the slot behind it, so it must start at 0 or the bar would
    // look full beside "0 / 0".
    ui.lblBarInMenu->fillAmount = 0;
    ui.lblExpInMenu = &text(node(barBack, "lblExpInMenu", {0, 0.01f}), "0 / 0", 15, palette::ink, true);

    struct Entry {
        const char* name;
        const char* caption;
        Color color;
        // A pointer to a member lets one loop wire all the buttons; an entry's method must take no
        // arguments and return nothing.
        void (DialogMenu::*open)();
    };
    const Entry entries[] = {
        {"btnWallet", "WALLET", palette::blue, &DialogMenu::openWallet},
        {"btnProfile", "PROFILE", palette::teal, &DialogMenu::openProfile},
        {"btnYourCars", "MY VIP CARS", palette::purple, &DialogMenu::openYourCarMenu},
        {"btnReferral", "REFERRALS", palette::pink, &DialogMenu::openRefferalProgram},
        {"btnChangePassword", "PASSWORD", palette::navyLight, &DialogMenu::openChangePassword},
        {"btnHelp", "HELP", palette::orange, &DialogMenu::openHelp},
        {"btnCommunity", "COMMUNITY", palette::blue, &DialogMenu::openSocial},
        {"btnContact", "CONTACT US", palette::teal, &DialogMenu::openContact},
    };
    // Two columns, filled row by row: i % 2 picks the side and the integer division i / 2 the row,
    // so i = 5 lands at x 1.85, y -0.6. The bound 8 has to follow the size of entries, and a fifth
    // row at y -3.0 would run into the bind button at -2.85.
    for (int i = 0; i < 8; ++i) {
        const Vec2 pos{i % 2 == 0 ? -1.85f : 1.85f, 1.8f - 1.2f * static_cast<float>(i / 2)};
        // Copied out of the table, because entries is local and the click comes long after this
        // function has returned. The menu can be captured by reference, as the buttons hang below
        // its own object.
        auto open = entries[i].open;
        captionButton(group, entries[i].name, pos, {3.5f, 0.9f}, entries[i].caption, entries[i].color,
                      [&menu, open] { (menu.*open)(); });
    }
    auto& bind = captionButton(group, "btBindAccount", {0, -2.85f}, {7.2f, 0.9f}, "BIND ACCOUNT", palette::orange,
                               [&ui] { ui.openDialogBindAccount(); });
    bind.gameObject().setActive(false);  // shown to guests only
    // The pointer is kept so that the hidden button can be switched on later; nothing in this
    // function does so.
    ui.btBindAccount = &bind.gameObject();
    captionButton(group, "btnLogout", {0, -3.95f}, {7.2f, 0.9f}, "LOG OUT", palette::red, [&menu] { menu.logOut(); });
}

// The WalletSubMenu component sits on the submenu's outer object, while its labels and fields hang
// on bg. The hint about level and amount is plain text: no check is made here, and both the button
// and Enter go straight to clickTransfer.
void buildWallet(GameSceneParts& parts, DialogMenu& menu) {
    auto [object, bg] = submenu(menu, "WalletSubMenu", "WALLET");
    menu.walletMenu = &object;
    auto& wallet = object.addComponent<WalletSubMenu>();
    wallet.dialogMenu = &menu;
    wallet.gamecontroller = &parts.gameController;
    auto& balance = node(bg, "Balance", {0, 2.9f});
    icon(balance, "icon_diamond", {-2.6f, 0}, 0.8f);
    wallet.lblDEder =
        &text(node(balance, "lblDEder", {-2.0f, 0}), "0.00000", 30, palette::blue, true, engine::TextAlign::Left);
    auto& info = text(node(bg, "lblInfo", {0, 1.75f}),
                      "Send DEder to another player's ID: from level 15, more than 50 at a time.", 17, palette::ink);
    info.wrapWidth = kFieldWidth;
    wallet.ipToID = &textField(bg, "ipToID", {0, 0.5f}, kFieldWidth, "Player ID");
    wallet.ipToID->textLabel->fontSize = 15;  // an ID is long
    wallet.ipDEder = &textField(bg, "ipDEder", {0, -0.65f}, kFieldWidth, "Amount of DEder", FieldType::Decimal);
    captionButton(bg, "btnTransfer", {0, -2.0f}, {kFieldWidth, 1.0f}, "TRANSFER", palette::teal,
                  [&wallet] { wallet.clickTransfer(); });
    wallet.lblTransferState = &text(node(bg, "lblTransferState", {0, -3.0f}), "", 18, palette::ink, true);
    wallet.lblTransferState->wrapWidth = kFieldWidth;
    submitOnEnter({wallet.ipToID, wallet.ipDEder}, &wallet, [&wallet] { wallet.clickTransfer(); });
}

void buildProfile(GameSceneParts& parts, DialogMenu& menu) {
    auto [object, bg] = submenu(menu, "ProfileSubMenu", "PROFILE");
    menu.profileMenu = &object;
    auto& profile = object.addComponent<ProfileSubMenu>();
    profile.gameController = &parts.gameController;
    // Addresses and e-mails run long: their rows use a smaller type.
    auto field = [&parent = bg](const char* name, const char* caption, float y, float size) {
        // The card is named after the value with "Row" added, so "lblEmailRow" holds "lblCaption"
        // and "lblEmail". The rows are placed 1.15 apart and the cards are 1.0 high, which leaves
        // a gap of 0.15.
        auto& row = node(parent, std::string(name) + "Row", {0, y});
        picture(row, "round", {7.4f, 1.0f}, {1, 1, 1, 0.7f});
        text(node(row, "lblCaption", {-3.45f, 0.22f}), caption, 14, palette::navyLight, false, engine::TextAlign::Left);
        auto* value = &text(node(row, name, {-3.45f, -0.15f}), "", size, palette::ink, true, engine::TextAlign::Left);
        // The text starts 3.45 left of the centre, so 6.9 ends it 3.45 to the right, 0.25 short of
        // the edge of the 7.4 wide card.
        value->maxWidth = 6.9f;  // never past the card
        return value;
    };
    profile.lblEmail = field("lblEmail", "E-MAIL", 3.0f, 14);
    profile.lblEmail->bold = false;
    profile.lblExp = field("lblExp", "EXPERIENCE", 1.85f, 19);
    profile.lblReferral = field("lblReferral", "REFERRAL CODE", 0.7f, 19);
    // An ID is 42 characters: in the regular type it fits the card's width, and
    // the copy button sits on the caption's line, clear of it.
    profile.lblID = field("lblID", "ID", -0.45f, 12);
    profile.lblID->bold = false;
    profile.lblDEder = field("lblDEder", "DEDER", -1.6f, 19);
    // Placed on bg rather than in the row, so its position has to follow the ID row by hand: that
    // row is at -0.45 and its caption at about -0.23. The button reaches from -0.4 to 0.0, above
    // the ID at -0.6.
    auto& copy = captionButton(bg, "btnCopy", {3.0f, -0.2f}, {1.2f, 0.4f}, "COPY", palette::blue,
                               [&profile] { profile.clickCopy(); });
    // captionButton offers no type size, so the label it made is looked up and shrunk to fit a
    // button only 0.4 high.
    copy.gameObject().getComponentInChildren<engine::Label>()->fontSize = 12;
}

void buildHelp(DialogMenu& menu) {
    auto [object, bg] = submenu(menu, "FAQSubMenu", "HELP");
    menu.FAQSubMenu = &object;
    const char* lines[] = {
        "Drag a car onto another of the same level to merge them into the next level.",
        "Drop a car on the road: every 3 seconds it pays gold.",
        "VIP cars earn DEder for as long as they live.",
        "From level 15 the wallet sends DEder to other players.",
    };
    // The lines sit 1.2 apart, from 3.0 down to -0.6, and each may wrap within the field width.
    // Another line needs a higher bound and would come at -1.8, close above the button at -2.6.
    for (int i = 0; i < 4; ++i) {
        auto& line = text(node(bg, "lblHelp" + std::to_string(i + 1), {0, 3.0f - 1.2f * static_cast<float>(i)}),
                          lines[i], 18, palette::ink);
        line.wrapWidth = kFieldWidth;
    }
    captionButton(bg, "btnHelpPage", {0, -2.6f}, {kFieldWidth, 1.0f}, "MORE ON THE HELP PAGE", palette::orange,
                  [&menu] { menu.openFAQ(); });
}

// The form only gets its pointers here. Enter in any of the three fields sends it with whatever
// the other two hold, so requestChangePassword has to cope with fields still empty.
void buildChangePassword(GameSceneParts& parts, DialogMenu& menu) {
    auto [object, bg] = submenu(menu, "ChangePasswordSubmenu", "CHANGE PASSWORD");
    menu.changePasswordSubmenu = &object;
    auto& form = object.addComponent<ChangePasswordSubmenu>();
    form.dialogMenu = &menu;
    form.gamecontroller = &parts.gameController;
    form.ipCurrentPass =
        &textField(bg, "ipCurrentPass", {0, 2.6f}, kFieldWidth, "Current password", FieldType::Password);
    form.ipNewPass = &textField(bg, "ipNewPass", {0, 1.4f}, kFieldWidth, "New password", FieldType::NewPassword);
    form.ipConfirmPass =
        &textField(bg, "ipConfirmPass", {0, 0.2f}, kFieldWidth, "New password again", FieldType::NewPassword);
    captionButton(bg, "btnChangePasswordConfirm", {0, -1.2f}, {kFieldWidth, 1.0f}, "CHANGE PASSWORD", palette::teal,
                  [&form] { form.requestChangePassword(); });
    submitOnEnter({form.ipCurrentPass, form.ipNewPass, form.ipConfirmPass}, &form,
                  [&form] { form.requestChangePassword(); });
}

}  // namespace

DialogMenu* accountMenu(GameSceneParts& parts) { return menuOf(parts.uiController); }

// Makes two nodes with separate jobs: the outer object is what gets switched on and off and
// carries the submenu's component, while bg holds the visible parts. Whatever is built on bg is
// placed from the panel's centre, 0.5 below the dialog's, with the top edge at 5.0 and the title
// at 4.45.
Submenu submenu(DialogMenu& menu, const std::string& name, const std::string& title) {
    auto& object = node(menu.gameObject(), name, {0, 0});
    auto& bg = node(object, "bg", {0, -0.5f});
    picture(bg, "dialog_panel", {kMenuSize.x - 0.4f, kMenuSize.y - 1.6f}, palette::cream);
    // The tween scales bg, so the panel and everything built on it grow together from 0.85 to full
    // size.
    auto& grow = bg.addComponent<engine::TweenScale>();
    grow.from = {0.85f, 0.85f, 1};
    grow.to = {1, 1, 1};
    grow.duration = 0.2f;
    grow.animationCurve = engine::AnimationCurve::overshoot();
    text(node(bg, "lblTitle", {0, 4.45f}), title, 24, palette::ink, true);
    // Starts hidden, so a new submenu does not cover the main list; the builders add their parts
    // while it is inactive.
    object.setActive(false);
    return {object, bg};
}

engine::GameObject& listRow(engine::World& world, engine::GameObject* parent, const std::string& name, float height) {
    auto& row = world.createObject(name, parent);
    picture(row, "round", {7.3f, height - 0.12f}, {1, 1, 1, 0.75f});
    return row;
}

// The menu's own pointers are set before the builders run, and each builder then stores its
// submenu in the menu. A new submenu needs a builder called here and a pointer in DialogMenu.
void installAccountMenu(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    DialogLook look{"DialogMenu", "ACCOUNT", palette::teal, kMenuSize, ""};
    auto& object = dialog(parts.root, look);
    ui.dialogMenu = &object;
    auto& menu = object.addComponent<DialogMenu>();
    menu.uiController = &ui;
    menu.gameController = &parts.gameController;
    // Copied once, so ui.dialogLoading has to be set before this runs; a later change would not
    // reach the menu.
    menu.dialogLoading = ui.dialogLoading;
    // The close button comes from dialog(). Assigning onClick replaces any action it already had,
    // so that closing goes through the menu.
    if (auto* close = object.findChild("btnClose"))
        close->getComponent<engine::Button>()->onClick = {[&menu] { menu.clickClose(); }};
    buildMainList(parts, menu);
    buildWallet(parts, menu);
    buildProfile(parts, menu);
    buildHelp(menu);
    buildChangePassword(parts, menu);
}
