#include "core/logout_flow.h"

bool LogoutFlow::start(double now, bool reachable, const std::string& noServerMessage, std::function<void()> onFailed) {
    if (step_ != Step::None) return false;
    onFailed_ = std::move(onFailed);
    host_.showLogoutWait();
    if (!reachable) {
        fail(noServerMessage);
        return false;
    }
    if (withoutSave_) {
        send();
        return false;
    }
    // The logout revokes the token, so the last save must land before it goes.
    step_ = Step::Saving;
    host_.saveBeforeLogout();
    deadline_ = now + kSaveWaitSeconds;
    return true;
}

bool LogoutFlow::poll(double now, CloudSave save, bool sessionEnded) {
    if (step_ != Step::Saving) return false;
    if (save == CloudSave::Unsent || now > deadline_) {
        withoutSave_ = true;  // the next start is the second confirmation
        fail(kUnsavedMessage);
        return false;
    }
    if (save != CloudSave::Idle) return true;
    if (sessionEnded) return false;
    send();
    return false;
}

void LogoutFlow::answered(bool success, const std::string& message) {
    if (!success) {
        if (step_ == Step::Revoking) fail(message);
        return;
    }
    // The last record was saved before the logout; the token is gone now.
    step_ = Step::None;
    host_.finishLogout();
}

void LogoutFlow::send() {
    step_ = Step::Revoking;
    host_.sendLogout();
}

void LogoutFlow::fail(const std::string& message) {
    step_ = Step::None;
    host_.closeLogoutWait(message);
    if (auto failed = std::move(onFailed_)) failed();
}
