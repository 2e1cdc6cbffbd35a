// The car colours as players with the three common colour-vision deficiencies
// see them: every two neighbouring levels must stay clearly apart; and the
// states the screen shows by colour are told by a word or a shape as well. The eye is
// simulated with the full-severity dichromat matrices of Machado, Oliveira and
// Fernandes (2009) on linear sRGB, and the difference is CIEDE2000 in CIELAB (D65).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/art.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/render.h"
#include "engine/ui/sprite.h"
#include "engine/ui/sprite_registry.h"
#include "shell/toast_message.h"
#include "shell/ui_controller.h"
#include "tests/scenario/board_session.h"

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

struct Vision {
    const char* name;
    Matrix m;
};

const Vision kVisions[] = {
    {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protanopia",
     {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia",
     {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",
     {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
};

struct Lab {
    double L, a, b;
};

double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// An sRGB colour as seen through `m`, in CIELAB.
Lab seen(engine::Color c, const Matrix& m) {
    const double in[3] = {toLinear(c.r), toLinear(c.g), toLinear(c.b)};
    double rgb[3];
    for (int i = 0; i < 3; ++i) rgb[i] = std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0);
    const double x = 0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2];
    const double y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
    const double z = 0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2];
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    const double fx = f(x / 0.95047), fy = f(y), fz = f(z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double radians(double d) { return d * 3.14159265358979323846 / 180; }
double degrees(double r) { return r * 180 / 3.14159265358979323846; }

double ciede2000(Lab p, Lab q) {
    const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b), cBar = (c1 + c2) / 2;
    const double c7 = std::pow(cBar, 7), g = 0.5 * (1 - std::sqrt(c7 / (c7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
    const double c1p = std::hypot(a1, p.b), c2p = std::hypot(a2, q.b);
    auto hue = [](double b, double a) {
        return a == 0 && b == 0 ? 0.0 : std::fmod(degrees(std::atan2(b, a)) + 360, 360);
    };
    const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
    double dh = 0;
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dL = q.L - p.L, dC = c2p - c1p, dH = 2 * std::sqrt(c1p * c2p) * std::sin(radians(dh / 2));
    const double lBar = (p.L + q.L) / 2, cBarP = (c1p + c2p) / 2;
    double hBar = h1 + h2;
    if (c1p * c2p != 0) hBar = std::fabs(h1 - h2) <= 180 ? hBar / 2 : hBar < 360 ? (hBar + 360) / 2 : (hBar - 360) / 2;
    const double t = 1 - 0.17 * std::cos(radians(hBar - 30)) + 0.24 * std::cos(radians(2 * hBar)) +
                     0.32 * std::cos(radians(3 * hBar + 6)) - 0.20 * std::cos(radians(4 * hBar - 63));
    const double dTheta = 30 * std::exp(-std::pow((hBar - 275) / 25, 2));
    const double cp7 = std::pow(cBarP, 7), rc = 2 * std::sqrt(cp7 / (cp7 + std::pow(25.0, 7)));
    const double sl = 1 + 0.015 * std::pow(lBar - 50, 2) / std::sqrt(20 + std::pow(lBar - 50, 2));
    const double sc = 1 + 0.045 * cBarP, sh = 1 + 0.015 * cBarP * t;
    const double rt = -std::sin(radians(2 * dTheta)) * rc;
    return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) + rt * (dC / sc) * (dH / sh));
}

struct Closest {
    double difference = 1e9;
    int level = 0;  // the lower of the two
};

// The closest pair of neighbouring levels 1..30 of `colour` through `vision`.
Closest closestNeighbours(const std::function<engine::Color(int)>& colour, const Vision& vision) {
    Closest worst;
    for (int level = 1; level < 30; ++level) {
        const double d = ciede2000(seen(colour(level), vision.m), seen(colour(level + 1), vision.m));
        if (d < worst.difference) worst = {d, level};
    }
    return worst;
}

// A clear difference: well past the few units at which two patches side by side stop looking alike.
constexpr double kClearDifference = 15;

}  // namespace

TEST(ColourVision, TheDifferenceFormulaMatchesPublishedPairs) {
    // Pairs from Sharma, Wu and Dalal's CIEDE2000 test data, through the hue wrap and the blue-region rotation.
    struct Case {
        Lab p, q;
        double expected;
    } cases[] = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, 3.1571, -77.2803}, {50, 0, -82.7485}, 2.8615},
        {{50, 0, 0}, {50, -1, 2}, 2.3669},
        {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{50, 2.5, 0}, {50, 0, -2.5}, 4.3065},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ciede2000(c.p, c.q), c.expected, 1e-4) << c.expected;
        EXPECT_NEAR(ciede2000(c.q, c.p), c.expected, 1e-4) << "reversed " << c.expected;
    }
    // A simulation keeps white white and black black, and a dichromat cannot tell red from green at one lightness.
    for (const auto& v : kVisions) {
        EXPECT_NEAR(seen({1, 1, 1, 1}, v.m).L, 100, 0.5) << v.name;
        EXPECT_NEAR(seen({0, 0, 0, 1}, v.m).L, 0, 1e-9) << v.name;
    }
    EXPECT_LT(
        ciede2000(seen(engine::Color::hex(0xB35A3C), kVisions[2].m), seen(engine::Color::hex(0x6E7A2A), kVisions[2].m)),
        ciede2000(seen(engine::Color::hex(0xB35A3C), kVisions[0].m),
                  seen(engine::Color::hex(0x6E7A2A), kVisions[0].m)) /
            3);
}

TEST(ColourVision, NeighbouringCarLevelsStayApartUnderEverySimulation) {
    std::printf("closest neighbouring levels, CIEDE2000:\n");
    for (const auto& v : kVisions) {
        const Closest c = closestNeighbours(carBodyColour, v);
        std::printf("  %-13s %5.1f (levels %d and %d)\n", v.name, c.difference, c.level, c.level + 1);
        EXPECT_GE(c.difference, kClearDifference) << v.name << ": levels " << c.level << " and " << c.level + 1;
    }
}

TEST(ColourVision, APaletteThatStepsOnlyInHueFailsTheCheck) {
    // Equal lightness and saturation, hues far apart: fine for most eyes, not for a dichromat.
    auto hueOnly = [](int level) {
        const float h = std::fmod(static_cast<float>(level - 1) * 67.0f, 360.0f) / 60, c = 0.95f * 0.72f;
        const float x = c * (1 - std::fabs(std::fmod(h, 2.0f) - 1)), m = 0.95f - c;
        const std::array<std::array<float, 3>, 6> parts{
            {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}}};
        const auto& p = parts[static_cast<std::size_t>(h) % 6];
        return engine::Color{p[0] + m, p[1] + m, p[2] + m, 1};
    };
    EXPECT_GE(closestNeighbours(hueOnly, kVisions[0]).difference, kClearDifference);
    double worst = 1e9;
    std::printf("the same with hue steps alone (the palette before):\n");
    for (const auto& v : kVisions) {
        const Closest c = closestNeighbours(hueOnly, v);
        std::printf("  %-13s %5.1f (levels %d and %d)\n", v.name, c.difference, c.level, c.level + 1);
        worst = std::min(worst, c.difference);
    }
    EXPECT_LT(worst, kClearDifference / 4);
}

// ---- states that colour alone would show ----

namespace {

PlayerData oneCarBoard() {
    PlayerData record;
    record.listCarInSlotID = {1, 2, 0, 0, 0, 0, 0, 0, 0, 0};
    record.highestCarUnlocked = 2;
    return record;
}

const engine::Label& entryCaption(BoardSession& s) {
    return *s.world().findWithTag("StartPoint")->findChild("lblEntry")->getComponent<engine::Label>();
}

bool shows(const engine::GameObject& o) {
    auto* l = o.getComponent<engine::Label>();
    return o.activeInHierarchy() && l && l->color.a > 0.01f;
}

}  // namespace

TEST(StatesBeyondColour, TheRoadsEntryAreaSaysWhetherLettingGoDrives) {
    BoardSession s(oneCarBoard());
    EXPECT_FALSE(shows(entryCaption(s).gameObject()));
    s.beginDrag(s.at(1));
    EXPECT_EQ(entryCaption(s).text, "DRAG HERE TO DRIVE");
    EXPECT_GT(entryCaption(s).color.a, 0.99f);
    s.moveTo(*s.world().findWithTag("StartPoint"));
    EXPECT_EQ(entryCaption(s).text, "LET GO TO DRIVE");
    s.release();
    s.step(0.2f);
    EXPECT_EQ(s.gc().listCarOnRoad.size(), 1u);
    EXPECT_LT(entryCaption(s).color.a, 0.01f);  // no drag: nothing said
}

TEST(StatesBeyondColour, EverySwitchShowsItsStateByAShapeOrAWord) {
    BoardSession s(oneCarBoard());
    // The tabs (the leaderboard's, the referrals') mark the chosen one with a bar; the settings' switches say ON or
    // OFF.
    struct Case {
        const char* toggle;
        const char* onMark;   // shown while on
        const char* offMark;  // shown while off ("" : none)
    } cases[] = {{"toggleMusicMute", "ON", "OFF"},
                 {"toggleBatterySaver", "ON", "OFF"},
                 {"toggleTop", "Selected", ""},
                 {"toggleStatistic", "Selected", ""},
                 {"toggleTier1", "Selected", ""}};
    std::function<engine::GameObject*(engine::GameObject&, const std::string&)> named =
        [&](engine::GameObject& under, const std::string& name) -> engine::GameObject* {
        if (under.name == name) return &under;
        for (const auto& c : under.children())
            if (auto* o = named(*c, name)) return o;
        return nullptr;
    };
    auto within = [](const engine::GameObject* o, const engine::GameObject& root) {
        for (; o; o = o->parent())
            if (o == &root) return true;
        return false;
    };
    // What the switch shows: its words not covered by a picture drawn over them, and its pictures.
    auto drawn = [&](const engine::GameObject& root) {
        const auto items = engine::buildDrawList(s.world());
        std::vector<std::string> out;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!within(items[i].object, root)) continue;
            bool covered = false;
            for (std::size_t j = i + 1; j < items.size() && !covered; ++j) {
                const auto& a = items[j];
                covered = a.kind == engine::DrawItem::Kind::Picture && a.color.a > 0.9f && within(a.object, root) &&
                          std::fabs(items[i].center.x - a.center.x) < std::fabs(a.axisX.x) / 2 &&
                          std::fabs(items[i].center.y - a.center.y) < std::fabs(a.axisY.y) / 2;
            }
            if (items[i].kind == engine::DrawItem::Kind::Text && !covered) out.push_back(items[i].name);
            if (items[i].kind == engine::DrawItem::Kind::Picture) out.push_back(items[i].object->name);
        }
        return out;
    };
    auto has = [](const std::vector<std::string>& v, const std::string& x) {
        return std::find(v.begin(), v.end(), x) != v.end();
    };
    engine::GameObject& scene = *s.world().find("Scene");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toggle);
        engine::GameObject* o = named(scene, c.toggle);
        ASSERT_TRUE(o);
        auto* t = o->getComponent<engine::Toggle>();
        // Shown for the look-up: its dialog and its page open.
        for (engine::GameObject* p = o; p; p = p->parent()) p->setActive(true);
        s.step(0.5f);  // past the opening tween
        for (bool on : {true, false, true}) {
            t->set(on, false);
            s.step(0.1f);
            const auto shown = drawn(*o);
            EXPECT_EQ(has(shown, c.onMark), on);
            if (*c.offMark) {
                EXPECT_EQ(has(shown, c.offMark), !on);
            }
        }
    }
}

namespace {

// The picture names drawn with some opacity, the frame as the player sees it.
std::vector<std::string> drawnPictures(BoardSession& s) {
    std::vector<std::string> out;
    for (const auto& item : engine::buildDrawList(s.world()))
        if (item.kind == engine::DrawItem::Kind::Picture && item.color.a > 0.5f) out.push_back(item.name);
    return out;
}

bool drawn(BoardSession& s, const std::string& picture) {
    const auto pictures = drawnPictures(s);
    return std::find(pictures.begin(), pictures.end(), picture) != pictures.end();
}

// A picture's outline without its colours: what is left on a grey screen for a viewer who cannot tell hues.
std::vector<float> outline(const engine::Picture& p) {
    std::vector<float> out;
    for (const auto& shape : p.shapes) {
        out.insert(out.end(), {static_cast<float>(shape.kind), shape.x, shape.y, shape.w, shape.h, shape.radius});
        for (const auto& point : shape.points) out.insert(out.end(), {point.x, point.y});
    }
    return out;
}

}  // namespace

TEST(StatesBeyondColour, ThePurchaseButtonShowsALockWhileTheGoldIsShort) {
    PlayerData record = oneCarBoard();
    record.highestCarUnlocked = 8;
    record.totalGold = 0;
    BoardSession s(record, 8);
    s.step(0.5f);
    engine::GameObject& lock = s.object("imgLocked");
    EXPECT_TRUE(lock.activeInHierarchy());
    EXPECT_TRUE(drawn(s, "badge_lock"));
    // Gold arriving takes the lock away at once, and spending it below the price brings it back.
    s.record().addGold(1'000'000'000);
    s.gc().updatePlayerCurrentGold();
    s.step(0.1f);
    EXPECT_FALSE(drawn(s, "badge_lock"));
    s.clickPurchase();
    EXPECT_EQ(s.record().listCarInSlotID[2], 3);  // the offer: five levels below the best
    s.record().addGold(-s.record().totalGold);
    s.gc().updatePlayerCurrentGold();
    s.step(0.1f);
    EXPECT_TRUE(drawn(s, "badge_lock"));
    s.clickPurchase();  // a press while locked buys nothing and says why
    EXPECT_TRUE(s.notEnoughMoneyShown());
    EXPECT_EQ(s.record().listCarInSlotID[3], 0);
}

TEST(StatesBeyondColour, EveryToastShowsAMarkWhoseShapeSaysItsTone) {
    PlayerData full = oneCarBoard();
    full.listCarInSlotID = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2};
    full.highestCarUnlocked = 8;
    full.totalGold = 1'000'000'000;
    BoardSession s(full, 8);
    s.step(0.5f);

    // The three marks differ in outline, not only in colour.
    const ToastTone tones[] = {ToastTone::Good, ToastTone::Bad, ToastTone::Note};
    const engine::SpriteRegistry& sprites = s.sprites();
    for (ToastTone a : tones)
        for (ToastTone b : tones) {
            const engine::Picture* pa = sprites.find(ToastMessage::markPicture(a));
            const engine::Picture* pb = sprites.find(ToastMessage::markPicture(b));
            ASSERT_TRUE(pa && pb);
            EXPECT_EQ(outline(*pa) == outline(*pb), a == b);
        }

    // A refusal, good news and a note, each from where the game makes it.
    const struct {
        const char* what;
        std::function<void()> act;
        const char* toast;
        ToastTone tone;
    } cases[] = {
        {"a purchase on a full board", [&] { s.clickPurchase(); }, "No slot left.", ToastTone::Bad},
        {"DEder received", [&] { s.gc().onTransferDEder("2.5", true); }, "You've received 2.500000 DEder",
         ToastTone::Good},
        {"the free spins used up",
         [&] {
             MyConstant::setFreeSpinWatchAdCount(0);
             s.gc().uiController->openDialogSpin();
             s.step(0.6f);
             s.settleAdverts();
             s.press(s.object("btnSpinAds"));
         },
         "Free spins are back in", ToastTone::Note},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        s.step(0.4f);
        EXPECT_EQ(s.toast().rfind(c.toast, 0), 0u) << s.toast();
        for (ToastTone t : tones) EXPECT_EQ(drawn(s, ToastMessage::markPicture(t)), t == c.tone);
    }
}
