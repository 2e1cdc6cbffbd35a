#pragma once
// The logout of the account menu: the last record reaches the server first
// (the wait is bounded), then the logout request revokes the token. When the
// save does not land the player is told and stays; a second logout then goes
// ahead without it. Every ending of the two calls closes the wait.
#include <functional>
#include <string>

class LogoutFlow {
public:
    // What the flow does in the game; the flow decides when.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void showLogoutWait() = 0;
        // The wait closes and the player is told why the logout did not happen.
        virtual void closeLogoutWait(const std::string& message) = 0;
        virtual void saveBeforeLogout() = 0;
        virtual void sendLogout() = 0;
        // The token is revoked: the game goes to the login.
        virtual void finishLogout() = 0;
    };
    enum class Step { None, Saving, Revoking };
    // Where the cloud save stands while the flow waits on it.
    enum class CloudSave {
        Unsent,  // a save failed on the network and waits for it
        Busy,    // on its way
        Idle,    // every save has landed
    };
    static constexpr double kSaveWaitSeconds = 10;
    static constexpr const char* kUnsavedMessage =
        "Your game could not be saved to the server. Log out again to leave without saving.";

    explicit LogoutFlow(Host& host) : host_(host) {}

    Step step() const { return step_; }
    // A press of logout at time `now`; `onFailed` runs when the logout does not
    // happen. Nothing while one is under way. Without a server (`reachable`
    // false) it fails at once with `noServerMessage`. Returns whether it waits
    // on the save: then poll() runs each frame until it returns false.
    bool start(double now, bool reachable, const std::string& noServerMessage, std::function<void()> onFailed = {});
    // Each frame while saving; returns whether to go on polling. `sessionEnded`:
    // a refused save has ended the session already (its handler goes to the login).
    bool poll(double now, CloudSave save, bool sessionEnded);
    // The logout request's answer.
    void answered(bool success, const std::string& message);

private:
    void fail(const std::string& message);
    void send();

    Host& host_;
    Step step_ = Step::None;
    bool withoutSave_ = false;  // the player confirmed leaving an unsaved game
    double deadline_ = 0;
    std::function<void()> onFailed_;
};
