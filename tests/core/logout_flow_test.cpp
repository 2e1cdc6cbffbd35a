// The logout's steps on every ending of its two calls (the last save, then the
// logout request), on a host that writes down what the flow asks of it.
#include "core/logout_flow.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Each call adds one entry in the order it arrives, so a single comparison of the list catches a
// missing call, an extra one and a wrong order.
struct RecordingHost : LogoutFlow::Host {
    std::vector<std::string> done;
    void showLogoutWait() override { done.push_back("wait"); }
    void closeLogoutWait(const std::string& message) override { done.push_back("told: " + message); }
    void saveBeforeLogout() override { done.push_back("save"); }
    void sendLogout() override { done.push_back("send"); }
    void finishLogout() override { done.push_back("login"); }
};

using Save = LogoutFlow::CloudSave;
using Step = LogoutFlow::Step;
// Built with the same prefix closeLogoutWait records, and with the flow's own constant, so a
// change of wording does not break the cases.
const std::string kUnsaved = std::string("told: ") + LogoutFlow::kUnsavedMessage;

// One call of poll: the time in seconds, the state of the save, whether the session has ended, and
// the result expected.
struct Poll {
    double at;
    Save save;
    bool sessionEnded = false;
    bool goesOn;  // what poll returns
};

TEST(LogoutFlow, EveryEndingOfTheSaveAndTheLogoutClosesTheWaitOrGoesToTheLogin) {
    struct Case {
        const char* name;
        bool reachable;
        std::vector<Poll> polls;
        // Without a value, answered() is not called at all, which differs from a call that reports
        // failure.
        std::optional<bool> answer;  // the logout request's, after the polls
        std::vector<std::string> done;
        int failedCalls;
        Step step;
    };
    // The ten-second case pins the edge of the limit: started at 0, the flow still waits at 9.9
    // and at exactly 10.0, and gives up at 10.1. In these cases the failure callback runs once
    // wherever the user is told something, and not at all where the flow reaches the login, the
    // session has ended, or the save is still under way.
    const Case cases[] = {
        {"no server client", false, {}, std::nullopt, {"wait", "told: no network"}, 1, Step::None},
        {"the save lands, the logout goes through",
         true,
         {{0.1, Save::Busy, false, true}, {0.2, Save::Idle, false, false}},
         true,
         {"wait", "save", "send", "login"},
         0,
         Step::None},
        {"the save lands, the logout fails",
         true,
         {{0.1, Save::Idle, false, false}},
         false,
         {"wait", "save", "send", "told: refused"},
         1,
         Step::None},
        {"the save waits for the network",
         true,
         {{0.1, Save::Busy, false, true}, {0.2, Save::Unsent, false, false}},
         std::nullopt,
         {"wait", "save", kUnsaved},
         1,
         Step::None},
        {"the save never answers in ten seconds",
         true,
         {{9.9, Save::Busy, false, true}, {10.0, Save::Busy, false, true}, {10.1, Save::Busy, false, false}},
         std::nullopt,
         {"wait", "save", kUnsaved},
         1,
         Step::None},
        // Its own handler has gone to the login: nothing more to do or tell.
        {"the save is refused and ends the session",
         true,
         {{0.1, Save::Idle, true, false}},
         std::nullopt,
         {"wait", "save"},
         0,
         Step::Saving},
        {"a failed answer while saving is another call's",
         true,
         {{0.1, Save::Busy, false, true}},
         false,
         {"wait", "save"},
         0,
         Step::Saving},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        LogoutFlow flow(host);
        int failed = 0;
        // The result says whether there is a save to poll for, so it is false when the server
        // can't be reached.
        const bool waits = flow.start(0, c.reachable, "no network", [&] { ++failed; });
        EXPECT_EQ(waits, c.reachable);
        for (const Poll& p : c.polls) EXPECT_EQ(flow.poll(p.at, p.save, p.sessionEnded), p.goesOn) << p.at;
        if (c.answer) flow.answered(*c.answer, "refused");
        EXPECT_EQ(host.done, c.done);
        EXPECT_EQ(failed, c.failedCalls);
        EXPECT_EQ(flow.step(), c.step);
    }
}

// The flow remembers that the last attempt ended unsaved. The next start takes this as consent to
// lose the save and goes straight to the request, so it returns false: there is nothing to poll.
TEST(LogoutFlow, AfterAnUnsavedEndingTheNextPressLogsOutWithoutSaving) {
    RecordingHost host;
    LogoutFlow flow(host);
    ASSERT_TRUE(flow.start(0, true, "no network"));
    EXPECT_FALSE(flow.poll(0.1, Save::Unsent, false));
    // Drops the first attempt's entries so that the list below holds the second press alone.
    host.done.clear();
    EXPECT_FALSE(flow.start(5, true, "no network"));  // the second confirmation
    EXPECT_EQ(host.done, (std::vector<std::string>{"wait", "send"}));
    EXPECT_EQ(flow.step(), Step::Revoking);
    flow.answered(true, "");
    EXPECT_EQ(host.done.back(), "login");
}

TEST(LogoutFlow, APressWhileOneIsUnderWayDoesNothing) {
    RecordingHost host;
    LogoutFlow flow(host);
    int firstFailed = 0, secondFailed = 0;
    ASSERT_TRUE(flow.start(0, true, "no network", [&] { ++firstFailed; }));
    // Pressed during the save, and again below during the logout request. Both presses return
    // false, add nothing to the host's list, and their callbacks are dropped.
    EXPECT_FALSE(flow.start(1, true, "no network", [&] { ++secondFailed; }));
    // The save is done, so polling ends here and the flow moves on to the logout request.
    EXPECT_FALSE(flow.poll(1, Save::Idle, false));
    EXPECT_FALSE(flow.start(2, true, "no network", [&] { ++secondFailed; }));
    flow.answered(false, "refused");
    EXPECT_EQ(host.done, (std::vector<std::string>{"wait", "save", "send", "told: refused"}));
    EXPECT_EQ(firstFailed, 1) << "the press that started it hears its ending";
    EXPECT_EQ(secondFailed, 0);
    // Ended, a press starts again, with the save first: nothing was left unsaved.
    host.done.clear();
    EXPECT_TRUE(flow.start(3, true, "no network"));
    EXPECT_EQ(host.done, (std::vector<std::string>{"wait", "save"}));
    // Its deadline counts from this press, not the first.
    EXPECT_TRUE(flow.poll(12.9, Save::Busy, false));
    // Started at 3, the wait runs out after 13: 12.9 still goes on and 13.1 does not.
    EXPECT_FALSE(flow.poll(13.1, Save::Busy, false));
}

}  // namespace
