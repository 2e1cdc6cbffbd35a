#include "server/server_comunication.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <functional>
#include <random>
#include <vector>

#include "core/game_session.h"
#include "core/my_constant.h"
#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/core/world.h"
#include "engine/http/http_client.h"
#include "server/server_answer.h"

using engine::Log;
using State = ServerComunication::RequestTask::State;

namespace {

// Which token goes into the Authorization header. None leaves the header out; the other two are
// read when the task starts, from secure storage or from RESEND_TOKEN.
enum class Credential { None, StoredToken, ResendToken };

// Requests of one kind that must reach the server one at a time. Each holds
// the whole state (the game, the balance), so only the newest matters.
struct SerialLine {
    // True from just before a request is handed to sendNow until its answer or failure is handled.
    // While it is set, start() queues instead of sending.
    bool busy = false;
    // Requests not sent yet: the newest one per account, oldest account first.
    std::deque<std::shared_ptr<ServerComunication::RequestTask::Plan>> waiting;
    // After a failure in transport the newest request waits and goes again:
    // 1 s, 2 s, 4 s ... up to a minute, or at once when another request gets
    // an answer. 0 while the line is not retrying.
    float backoff = 0;
    // The handle that invoke returned; 0 means no timer is pending, which cancelRetryTimer relies
    // on.
    std::uint64_t retryTimer = 0;
};
// In seconds. The delays run 1, 2, 4, 8, 16, 32 and then stay at 60.
constexpr float kLongestBackoff = 60;

std::string plain(const ServerAnswer::Value* v) { return ServerAnswer::plainText(v); }

}  // namespace

struct ServerComunication::Shared::Lines {
    SerialLine save;
    SerialLine deder;
};

ServerComunication::Shared::Shared() : lines(std::make_unique<Lines>()) {}
ServerComunication::Shared::~Shared() = default;

ServerComunication::Shared& ServerComunication::shared() { return GameSession::current().server; }

struct ServerComunication::RequestTask::Plan {
    std::string name;  // the call, for diagnostics
    std::string method;
    std::string path;
    std::string body;
    bool timeService = false;  // a plain GET to the time service, without headers
    Credential credential = Credential::None;
    bool logBody = true;    // false where the body holds a password or a token
    bool logAnswer = true;  // false where the answer holds one
    SerialLine* line = nullptr;
    // Sent as "Idempotency-Key" by calls that change something on the server,
    // so that a request that reaches it twice takes effect once.
    std::string requestId;
    // The members one of which every answer of the game server to this call
    // carries; an answer with none of them came from something else (a captive
    // portal, a proxy's page, a cut body) and counts as no answer. Empty: any
    // body is taken.
    std::vector<std::string> members{"success", "error", "msg", "message"};
    // Not called for a plan with a line: complete() passes those to retryLater before it gets this
    // far.
    std::function<void()> onTransportFailure;
    // May stay empty, as for updateDEder and updateFreeCount, whose answers are logged and raise
    // no event.
    std::function<void(const ServerAnswer&)> handle;

    State state = State::Created;
    // Taken in start() and checked in complete() before either callback runs.
    engine::Component::LifeToken owner;
    // Also tells accounts apart in a line: two waiting plans with the same value count as the same
    // account.
    std::string credentialValue;  // read when the task starts
};

namespace {

using Plan = ServerComunication::RequestTask::Plan;
using RequestTask = ServerComunication::RequestTask;

std::string prefix(const Plan& s) { return "ServerComunication." + s.name; }

// Declared ahead because the calls form a circle: advance() sends, sendNow() leads to complete(),
// and that advances the line again.
void sendNow(const std::shared_ptr<Plan>& plan);

// Frees the line and sends the request at the front of its queue, or leaves the line idle when
// nothing waits. Callers make sure beforehand that no request of this line is still on its way.
void advance(SerialLine& line) {
    line.busy = false;
    if (line.waiting.empty()) return;
    auto next = std::move(line.waiting.front());
    line.waiting.pop_front();
    // Set before sendNow, which clears it again itself when no client is bound; the other way
    // round the line would stay busy for good.
    line.busy = true;
    Log::info(prefix(*next) + ": sending the newest waiting request");
    sendNow(next);
}

// Queues `plan` to be sent by its line, replacing a waiting one of the same
// account (the newer holds everything the older did).
void enqueue(SerialLine& line, const std::shared_ptr<Plan>& plan) {
    auto& waiting = line.waiting;
    // With a save of account A and one of account B waiting, a second save of B takes the place of
    // B's first and the queue stays at two. A different credential at the back means the plan is
    // appended.
    if (!waiting.empty() && waiting.back()->credentialValue == plan->credentialValue) {
        // The same plan is already in place; going on would mark it Finished while it still waits.
        if (waiting.back() == plan) return;
        // The replaced request ends without its callbacks, so no event tells its owner; the state
        // is the one sign of it.
        waiting.back()->state = State::Finished;
        Log::info(prefix(*plan) + ": a newer request replaces the one waiting");
        waiting.back() = plan;
        return;
    }
    waiting.push_back(plan);
}

// Clears the handle even when no component exists to cancel on, because the timers end with the
// component.
void cancelRetryTimer(SerialLine& line) {
    if (line.retryTimer == 0) return;
    if (auto* client = ServerComunication::instance()) client->cancelInvoke(line.retryTimer);
    line.retryTimer = 0;
}

// A failure in transport is no refusal: the request waits for the network.
void retryLater(SerialLine& line, const std::shared_ptr<Plan>& plan) {
    // Must be cleared here, since both the timer's callback and networkIsBack pass over a busy
    // line.
    line.busy = false;
    // Unless a newer one of the account came meanwhile, this one goes again.
    const bool newer = std::any_of(line.waiting.begin(), line.waiting.end(),
                                   [&](const auto& w) { return w->credentialValue == plan->credentialValue; });
    if (newer) {
        // The newer request holds the whole state, so sending this one later would be wasted.
        plan->state = State::Finished;
    } else {
        plan->state = State::Waiting;
        // At the front, so it keeps its turn ahead of requests that other accounts queued while it
        // was on its way.
        line.waiting.push_front(plan);
    }
    // The first failure gives 1; after that 4 becomes 8, and 32 becomes min(64, 60) = 60. An
    // answer to a request of this line sets it back to 0.
    line.backoff = line.backoff == 0 ? 1 : std::min(line.backoff * 2, kLongestBackoff);
    // Keeps at most one timer per line; a second one would start a further attempt out of turn.
    cancelRetryTimer(line);
    auto* client = ServerComunication::instance();
    // Without the component there is no timer. The request stays queued with its backoff set,
    // until another request's answer or sendWaitingNow releases it.
    if (!client) return;
    Log::info(prefix(*plan) + ": trying again in " + std::to_string(static_cast<int>(line.backoff)) + " s");
    // Capturing the line by reference holds because both lines are namespace-scope objects that
    // exist for the whole run.
    line.retryTimer = client->invoke(
        [&line] {
            // This timer has fired, so its handle must not be left for a later cancelRetryTimer.
            line.retryTimer = 0;
            if (!line.busy) advance(line);
        },
        line.backoff);
}

SerialLine& saveLine() { return ServerComunication::shared().lines->save; }
SerialLine& dederLine() { return ServerComunication::shared().lines->deder; }

// Something reached the server: the waiting lines need not wait any longer.
void networkIsBack() {
    for (auto* line : {&saveLine(), &dederLine()}) {
        if (line->backoff == 0 || line->busy) continue;
        cancelRetryTimer(*line);
        advance(*line);
    }
}

void deliver(Plan& plan, const ServerAnswer& answer) {
    if (!plan.owner.alive()) {
        Log::info(prefix(plan) + ": answer dropped, the component that asked is gone");
        return;
    }
    if (answer.transportFailed()) {
        if (plan.onTransportFailure) plan.onTransportFailure();
        return;
    }
    if (plan.logAnswer)
        Log::info(prefix(plan) + " answer: " + Log::cut(answer.body()));
    else
        Log::info(prefix(plan) + " answered (not logged: it holds credentials)");
    if (plan.handle) plan.handle(answer);
}

void complete(const std::shared_ptr<Plan>& plan, const engine::http::Response& response) {
    plan->state = State::Finished;
    ServerAnswer answer(plan->name, response, plan->members);
    if (answer.transportFailed()) Log::warning(prefix(*plan) + " failed: " + answer.error());
    if (plan->line) {
        if (answer.transportFailed()) {
            retryLater(*plan->line, plan);
            return;
        }
        plan->line->backoff = 0;
        cancelRetryTimer(*plan->line);
        advance(*plan->line);
    }
    if (!answer.transportFailed()) networkIsBack();
    deliver(*plan, answer);
    // After the answer's own handler, so that a request waiting on the network
    // is not sent again because of the very answer that settles it.
    if (!answer.transportFailed()) ServerComunication::onRequestAnswered.raise();
}

// Turns a plan into an HTTP request. A retried plan passes through here again with the same body,
// credential and request id.
void sendNow(const std::shared_ptr<Plan>& plan) {
    auto* http = ServerComunication::http();
    if (!http) {
        Log::error(prefix(*plan) + ": no HTTP client is bound; the request is not sent");
        plan->state = State::Finished;
        // No answer will come to free the line, so it is freed here.
        if (plan->line) plan->line->busy = false;
        return;
    }
    engine::http::Request request;
    request.method = plan->method;
    if (plan->timeService) {
        request.url = ServerComunication::timeServiceURL + plan->path;
    } else {
        request.url = ServerComunication::serverURL + plan->path;
        // A GET carries its parameters in the path, so its body is left out.
        if (plan->method == "POST") request.body = plan->body;
        request.headers.emplace_back("Content-Type", "application/json");
        if (plan->credential != Credential::None)
            request.headers.emplace_back("Authorization", "Bearer " + plan->credentialValue);
        // The id was made with the plan, not here. A retry therefore repeats the key, and the
        // server can tell it from a new request.
        if (!plan->requestId.empty()) request.headers.emplace_back("Idempotency-Key", plan->requestId);
    }
    // The callback holds its own reference to the plan and so keeps it alive until the response
    // arrives.
    http->send(std::move(request), [plan](const engine::http::Response& r) { complete(plan, r); });
}

// Sets what each call has in common; line, callbacks and logging keep their defaults until the
// call or a wrapper such as secret() changes them.
std::shared_ptr<Plan> makePlan(std::string name, std::string method, std::string path, Credential credential) {
    auto s = std::make_shared<Plan>();
    s->name = std::move(name);
    s->method = std::move(method);
    s->path = std::move(path);
    s->credential = credential;
    return s;
}

std::shared_ptr<Plan> get(std::string name, std::string path, Credential credential) {
    return makePlan(std::move(name), "GET", std::move(path), credential);
}

std::shared_ptr<Plan> post(std::string name, std::string path, Credential credential, std::string body) {
    auto s = makePlan(std::move(name), "POST", std::move(path), credential);
    s->body = std::move(body);
    return s;
}

// 128 random bits as hex: unique per request and not guessable, since a
// repeat of the key is answered with the first answer.
std::string newRequestId() {
    // Static, so the source of randomness is opened once and reused by later calls.
    static std::random_device device;
    std::string id;
    static constexpr char kHex[] = "0123456789abcdef";
    // Four words of 32 bits at eight hex digits each give 32 characters.
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t word = device();
        // Takes the lowest four bits first, so the word 0x1234ABCD is written as "dcba4321". The
        // order does not matter for a random id.
        for (int k = 0; k < 8; ++k) id += kHex[(word >> (4 * k)) & 0xF];
    }
    return id;
}

// Marks a call that changes state on the server.
std::shared_ptr<Plan> changesState(std::shared_ptr<Plan> s) {
    // One id per call, made at creation. Calling SaveGame twice gives two ids, while retries of
    // one save share theirs.
    s->requestId = newRequestId();
    return s;
}

// Marks a call whose body and answer carry a password or a token.
std::shared_ptr<Plan> secret(std::shared_ptr<Plan> s) {
    // start() reads this flag for the body and complete() reads the next one for the answer; both
    // must be off for a password or token to stay out of the log.
    s->logBody = false;
    s->logAnswer = false;
    return s;
}

template <class Meaning>
void failWith(Plan& s, ServerComunication::Message<Meaning>& event, const std::string& msg) {
    s.onTransportFailure = [&event, msg] { event.raise(msg, false); };
}

// "success" present: the empty text and true; otherwise the server's reason
// ("error", when it is a text) and false.
template <class Meaning>
void successMarker(Plan& s, ServerComunication::Message<Meaning>& event) {
    s.handle = [&event](const ServerAnswer& a) {
        const auto* error = a.member({"error"});
        event.raise(a.has("success") || !error || !error->is_string() ? "" : plain(error), a.has("success"));
    };
}

// An "error" code with a "message": true when the code is 0.
template <class Meaning>
void errorCodeWithMessage(Plan& s, ServerComunication::Message<Meaning>& event) {
    s.handle = [&event](const ServerAnswer& a) {
        const auto* error = a.member({"error"});
        if (!error) {
            event.raise("", false);
            return;
        }
        const int code = ServerAnswer::integerCode(*error);
        // Without its message the answer still ends the wait of whoever asked.
        const auto* message = a.need({"message"});
        event.raise(plain(message), message && code == 0);
    };
}

// The server's balance where an answer carries it (the user record's, or the
// answer's own member), told to the game against the report it answers.
void tellBalance(const ServerAnswer::Value* balance, double reported) {
    if (!balance || !balance->is_number()) return;
    ServerComunication::serverTellsBalance = true;
    ServerComunication::onDEderBalance.raise(balance->get<double>(), reported);
}
void tellBalance(const ServerAnswer& a) {
    tellBalance(a.member({kDEderBalanceMember}), ServerComunication::reportedDEder);
}

void adoptLogin(const ServerAnswer::Value& success) {
    ServerComunication::loginDEder = std::numeric_limits<double>::quiet_NaN();
    if (auto it = success.find("user"); it != success.end() && it->is_object())
        if (auto b = it->find(kDEderBalanceMember); b != it->end() && b->is_number()) {
            ServerComunication::serverTellsBalance = true;
            ServerComunication::loginDEder = b->get<double>();
        }
    auto info = std::make_shared<LoginInfo>();
    engine::json::readValue(success, *info);
    ServerComunication::loginInfo = info;
    MyConstant::setSecure(MyConstant::KEY_TOKEN, info->token);
    MyConstant::setPlayerName(info->user.name);
}

void storeExtraServerMessage(const ServerAnswer::Value& msg) {
    ServerComunication::shared().showExtraServerMessage = true;
    ServerComunication::shared().extraServerMessage = plain(&msg);
}

// Builds an object with one number. The key is the caller's: ("level", 5) gives {"level":5}.
std::string versionBody(const char* key, std::int32_t value) {
    nlohmann::json body = nlohmann::json::object();
    body[key] = value;
    return body.dump();
}

}  // namespace

// ---- the task ----

void RequestTask::start(engine::Component& owner) {
    Plan& s = *plan_;
    // A second start would send the request again and overwrite the owner and credential of the
    // first.
    if (s.state != State::Created) {
        Log::warning(prefix(s) + ": a request task starts only once");
        return;
    }
    s.owner = owner.lifeToken();
    // Waiting covers both a request on its way and one that is still queued.
    s.state = State::Waiting;
    // Read now rather than at creation, so a token stored in between is used. It must be set
    // before the line is entered, because enqueue compares it.
    if (s.credential == Credential::StoredToken) s.credentialValue = MyConstant::getSecure(MyConstant::KEY_TOKEN);
    if (s.credential == Credential::ResendToken) s.credentialValue = ServerComunication::RESEND_TOKEN;

    std::string line = prefix(s) + ": " + s.method + " " + s.path;
    if (s.method == "POST" && s.logBody) {
        line += ' ';
        line += Log::cut(s.body);
    } else if (s.method == "POST") {
        line += " (body not logged)";
    }
    Log::info(line);

    if (s.line) {
        // One at a time, and none while the line waits for the network.
        if (s.line->busy || s.line->backoff > 0) {
            // A save started during a 4 s delay takes the place of the failed save of the same
            // account and goes out when that timer fires; it starts no delay of its own.
            enqueue(*s.line, plan_);
            return;
        }
        s.line->busy = true;
    }
    sendNow(plan_);
}

// Finished does not mean success: a request also ends so when it failed, was replaced by a newer
// one or could not be sent.
State RequestTask::state() const { return plan_->state; }

// ---- the component ----

void ServerComunication::awake() {
    if (world().findGameObjectsWithTag(MyConstant::TAG_SERVER_COMUNICATION).size() >= 2) {
        world().destroy(gameObject());
        return;
    }
    world().dontDestroyOnLoad(gameObject());
    shared().instance = this;
}

void ServerComunication::onDestroy() {
    if (shared().instance != this) return;
    for (auto* line : {&saveLine(), &dederLine()}) line->retryTimer = 0;  // its timers end with it
    shared().instance = nullptr;
}

bool ServerComunication::cloudSavesWaiting() { return saveLine().backoff > 0 || dederLine().backoff > 0; }

bool ServerComunication::cloudSaveIdle() {
    const SerialLine& line = saveLine();
    return !line.busy && line.waiting.empty() && line.backoff == 0;
}

void ServerComunication::sendWaitingNow() {
    for (auto* line : {&saveLine(), &dederLine()}) {
        if (line->busy || line->waiting.empty()) continue;
        cancelRetryTimer(*line);
        advance(*line);
    }
}

// ---- account ----

RequestTask ServerComunication::Register(const ObjectUserRegister& userInfo) {
    auto s = changesState(secret(post("register", "api/register", Credential::None, engine::json::write(userInfo))));
    failWith(*s, shared().onRegister, kNetworkError);
    s->handle = [](const ServerAnswer& a) {
        if (!a.has("success")) {
            onRegister.raise(plain(a.member({"error"})), false);
            return;
        }
        const auto* error = a.member({"success", "error"});
        if (error && plain(error) == "0") {
            RESEND_TOKEN.clear();
            onRegister.raise("", true);
            return;
        }
        // Not accepted yet (an e-mail to confirm): the token lets the player ask for the e-mail again.
        // Missing members still end the wait of the form: a refusal without its text.
        if (const auto* token = a.need({"success", "token"})) RESEND_TOKEN = plain(token);
        onRegister.raise(plain(a.need({"success", "message"})), false);
    };
    return RequestTask(s);
}

RequestTask ServerComunication::registerAsGuest() {
    auto s = changesState(secret(get("registerAsGuest", "api/guestregister", Credential::None)));
    failWith(*s, shared().onRegisterAsGuest, kNetworkError);
    s->handle = [](const ServerAnswer& a) {
        if (!a.has("success")) {
            onRegisterAsGuest.raise(plain(a.member({"error"})), false);
            return;
        }
        const auto* email = a.need({"success", "user", "email"});
        const auto* pass = a.need({"success", "user", "pass"});
        if (!email || !pass) {
            onRegisterAsGuest.raise("", false);
            return;
        }
        MyConstant::setGuestEmail(plain(email));
        MyConstant::setGuestPassword(plain(pass));
        onRegisterAsGuest.raise("", true);
    };
    return RequestTask(s);
}

RequestTask ServerComunication::normalLogin(const ObjectUserLogin& userInfo) {
    auto s = secret(post("normalLogin", "api/login", Credential::None, engine::json::write(userInfo)));
    failWith(*s, shared().onNormalLogin, kNetworkError);
    s->handle = [](const ServerAnswer& a) {
        if (!a.has("success")) {
            onNormalLogin.raise("", false);
            return;
        }
        // Every ending raises the event, so the form's wait always ends; where
        // a member is missing the form shows its own "Login failed.".
        const auto* error = a.need({"success", "error"});
        const auto* token = a.member({"success", "token"});
        if (!error || plain(error) != "0") {
            if (token) RESEND_TOKEN = plain(token);
            onNormalLogin.raise(plain(a.need({"success", "msg"})), false);
            return;
        }
        if (!token) {
            Log::warning("ServerComunication.normalLogin: accepted without a token; counted as refused");
            onNormalLogin.raise("", false);
            return;
        }
        adoptLogin(*a.member({"success"}));
        RESEND_TOKEN.clear();
        onNormalLogin.raise("", true);
    };
    return RequestTask(s);
}

RequestTask ServerComunication::fastLogin(const ObjectUserLogin& userInfo) {
    auto s = secret(post("fastLogin", "api/login", Credential::StoredToken, engine::json::write(userInfo)));
    failWith(*s, shared().onFastLogin, kNetworkError);
    s->handle = [](const ServerAnswer& a) {
        if (!a.has("success")) {
            onFastLogin.raise("", false);
            return;
        }
        // Only the token counts here: remembered credentials that the server takes are a login.
        if (a.member({"success", "token"})) {
            adoptLogin(*a.member({"success"}));
            onFastLogin.raise("", true);
            return;
        }
        onFastLogin.raise(plain(a.need({"success", "msg"})), false);
    };
    return RequestTask(s);
}

RequestTask ServerComunication::logout() {
    // The token goes along so that the server can revoke it.
    auto s = get("logout", "api/logout", Credential::StoredToken);
    s->members.clear();  // any answer ends the session on this device
    failWith(*s, shared().onLogout, kNetworkError);
    s->handle = [](const ServerAnswer&) {
        onLogout.raise("", true);
        clearSavedUserPassAndToken();
    };
    return RequestTask(s);
}

RequestTask ServerComunication::forgotPassword(const std::string& data) {
    auto s = post("forgotPassword", "api/forgotpassword", Credential::None, data);
    failWith(*s, shared().onForgotPassword, kNetworkError);
    errorCodeWithMessage(*s, shared().onForgotPassword);
    return RequestTask(s);
}

RequestTask ServerComunication::changePassword(const std::string& data) {
    auto s = changesState(secret(post("changePassword", "api/resetpassword", Credential::StoredToken, data)));
    failWith(*s, shared().onChangePassword, kNetworkError);
    errorCodeWithMessage(*s, shared().onChangePassword);
    return RequestTask(s);
}

RequestTask ServerComunication::reSendEmail() {
    auto s = get("reSendEmail", "api/email/resend", Credential::ResendToken);
    failWith(*s, shared().onResendEmail, kNetworkError);
    s->handle = [](const ServerAnswer& a) {
        const auto* message = a.member({"message"});
        onResendEmail.raise(plain(message), message != nullptr);
    };
    return RequestTask(s);
}

RequestTask ServerComunication::bindGuestAccount(const std::string& data) {
    auto s = changesState(secret(post("bindGuestAccount", "api/updateguestinfo", Credential::StoredToken, data)));
    failWith(*s, shared().onBindGuestAccount, kNetworkError);
    successMarker(*s, shared().onBindGuestAccount);
    return RequestTask(s);
}

// ---- game data and time ----

RequestTask ServerComunication::SaveGame(const APISaveData& data) {
    auto s = changesState(post("SaveGame", "api/savegame", Credential::StoredToken, engine::json::write(data)));
    // A failure in transport raises nothing: the save waits and goes again.
    s->line = &saveLine();
    s->handle = [](const ServerAnswer& a) {
        if (a.has("success")) {
            onGameSaved.raise("", true);
            return;
        }
        // The event first: its handler goes back to the login scene, which shows the message.
        onGameSaved.raise("", false);
        if (const auto* msg = a.member({"msg"})) storeExtraServerMessage(*msg);
    };
    return RequestTask(s);
}

RequestTask ServerComunication::LoadGame() {
    auto s = post("LoadGame", "api/loadgame", Credential::StoredToken, versionBody("version", applicationVersion()));
    // The player is told why the load failed: the network, or the server's message.
    failWith(*s, shared().onGameLoaded, kNetworkError);
    s->handle = [](const ServerAnswer& a) {
        if (a.has("success")) {
            const auto* first = ServerAnswer::element0(a.member({"success"}));
            if (!first) {
                // No save on the server: the sign-in form decides what the game starts from.
                onGameLoaded.raise("", true);
                return;
            }
            APISaveData save;
            engine::json::readValue(*first, save);
            auto record = std::make_shared<PlayerData>();
            if (!PlayerData::fromJson(save.data, *record)) {
                // Playing on a fresh record would overwrite the server's copy at the first save.
                Log::error("ServerComunication.LoadGame: the saved game is not a game record; not loaded");
                onGameLoaded.raise("", false);
                return;
            }
            onlinePlayerData = record;
            onGameLoaded.raise(ServerAnswer::jsonText(*first), true);
            return;
        }
        if (const auto* msg = a.member({"msg"})) {
            storeExtraServerMessage(*msg);
            MyConstant::setSecure(MyConstant::KEY_TOKEN, "");
            onGameLoaded.raise(plain(msg), false);
            return;
        }
        onGameLoaded.raise("", false);
    };
    return RequestTask(s);
}

RequestTask ServerComunication::mergeCar(const MergeCarAPI& carMerge) {
    auto s = changesState(post("mergeCar", "api/merge_car", Credential::StoredToken, engine::json::write(carMerge)));
    s->members.push_back("gift");
    s->onTransportFailure = [] { onCarMerge.raise(0, false); };
    s->handle = [](const ServerAnswer& a) {
        if (!a.has("gift")) {
            onCarMerge.raise(0, false);
            return;
        }
        MergeCarResponse gift;
        engine::json::readValue(a.tree(), gift);
        // Only VIP levels grant a car; anything above them is not a car the game has.
        if (gift.level >= 31 && gift.level <= 40)
            onCarMerge.raise(gift.level, true);
        else
            Log::info("ServerComunication.mergeCar: no VIP car for level " + std::to_string(gift.level));
    };
    return RequestTask(s);
}

RequestTask ServerComunication::updateDEder(const UpdateDEder& coin) {
    auto s = changesState(post("updateDEder", "api/updatexcoin", Credential::StoredToken, engine::json::write(coin)));
    s->line = &dederLine();
    s->handle = [reported = static_cast<double>(coin.coin)](const ServerAnswer& a) {
        if (!a.has(kDEderBalanceMember)) return;
        reportedDEder = reported;
        tellBalance(a.member({kDEderBalanceMember}), reported);
    };
    return RequestTask(s);
}

RequestTask ServerComunication::updateFreeCount(const std::string& data) {
    // Has neither a line nor callbacks: a failure in transport is logged and the request is not
    // sent again.
    return RequestTask(changesState(post("updateFreeCount", "api/update_free_count", Credential::StoredToken, data)));
}

RequestTask ServerComunication::spin(const std::string& kind, const std::string& requestKey) {
    auto s = changesState(post("spin", "api/spin", Credential::StoredToken, nlohmann::json{{"kind", kind}}.dump()));
    if (!requestKey.empty()) s->requestId = requestKey;
    s->onTransportFailure = [] { onSpin.raise(SpinAnswer{}); };
    s->handle = [](const ServerAnswer& a) {
        SpinAnswer out;
        const bool drawn = a.has("success");
        auto integer = [&](std::initializer_list<std::string_view> path, std::int32_t fallback) {
            const auto* v = a.member(path);
            return v && v->is_number_integer() ? v->get<std::int32_t>() : fallback;
        };
        if (drawn) {
            out.resultIndex = integer({"success", "resultIndex"}, 0);
            const auto* deder = a.member({"success", "deder"});
            out.deder = deder && deder->is_number() ? deder->get<float>() : 0;
            out.freespincount = integer({"success", "freespincount"}, -1);
            out.xcoinspincount = integer({"success", "xcoinspincount"}, -1);
            // A draw the game cannot read is no answer: the same key asks again.
            if (out.resultIndex < 1 || out.resultIndex > 13) {
                Log::warning("ServerComunication.spin: the draw is not a segment of the wheel");
                onSpin.raise(SpinAnswer{});
                return;
            }
        } else {
            out.message = plain(a.member({"error"}));
            out.freespincount = integer({"freespincount"}, -1);
            out.xcoinspincount = integer({"xcoinspincount"}, -1);
        }
        out.answered = true;
        out.drawn = drawn;
        onSpin.raise(out);
    };
    return RequestTask(s);
}

RequestTask ServerComunication::checkTime(const std::string& data) {
    auto s = post("checkTime", "api/checktime", Credential::None, data);
    failWith(*s, shared().onCheckTime, kNetworkError);
    errorCodeWithMessage(*s, shared().onCheckTime);
    return RequestTask(s);
}

RequestTask ServerComunication::getRealTime() {
    auto s = get("getRealTime", "UnixTime/tounix?date=now", Credential::None);
    s->timeService = true;
    s->members.clear();  // plain digits, read by the game scene
    s->onTransportFailure = [] { onGetRealTime.raise("", false); };
    s->handle = [](const ServerAnswer& a) { onGetRealTime.raise(a.body(), true); };
    return RequestTask(s);
}

// ---- community and wallet ----

RequestTask ServerComunication::getTopDEder() {
    auto s = get("getTopDEder", "api/top200", Credential::StoredToken);
    // Raised on a failure in transport too: the leaderboard's loading dialog waits for an answer.
    failWith(*s, shared().onGetTop200, kNetworkError);
    s->handle = [](const ServerAnswer& a) {
        if (!a.has("success")) {
            onGetTop200.raise("", false);
            return;
        }
        auto top = std::make_shared<TopInfo>();
        engine::json::readValue(a.tree(), *top);
        topDEderInfo = top;
        onGetTop200.raise("", true);
    };
    return RequestTask(s);
}

RequestTask ServerComunication::getTotalCarStatistic() {
    auto s = get("getTotalCarStatistic", "api/total_car", Credential::StoredToken);
    failWith(*s, shared().onGetTotalCarStatistic, kNetworkError);
    s->handle = [](const ServerAnswer& a) {
        if (!a.has("success")) {
            onGetTotalCarStatistic.raise("", false);
            return;
        }
        auto statistic = std::make_shared<TotalCarStatistic>();
        engine::json::readValue(a.tree(), *statistic);
        totalCarStatistic = statistic;
        onGetTotalCarStatistic.raise("", true);
    };
    return RequestTask(s);
}

RequestTask ServerComunication::getTransferredDEder() {
    auto s = changesState(get("getTransferredDEder", "api/get_transfer_coin", Credential::StoredToken));
    failWith(*s, shared().onGetTransferredDEder, "");
    s->handle = [](const ServerAnswer& a) {
        if (!a.has("success")) {
            onGetTransferredDEder.raise("", false);
            return;
        }
        const auto* amount = a.need({"success", "deder_transfer_recieved"});
        if (!amount) return;
        tellBalance(a);
        // Told, the notice may go: its key acknowledges it. A server without keys forgot it when it answered.
        const auto* key = a.member({"success", "receipt_key"});
        const std::string receipt = key ? plain(key) : "";
        const std::string told = (loginInfo ? loginInfo->user.email : "") + "|" + receipt;
        // Only the acknowledgement of this very notice was lost: it is not told twice.
        if (receipt.empty() || MyConstant::getReceiptTold() != told) onGetTransferredDEder.raise(plain(amount), true);
        if (receipt.empty()) return;
        MyConstant::setReceiptTold(told);
        if (auto* client = instance()) client->acknowledgeTransferredDEder(receipt).start(*client);
    };
    return RequestTask(s);
}

RequestTask ServerComunication::acknowledgeTransferredDEder(const std::string& receiptKey) {
    nlohmann::json body = {{"receipt_key", receiptKey}};
    return RequestTask(changesState(
        post("acknowledgeTransferredDEder", "api/transfer_coin_seen", Credential::StoredToken, body.dump())));
}

RequestTask ServerComunication::getUserDetail() {
    auto s = get("getUserDetail", "api/userdetail", Credential::StoredToken);
    failWith(*s, shared().onGetUserDetail, "");
    s->handle = [](const ServerAnswer& a) {
        const auto* success = a.member({"success"});
        if (!success) {
            onGetUserDetail.raise("", false);
            return;
        }
        if (!success->is_object()) {
            Log::warning("ServerComunication.getUserDetail: \"success\" is not a user record");
            onGetUserDetail.raise("", false);
            return;
        }
        UserInfo user;
        engine::json::readValue(*success, user);
        if (!loginInfo) loginInfo = std::make_shared<LoginInfo>();
        loginInfo->user = std::move(user);
        tellBalance(a.member({"success", kDEderBalanceMember}), reportedDEder);
        onGetUserDetail.raise("", true);
    };
    return RequestTask(s);
}

RequestTask ServerComunication::RefferalLevel(std::int32_t level) {
    // No event reports the outcome; the answer is just logged.
    return RequestTask(
        changesState(post("RefferalLevel", "api/ref_level6", Credential::StoredToken, versionBody("level", level))));
}

std::string ServerComunication::newRequestKey() { return newRequestId(); }

RequestTask ServerComunication::transferDEder(const TransferInfo& transferInfo, const std::string& requestKey) {
    auto s =
        changesState(post("transferDEder", "api/transfer", Credential::StoredToken, engine::json::write(transferInfo)));
    if (!requestKey.empty()) s->requestId = requestKey;
    failWith(*s, shared().onTransferDEder, kNetworkError);
    successMarker(*s, shared().onTransferDEder);
    // The balance after the transfer first: the wallet then knows it need not subtract.
    s->handle = [marker = std::move(s->handle)](const ServerAnswer& a) {
        tellBalance(a);
        marker(a);
    };
    return RequestTask(s);
}

// ---- own operations ----

void ServerComunication::clearSavedUserPassAndToken() {
    MyConstant::setSecure(MyConstant::KEY_EMAIL, "");
    MyConstant::setSecure(MyConstant::KEY_PASSWORD, "");
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "");
}

std::string ServerComunication::DecodeFromUtf8(const std::string& utf8String) {
    std::string bytes;
    for (char32_t cp : engine::decodeUtf8(utf8String)) bytes += static_cast<char>(cp & 0xFF);
    std::string result = engine::encodeUtf8(engine::decodeUtf8(bytes));
    Log::info("DecodeFromUtf8  " + result);
    return result;
}

std::string ServerComunication::UTF8toASCII(const std::string& text) {
    std::string out;
    for (char32_t cp : engine::decodeUtf8(text)) out += cp < 0x80 ? static_cast<char>(cp) : '?';
    return out;
}

std::int32_t ServerComunication::applicationVersion() {
    const std::string& text = MyConstant::platform().versionText;
    std::int32_t value = 0;
    // from_chars accepts neither leading spaces nor a plus sign and reports overflow through ec.
    // The whole text must be used up: "12" gives 12, but "1.0" stops at the point and gives 0.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        Log::warning("The application version \"" + text + "\" is not a decimal integer; sending 0");
        return 0;
    }
    return value;
}

void ServerComunication::bindHttp(engine::http::Client* client) {
    shared().http = client;
    for (auto* line : {&saveLine(), &dederLine()}) {
        cancelRetryTimer(*line);
        *line = {};
    }
}
