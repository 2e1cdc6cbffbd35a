/*
 * Drives a game world by hand and checks what its components, timers, scenes and transforms do
 * from frame to frame. Time moves by the length passed to world.frame, so the tests don't wait for
 * real time. Components write what happens to them into variables the tests own, and the tests
 * compare whole sequences, order included. Awake and enable can run inside the call that causes
 * them, while start, updates, timers and scene switches wait for a frame, so it matters where
 * world.frame stands between two checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// Records every hook call with its object's name.
struct Recorder : Component {
    // Borrowed from the test. The vector must outlive the component, because onDisable and
    // onDestroy still append to it while the world is torn down.
    std::vector<std::string>* calls;
    explicit Recorder(std::vector<std::string>* c) : calls(c) {}
    void note(const char* what) { calls->push_back(gameObject().name + ":" + what); }
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    void onApplicationPause(bool p) override { note(p ? "pause" : "resume"); }
};

struct WorldTest : ::testing::Test {
    // Stands before the world, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    ManualClock clock;
    // Before the world: its components write here while the world is torn down.
    std::vector<std::string> calls;
    World world{clock};
};

// Awake and enable run during addComponent, start waits for the first frame and comes just before
// the first update. Reactivation brings enable again but no second awake or start. The object
// passed to destroy still gets its update in the following frame and is disabled and destroyed
// after it.
TEST_F(WorldTest, LifecycleRunsInTheUsualOrder) {
    auto& obj = world.createObject("a");
    obj.addComponent<Recorder>(&calls);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:awake", "a:enable"}));
    world.frame(0.016f);
    world.frame(0.016f);
    obj.setActive(false);
    world.frame(0.016f);  // no update while inactive
    obj.setActive(true);
    world.destroy(obj);
    world.frame(0.016f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:awake", "a:enable", "a:start", "a:update", "a:update", "a:disable",
                                               "a:enable", "a:update", "a:disable", "a:destroy"}));
}

// Outside a build, awake would run inside addComponent, before the caller can set anything. The
// final value tells the cases apart: -1 means awake did not run, 0 that it ran before value was
// bound, 42 that it ran after the builder finished.
TEST_F(WorldTest, BuildHoldsBackAwakeUntilWiringIsDone) {
    struct Wired : Component {
        int* seen;
        int value = 0;
        explicit Wired(int* s) : seen(s) {}
        void awake() override { *seen = value; }
    };
    int seen = -1;
    world.build([&] {
        auto& obj = world.createObject("w");
        obj.addComponent<Wired>(&seen).value = 42;  // bound after creation, as a scene file would
    });
    EXPECT_EQ(seen, 42);
}

// A component with two required references, of which its builders bind what they like.
struct Panel : Component {
    GameObject* title = nullptr;
    Component* owner = nullptr;
    // Lists the references the wiring check looks at. Unbound ones are reported in the order given
    // here, title before owner.
    MERGEROAD_REQUIRES(title, owner)
    bool awoken = false;
    void awake() override { awoken = true; }
};

// Cuts off whatever the log puts in front of "Wiring:" and drops unrelated lines, so the
// expectations depend on the message alone.
std::vector<std::string> wiringLines(const LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& line : log.lines())
        if (line.find("Wiring:") != std::string::npos) out.push_back(line.substr(line.find("Wiring:")));
    return out;
}

TEST_F(WorldTest, AReferenceABuildLeavesUnboundIsOneLineBeforeTheComponentWakes) {
#ifdef NDEBUG
    GTEST_SKIP() << "the wiring check is in builds with assertions only";
#endif
    LogCapture log;
    Panel* seen = nullptr;
    world.build([&] {
        auto& obj = world.createObject("panelA");
        auto& panel = obj.addComponent<Panel>();
        panel.title = &obj;  // owner forgotten
        auto& inactive = world.createObject("panelB");
        // Deactivated before the component is added, so the build ends without waking this panel.
        // The check still covers it and reports both references.
        inactive.setActive(false);
        inactive.addComponent<Panel>();  // nothing bound, and not awake yet
        seen = &panel;
    });
    // An unbound reference is reported but does not keep the component from waking.
    EXPECT_TRUE(seen->awoken);
    EXPECT_EQ(wiringLines(log), (std::vector<std::string>{"Wiring: Panel.owner unbound (on panelA)",
                                                          "Wiring: Panel.title unbound (on panelB)",
                                                          "Wiring: Panel.owner unbound (on panelB)"}));
    // A template is a build too; one that binds everything says nothing.
    const World::Template full = [](World& w, GameObject* parent) -> GameObject& {
        auto& obj = w.createObject("row", parent);
        auto& panel = obj.addComponent<Panel>();
        panel.title = &obj;
        // Any non-null component satisfies the check, so the panel can serve as its own owner.
        panel.owner = &panel;
        return obj;
    };
    world.instantiate(full);
    // The capture still holds the three earlier lines, so an unchanged count means the template
    // added none.
    EXPECT_EQ(wiringLines(log).size(), 3u);
}

// The child is active itself but sits under an inactive parent, so adding the component wakes
// nothing. Activating the parent runs awake and then enable at once, without a frame.
TEST_F(WorldTest, InactiveObjectsWakeOnFirstActivation) {
    auto& parent = world.createObject("p");
    parent.setActive(false);
    auto& child = parent.addChild("c");
    child.addComponent<Recorder>(&calls);
    EXPECT_TRUE(calls.empty());
    parent.setActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"c:awake", "c:enable"}));
}

TEST_F(WorldTest, SceneSwitchTakesEffectAfterTheFrameAndKeepsSurvivors) {
    int builds = 0;
    world.registerScene("One", [&](World& w) {
        ++builds;
        auto& keep = w.createObject("keep");
        keep.tag = "Keep";
        // The search counts the object just created. On the first load it finds one and marks it
        // as a survivor; on the second it finds the survivor too, so the new copy stays unmarked.
        if (w.findGameObjectsWithTag("Keep").size() == 1) w.dontDestroyOnLoad(keep);
        w.createObject("local");
    });
    world.loadScene("One");
    EXPECT_EQ(world.activeScene(), "");
    world.frame(0.016f);
    EXPECT_EQ(world.activeScene(), "One");
    EXPECT_NE(world.find("local"), nullptr);
    world.loadScene("One");
    world.frame(0.016f);
    EXPECT_EQ(builds, 2);
    // The survivor of the first load and the new copy both exist; the local object is fresh.
    EXPECT_EQ(world.findGameObjectsWithTag("Keep").size(), 2u);
    // The surviving "keep", the new "keep" and the new "local". The "local" of the first load went
    // with its scene.
    EXPECT_EQ(world.roots().size(), 3u);
}

// The delay runs on frame time: after 0.5 s the object can still be found, after 1.1 s it has
// passed the 1.0 s delay and is gone from both the search and the roots.
TEST_F(WorldTest, DestroyAfterDelayAndFindSkipsDoomedObjects) {
    auto& obj = world.createObject("late");
    obj.tag = "T";
    world.destroy(obj, 1.0f);
    world.frame(0.5f);
    EXPECT_NE(world.findWithTag("T"), nullptr);
    world.frame(0.6f);
    EXPECT_EQ(world.findWithTag("T"), nullptr);
    EXPECT_TRUE(world.roots().empty());
}

TEST_F(WorldTest, SiblingOrderFollowsSetSiblingIndex) {
    auto& grid = world.createObject("grid");
    for (const char* n : {"a", "b", "c", "d"}) grid.addChild(n);
    // Moving "d" from index 3 to 1 shifts "b" and "c" back by one, which gives a, d, b, c.
    grid.child(3)->setSiblingIndex(1);
    std::string order;
    for (auto& c : grid.children()) order += c->name;
    EXPECT_EQ(order, "adbc");
    EXPECT_EQ(grid.findChild("d")->siblingIndex(), 1);
}

TEST_F(WorldTest, ApplicationPauseReachesActiveComponents) {
    world.createObject("a").addComponent<Recorder>(&calls);
    calls.clear();
    world.setApplicationPaused(true);
    world.setApplicationPaused(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:pause", "a:resume"}));
}

// Starts its timer on activation and cancels it on deactivation. It records the time of each
// firing, so tests can check when it fired as well as how often.
struct Ticker : Component {
    std::vector<double> at;
    void onEnable() override {
        invokeRepeating([this] { at.push_back(world().time()); }, 3.0f, 3.0f);
    }
    void onDisable() override { cancelInvoke(); }
};

TEST_F(WorldTest, RepeatingTimerFirstFiresAfterItsDelayAndStopsWhenCancelled) {
    auto& obj = world.createObject("t");
    auto& t = obj.addComponent<Ticker>();
    // 299 frames make 2.99 s, just short of the delay; the next frame reaches 3 s.
    for (int i = 0; i < 299; ++i) world.frame(0.01f);
    EXPECT_TRUE(t.at.empty());
    world.frame(0.01f);
    ASSERT_EQ(t.at.size(), 1u);
    // 300 times 0.01f falls about 7e-8 short of 3, more than this tolerance allows, so the
    // recorded time cannot be a plain sum of the float steps.
    EXPECT_NEAR(t.at[0], 3.0, 1e-9);
    obj.setActive(false);
    for (int i = 0; i < 1000; ++i) world.frame(0.01f);
    EXPECT_EQ(t.at.size(), 1u);
}

// The next firing is counted from the last due time, not from the frame that delivered it.
// Otherwise the timer would next be due at 13 s and the second frame, ending at 12 s, would fire
// nothing.
TEST_F(WorldTest, OneLongFrameFiresATimerAsOftenAsTheTimeItCovers) {
    auto& t = world.createObject("t").addComponent<Ticker>();
    world.frame(10.0f);
    EXPECT_EQ(t.at.size(), 3u);  // due at 3, 6 and 9
    world.frame(2.0f);
    EXPECT_EQ(t.at.size(), 4u);  // the leftover second was kept: 12 is reached
}

TEST_F(WorldTest, TimersFireInDueOrderWhateverTheFrameLength) {
    // Has its own clock and world, so both runs start from time zero.
    auto run = [](float frame) {
        ManualClock c;
        World w{c};
        std::string order;
        auto& a = w.createObject("a").addComponent<Component>();
        a.invoke([&] { order += "x"; }, 0.35f);
        a.invoke([&] { order += "y"; }, 0.05f);
        a.invokeRepeating([&] { order += "r"; }, 0.1f, 0.1f);
        // Adding 0.5 before the cast rounds to the nearest whole number. A quotient slightly under
        // 50 would otherwise lose the last frame, and with it the last "r".
        for (int i = 0; i < static_cast<int>(0.5f / frame + 0.5f); ++i) w.frame(frame);
        return order;
    };
    // Due times in order: y at 0.05, r at 0.1, 0.2 and 0.3, x at 0.35, r at 0.4 and 0.5. One long
    // frame must interleave them just as fifty short ones do.
    EXPECT_EQ(run(0.5f),
              "yrrrxr"
              "r");
    EXPECT_EQ(run(0.01f), run(0.5f));
}

// At half speed the 4 s frame gives the timer 2 s, short of its 3 s delay; the 2 s frame adds the
// missing second.
TEST_F(WorldTest, TimeScaleSlowsTimersButNotTheUnscaledDelta) {
    auto& t = world.createObject("t").addComponent<Ticker>();
    world.timeScale = 0.5f;
    world.frame(4.0f);
    EXPECT_FLOAT_EQ(world.unscaledDeltaTime(), 4.0f);
    EXPECT_FLOAT_EQ(world.deltaTime(), 2.0f);
    EXPECT_TRUE(t.at.empty());
    world.frame(2.0f);
    EXPECT_EQ(t.at.size(), 1u);
}

TEST_F(WorldTest, LifeTokenAndRoutinesEndWithDeactivation) {
    auto& obj = world.createObject("r");
    auto& c = obj.addComponent<Recorder>(&calls);
    int steps = 0;
    // The routine runs again in the next frame as long as it returns true, so this one would go on
    // to 100 steps if nothing ended it.
    c.startRoutine([&] { return ++steps < 100; });
    auto token = c.lifeToken();
    world.frame(0.01f);
    world.frame(0.01f);
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(token.alive());
    obj.setActive(false);
    EXPECT_FALSE(token.alive());
    obj.setActive(true);
    world.frame(0.01f);
    EXPECT_EQ(steps, 2);                 // the routine was dropped, not paused
    EXPECT_FALSE(token.alive());         // an old token stays dead
    EXPECT_TRUE(c.lifeToken().alive());  // a new activation gives a new one
}

TEST_F(WorldTest, MainThreadQueueRunsPostedWorkAtTheStartOfAFrame) {
    std::vector<std::string> order;
    struct U : Component {
        // Points to a local of the test, although the fixture's world outlives the test body. That
        // works because U writes to it in update alone and no frame runs after the body ends.
        std::vector<std::string>* order;
        explicit U(std::vector<std::string>* o) : order(o) {}
        void update() override { order->push_back("update"); }
    };
    world.createObject("u").addComponent<U>(&order);
    world.mainThread().post([&] { order.push_back("posted"); });
    world.frame(0.01f);
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "update"}));
}

TEST_F(WorldTest, TransformsComposeWithTheirParents) {
    auto& parent = world.createObject("p");
    parent.transform().localPosition = {10, 0, 0};
    parent.transform().localScale = {2, 2, 1};
    parent.transform().localRotation = 90;
    auto& child = parent.addChild("c");
    child.transform().localPosition = {1, 0, 0};
    // Scale, then rotation, then translation: (1, 0) doubles to (2, 0), turns by 90 degrees to (0,
    // 2) and moves to (10, 2).
    const Vec3 p = child.transform().position();
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 2, 1e-5);
    // Setting a world position runs the same steps backwards; the local position becomes (0, 5),
    // which the parent maps to the origin.
    child.transform().setPosition({0, 0, 0});
    const Vec3 back = child.transform().position();
    EXPECT_NEAR(back.x, 0, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
}

}  // namespace

namespace {

// The world lives in an inner block so that its end can be observed while the vector still exists.
// All disables come before the first destroy, across separate trees as well.
TEST(WorldTeardown, EndingTheWorldDisablesThenDestroysEveryComponent) {
    std::vector<std::string> calls;
    {
        ManualClock clock;
        World world{clock};
        world.createObject("a").addComponent<Recorder>(&calls);
        world.createObject("b").addChild("c").addComponent<Recorder>(&calls);
        calls.clear();
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"a:disable", "c:disable", "a:destroy", "c:destroy"}));
}

}  // namespace
