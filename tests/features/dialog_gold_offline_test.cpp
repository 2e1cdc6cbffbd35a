/*
 * Drives the offline earnings popup by calling its show methods on a hand-built dialog and reading
 * back the texts, picture and active flags. The popup starts hidden, and showing an amount opens
 * it and starts a three-second wait that ends in a closing animation. Gold and DEder share the
 * same labels, so several tests call the methods one after another to see that nothing of an
 * earlier amount stays behind. Times given to runUntil count from the start of the test, not from
 * the previous call.
 */
#include "features/dialog_gold_offline.h"

#include <gtest/gtest.h>

#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "shell/ui_scale_animation.h"
#include "tests/shell/shell_fixture.h"

namespace {

class GoldOfflinePopup : public ShellTest {
protected:
    engine::GameObject* dialog = nullptr;
    DialogGoldOffline* popup = nullptr;
    void SetUp() override {
        // The base SetUp has to run first, because world is used right after it.
        ShellTest::SetUp();
        world->build([&] {
            dialog = &world->createObject("DialogGoldOffline");
            dialog->addComponent<UIScaleAnimation>().animatedObject = dialog;
            popup = &dialog->addComponent<DialogGoldOffline>();
            popup->lblCoinAmount = &dialog->addChild("lblCoinAmount").addComponent<engine::Label>();
            popup->lblDEderAmount = &dialog->addChild("lblDEderAmount").addComponent<engine::Label>();
            popup->iconEarned = &dialog->addChild("icon").addComponent<engine::Sprite>();
            popup->lblEarned = &dialog->addChild("lblEarned").addComponent<engine::Label>();
            // Left inactive, so a test that sees the dialog shown knows that the popup itself
            // switched it on.
            dialog->setActive(false);
        });
    }
    bool shown() const { return dialog->activeSelf(); }
    // Reads the label's own flag, so the answer does not depend on whether the dialog around it is
    // active.
    bool dederShown() const { return popup->lblDEderAmount->gameObject().activeSelf(); }
};

TEST_F(GoldOfflinePopup, ShowsTheShortGoldFormAndClosesItselfThreeSecondsLater) {
    popup->showOfflineGold(1'234'567);
    EXPECT_TRUE(shown());
    EXPECT_EQ(popup->lblCoinAmount->text, "1M Gold");
    EXPECT_FALSE(dederShown());
    runUntil(0.3);
    EXPECT_FLOAT_EQ(dialog->transform().localScale.x, 1);  // opened with the scale animation
    runUntil(3.25);
    EXPECT_TRUE(shown());  // closing: the animation ends 0.3 s after the 3 s
    runUntil(3.35);
    EXPECT_FALSE(shown());
}

TEST_F(GoldOfflinePopup, ASecondLineTellsOfTheDEderOnlyWhenThereIsSome) {
    popup->showOfflineGold(6100);
    popup->showOfflineDEder(0);
    EXPECT_FALSE(dederShown());
    popup->showOfflineDEder(0.324f);
    EXPECT_TRUE(dederShown());
    EXPECT_EQ(popup->lblDEderAmount->text, "+0.32400 DEder");
    popup->showOfflineGold(900);  // a later settlement without DEder drops the line
    EXPECT_EQ(popup->lblCoinAmount->text, "900 Gold");
    EXPECT_FALSE(dederShown());
}

TEST_F(GoldOfflinePopup, DEderAloneTakesTheAmountLineUnderItsOwnPictureUntilGoldComesAgain) {
    popup->showOfflineGold(6100);
    popup->showOfflineDEder(0.324f);
    popup->showOfflineDEderOnly(0.648f);
    EXPECT_TRUE(shown());
    EXPECT_EQ(popup->lblCoinAmount->text, "0.64800 DEder");
    EXPECT_EQ(popup->lblEarned->text, "your VIP cars earned");
    EXPECT_EQ(popup->iconEarned->spriteName, "icon_diamond");
    EXPECT_FALSE(dederShown());  // no second line repeating it
    // Kept to check that the smaller size used for a long amount is undone exactly when a short
    // one follows.
    const float size = popup->lblCoinAmount->fontSize;
    popup->showOfflineDEderOnly(233.28f);  // a month away: smaller, to stay on the card
    EXPECT_EQ(popup->lblCoinAmount->text, "233.28000 DEder");
    EXPECT_LT(popup->lblCoinAmount->fontSize, size);
    popup->showOfflineGold(900);
    EXPECT_EQ(popup->lblCoinAmount->text, "900 Gold");
    EXPECT_EQ(popup->lblCoinAmount->fontSize, size);
    EXPECT_EQ(popup->lblEarned->text, "your cars earned");
    EXPECT_EQ(popup->iconEarned->spriteName, "icon_coin");
}

TEST_F(GoldOfflinePopup, ANewAmountWhileShownCountsItsThreeSecondsAgain) {
    popup->showOfflineGold(6100);
    runUntil(2);
    popup->showOfflineGold(7200);
    // The first showing alone would have been gone at 3 + 0.3 = 3.3 s. Counted again from 2 s, the
    // end moves to 5.3 s, just before the last check at 5.35 s.
    runUntil(3.5);
    EXPECT_TRUE(shown());
    EXPECT_EQ(popup->lblCoinAmount->text, "7K Gold");
    runUntil(5.35);
    EXPECT_FALSE(shown());
}

}  // namespace
