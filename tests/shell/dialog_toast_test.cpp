/*
 * Checks the opening and closing animation of dialogs, then the toast that is built on it. Each
 * fixture builds its object inactive and wired up, and a test triggers a change, steps 10 ms
 * frames and reads scale, visibility or text. Times given to runUntil count from the start of the
 * test, not from the last action, so an expected instant is the moment of the action plus the 0.1
 * s delay plus the way along the 0.2 s curve.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/ui/curve.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "shell/toast_message.h"
#include "shell/ui_scale_animation.h"
#include "tests/shell/shell_fixture.h"

using engine::GameObject;

class DialogTest : public ShellTest {
protected:
    GameObject* dialog = nullptr;
    UIScaleAnimation* anim = nullptr;
    void SetUp() override {
        ShellTest::SetUp();
        // The dialog is hidden before the build ends, so each test begins with a closed one and
        // its own first action starts the animation.
        world->build([&] {
            dialog = &world->createObject("dialogShop");
            anim = &dialog->addComponent<UIScaleAnimation>();
            anim->animatedObject = dialog;
            dialog->setActive(false);
        });
    }
    float scale() const { return dialog->transform().localScale.x; }
};

TEST_F(DialogTest, OpenFollowsTheCurveAfterTheDelay) {
    anim->open();
    EXPECT_TRUE(dialog->activeSelf());
    // Supplies the one expected value that is no round number: at 0.15 s, 0.05 of the curve's 0.2
    // s have passed, which is a quarter.
    const auto curve = engine::AnimationCurve::overshoot();
    struct Instant {
        double at;
        float scale;
    };
    // The 0.1 s delay, then 0.2 s along the curve: 1.2 at 70 %, 1 at the end.
    const Instant instants[] = {{0, 0}, {0.05, 0}, {0.15, curve.evaluate(0.25f)}, {0.24, 1.2f}, {0.3, 1}, {1, 1}};
    for (const auto& i : instants) {
        // Goes forward only, so the instants must be listed in rising order.
        runUntil(i.at);
        EXPECT_NEAR(scale(), i.scale, 2e-3f) << "at " << i.at << " s";
    }
    EXPECT_TRUE(dialog->activeSelf());
}

TEST_F(DialogTest, CloseShrinksPastZeroAndHidesAfterThreeTenths) {
    anim->open();
    runUntil(1);
    anim->close();
    EXPECT_FLOAT_EQ(scale(), 1);
    // Closing began at 1 s: 0.1 s of delay and 70 % of 0.2 s lead to 1.24 s. The curve stands at
    // 1.2 there, and 1 - 1.2 gives -0.2.
    runUntil(1.24);
    EXPECT_NEAR(scale(), -0.2f, 2e-3f);  // the same curve, mirrored
    // Hiding is due at 1.3 s; looking a frame before and a frame after keeps rounding in the frame
    // sum from mattering.
    runUntil(1.29);
    EXPECT_TRUE(dialog->activeSelf());
    runUntil(1.31);
    EXPECT_FALSE(dialog->activeSelf());
}

TEST_F(DialogTest, OpenDuringAnUnfinishedCloseKeepsItShown) {
    anim->open();
    runUntil(1);
    anim->close();
    runUntil(1.2);
    // The close begun at 1 s would hide the dialog at 1.3 s. Opening has to cancel that, which the
    // check at 3 s proves.
    anim->open();
    EXPECT_FLOAT_EQ(scale(), 0);  // restarts from nothing
    runUntil(3);
    EXPECT_TRUE(dialog->activeSelf());
    EXPECT_FLOAT_EQ(scale(), 1);
}

TEST_F(DialogTest, CloseDuringAnOpenJumpsToFullSizeFirst) {
    anim->open();
    runUntil(0.15);
    ASSERT_LT(scale(), 0.9f);
    // Closing starts from scale 1 whatever the opening had reached, so it takes its full time:
    // 0.15 + 0.3 puts the hiding at 0.45 s, between the two looks below.
    anim->close();
    EXPECT_FLOAT_EQ(scale(), 1);
    runUntil(0.44);
    EXPECT_TRUE(dialog->activeSelf());
    runUntil(0.46);
    EXPECT_FALSE(dialog->activeSelf());
}

TEST_F(DialogTest, HiddenAtOnceOrShownByActivationPlaysTheWholeOpen) {
    anim->open();
    runUntil(1);
    dialog->setActive(false);  // hidden without animation
    EXPECT_FALSE(dialog->activeSelf());
    runUntil(2);
    dialog->setActive(true);  // plain activation also animates
    EXPECT_FLOAT_EQ(scale(), 0);
    runUntil(2.24);
    EXPECT_NEAR(scale(), 1.2f, 2e-3f);
    runUntil(3);
    EXPECT_TRUE(dialog->activeSelf());
    EXPECT_FLOAT_EQ(scale(), 1);
}

class ToastTest : public ShellTest {
protected:
    GameObject* toast = nullptr;
    ToastMessage* message = nullptr;
    engine::Label* label = nullptr;
    void SetUp() override {
        ShellTest::SetUp();
        world->build([&] {
            toast = &world->createObject("ToastMessage");
            // The toast opens and closes through the same component as a dialog, so the 0.3 s for
            // each apply to it as well.
            toast->addComponent<UIScaleAnimation>().animatedObject = toast;
            auto& msg = toast->addChild("msg");
            label = &msg.addComponent<engine::Label>();
            message = &toast->addComponent<ToastMessage>();
            message->msg = &msg;
            message->mark = &toast->addChild("ToastMark").addComponent<engine::Sprite>();
            toast->setActive(false);
        });
    }
};

TEST_F(ToastTest, NewestTextShowsAtOnceAndTheCloseCountsFromIt) {
    message->show("Saved", ToastTone::Good);
    EXPECT_EQ(label->text, "Saved");
    EXPECT_TRUE(toast->activeSelf());
    runUntil(1);
    EXPECT_FLOAT_EQ(toast->transform().localScale.x, 1);
    // Restarts the three seconds. Counted from the first show, the toast would begin to close at 3
    // s and be gone by 3.3 s; counted from this one it closes at 4 s and is hidden at 4.3 s.
    message->show("No slot left.", ToastTone::Bad);
    EXPECT_EQ(label->text, "No slot left.");
    EXPECT_FLOAT_EQ(toast->transform().localScale.x, 0);  // its open plays again
    runUntil(3.5);                                        // the first show's 3 s have passed
    EXPECT_TRUE(toast->activeSelf());
    EXPECT_FLOAT_EQ(toast->transform().localScale.x, 1);
    runUntil(4.25);  // 3 s after the second show: closing
    EXPECT_TRUE(toast->activeSelf());
    runUntil(4.35);
    EXPECT_FALSE(toast->activeSelf());
    runUntil(10);
    EXPECT_FALSE(toast->activeSelf());
}

TEST_F(ToastTest, TheMarkSaysTheNewestToastsToneByItsPicture) {
    // Three different pictures, so that a grey screen still tells good news from a refusal.
    std::set<std::string> pictures;
    // Good is asked for twice: four inserts leaving three pictures show that a tone keeps its
    // picture and that no two tones share one.
    for (ToastTone tone : {ToastTone::Good, ToastTone::Bad, ToastTone::Note, ToastTone::Good})
        pictures.insert(ToastMessage::markPicture(tone));
    EXPECT_EQ(pictures.size(), 3u);
    message->show("Saved", ToastTone::Good);
    EXPECT_EQ(message->mark->spriteName, ToastMessage::markPicture(ToastTone::Good));
    message->show("No slot left.", ToastTone::Bad);  // replaces the showing one at once, mark included
    EXPECT_EQ(message->mark->spriteName, ToastMessage::markPicture(ToastTone::Bad));
    EXPECT_EQ(message->tone, ToastTone::Bad);
}

TEST_F(ToastTest, TextIsShownUnchanged) {
    const std::string longText(300, 'x');
    message->show(longText, ToastTone::Note);
    EXPECT_EQ(label->text, longText);
}
