/*
 * Writes a run of the game to a file of JSON lines, reads such a file back and plays it into a new
 * app. RunRecorder hooks into the world, the input and the HTTP client; what they report during a
 * frame gathers in strings, and the line goes out when the next frame starts. readRecordedRun
 * turns the lines into a RecordedRun, and RunReplayer feeds its frames back one by one through a
 * FrameStart hook, noting differences as it goes. Both sides need attach before the first frame,
 * and both hold hooks into the app that must be taken back while it still exists.
 */
#include "app/recorded_run.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <utility>

#include "app/game_app.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/protected_storage.h"
#include "engine/core/utf8.h"
#include "engine/core/world.h"
#include "engine/ui/text_input.h"

namespace {

using Json = nlohmann::ordered_json;
constexpr int kFormat = 1;
constexpr const char* kRedacted = "redacted";
constexpr const char* kSaveFile = "PlayerData.json";
constexpr const char* kPreferencesFile = "preferences.json";

// Matches parts of words in lower case, so "accessToken" is caught through "token". The cast to
// unsigned char is needed because tolower is undefined for negative char values.
bool secretName(const std::string& key) {
    std::string k = key;
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* word : {"token", "pass", "secret"})
        if (k.find(word) != std::string::npos) return true;
    return false;
}

// Replaces every string under a secret-sounding name; true when one was.
bool redact(Json& value) {
    bool changed = false;
    if (value.is_object()) {
        for (auto& [key, v] : value.items()) {
            if (secretName(key) && v.is_string()) {
                v = kRedacted;
                changed = true;
            } else {
                // The |= calls redact for each member even after an earlier one changed; a
                // short-circuiting || would leave the later members as they were.
                changed |= redact(v);
            }
        }
    } else if (value.is_array()) {
        for (auto& v : value) changed |= redact(v);
    }
    return changed;
}

// An answer's body without its secrets; the text unchanged when it has none.
std::string redactedBody(const std::string& body) {
    Json parsed = Json::parse(body, nullptr, false);
    // Parsing without exceptions gives a discarded value for text that is not JSON. The body is
    // only written anew when redact changed something, so others keep their exact bytes and
    // spacing.
    if (parsed.is_discarded() || !redact(parsed)) return body;
    return parsed.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// One star per decoded character, not per byte: "pä" is three bytes and becomes "**". The replayed
// field so receives as many characters as the player typed.
std::string maskText(const std::string& text) { return std::string(engine::decodeUtf8(text).size(), '*'); }

// The first member's name tells the kind, and eventFrom looks for the same names. A new kind has
// to be added to both, or the reader turns the whole recording down.
Json eventJson(const engine::Input::Event& e) {
    using Kind = engine::Input::Event::Kind;
    Json j;
    switch (e.kind) {
        case Kind::Down:
            j["down"] = {e.point.x, e.point.y};
            break;
        case Kind::Move:
            j["move"] = {e.point.x, e.point.y};
            break;
        case Kind::Up:
            j["up"] = {e.point.x, e.point.y};
            break;
        case Kind::Wheel:
            j["wheel"] = {e.point.x, e.point.y};
            j["notches"] = e.notches;
            break;
        case Kind::Text:
            j["text"] = e.text;
            break;
        case Kind::Key:
            j["key"] = static_cast<int>(e.key);
            if (e.key == engine::Key::Paste) j["clipboard"] = e.text;
            break;
    }
    return j;
}

// The inverse of eventJson. An unknown kind gives nothing, while a missing or mistyped member
// throws a Json exception, which readRecordedRun catches and reports with its line.
std::optional<engine::Input::Event> eventFrom(const Json& j) {
    using Kind = engine::Input::Event::Kind;
    engine::Input::Event e{Kind::Down, {}, 0, {}, {}};
    auto point = [&](const char* name) {
        const auto& p = j.at(name);
        e.point = {p.at(0).get<float>(), p.at(1).get<float>()};
    };
    if (j.contains("down")) {
        point("down");
    } else if (j.contains("move")) {
        e.kind = Kind::Move;
        point("move");
    } else if (j.contains("up")) {
        e.kind = Kind::Up;
        point("up");
    } else if (j.contains("wheel")) {
        e.kind = Kind::Wheel;
        point("wheel");
        e.notches = j.at("notches").get<float>();
    } else if (j.contains("text")) {
        e.kind = Kind::Text;
        e.text = j.at("text").get<std::string>();
    } else if (j.contains("key")) {
        e.kind = Kind::Key;
        const int key = j.at("key").get<int>();
        // The number comes from a file, so it is checked before the cast. Escape serves as the
        // upper bound: a key added after it in the enum would be refused here.
        if (key < 0 || key > static_cast<int>(engine::Key::Escape)) return std::nullopt;
        e.key = static_cast<engine::Key>(key);
        e.text = j.value("clipboard", std::string());
    } else {
        return std::nullopt;
    }
    return e;
}

Json readingJson(engine::FrameClock::Reading r) { return Json::array({r.unixMicros, r.monotonicMicros}); }
engine::FrameClock::Reading readingFrom(const Json& j) {
    return {j.at(0).get<std::int64_t>(), j.at(1).get<std::int64_t>()};
}

std::string pathOf(const std::string& url) {
    const auto scheme = url.find("://");
    const auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? "/" : url.substr(slash);
}

}  // namespace

std::string requestLine(const engine::http::Request& request) { return request.method + " " + pathOf(request.url); }

// ---- recording ----

std::unique_ptr<RunRecorder> RunRecorder::create(const std::filesystem::path& file, std::string* error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        if (error) *error = "Cannot write the recording " + file.string();
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it. The file is already open here,
    // so a recorder never starts out without one.
    return std::unique_ptr<RunRecorder>(new RunRecorder(std::move(out)));
}

// Members are built in the order the class declares them: system_ has to stay ahead of clock_,
// whose first reading comes from it.
RunRecorder::RunRecorder(std::ofstream out)
    : out_(std::move(out)),
      clock_(engine::FrameClock::readingOf(system_), system_.utcOffsetSeconds(system_.nowUnixSeconds())) {}

// The result of close() is lost here, so a caller who wants to know about failed writes calls
// close() itself. That call also has to come before an attached app is destroyed, since close()
// goes through app_.
RunRecorder::~RunRecorder() { close(); }

void RunRecorder::attach(GameApp& app, bool skipLogin) {
    app_ = &app;
    const auto& folder = app.dataFolder();
    // The start is read from clock_, the clock the app is given, not from system_, so the replay
    // begins at the reading the app saw. The offset below wants seconds, hence the division:
    // 5,000,000 microseconds are 5.
    const auto start = engine::FrameClock::readingOf(clock_);
    Json head;
    head["mergeroadRecording"] = kFormat;
    head["seed"] = app.seed();
    head["skipLogin"] = skipLogin;
    head["clock"] = readingJson(start);
    head["utcOffset"] = clock_.utcOffsetSeconds(start.unixMicros / 1'000'000);
    // The files are read now because the running app may change them. A missing file leaves its
    // name out of the header, which the reader keeps apart from an empty one.
    if (auto save = engine::readTextFile(folder / kSaveFile)) head["saveFile"] = *save;
    if (auto prefs = engine::readTextFile(folder / kPreferencesFile)) head["preferences"] = *prefs;
    head["credentials"] = Json::array();
    if (auto* stored = app.platform().protectedStorage)
        for (const auto& key : stored->keys()) head["credentials"].push_back(key);
    // An indent of -1 keeps the object on one line, as the reader takes the file line by line.
    // Invalid UTF-8 is replaced, where the default handler would throw.
    out_ << head.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';

    auto& world = app.world();
    frameHook_ = world.addHook(engine::Phase::FrameStart, [this](engine::World& w) {
        // The previous line can only be finished now, because its input and answers came in after
        // its own start hook. Writing it first also empties the buffers for the new frame.
        writeFrame();
        const auto reading = engine::FrameClock::readingOf(system_);
        // The same reading goes to the app's clock and into the line, so a replay can set exactly
        // the time this frame had.
        clock_.set(reading);
        Json j;
        j["frame"] = w.frameCount();
        j["seconds"] = w.unscaledDeltaTime();
        j["clock"] = readingJson(reading);
        if (w.screen().width != 450 || w.screen().height != 800) j["screen"] = {w.screen().width, w.screen().height};
        frame_ = j.dump();
        // Dropping the closing brace lets the queue hook and writeFrame append members to the
        // text; writeFrame puts the brace back.
        frame_.pop_back();
        frameOpen_ = true;
    });
    queueHook_ = world.addHook(engine::Phase::MainThreadQueue, [this](engine::World& w) {
        if (w.mainThreadRan() > 0) frame_ += ",\"mainThread\":" + std::to_string(w.mainThreadRan());
    });
    app.input().onHandled = [this](const engine::Input::Event& e) { handled(e); };
    app.http().setTape(this);
}

void RunRecorder::handled(const engine::Input::Event& e) {
    engine::Input::Event written = e;
    auto* field = dynamic_cast<engine::TextInput*>(app_->input().focused());
    const bool secret = field && field->masked();
    if (e.kind == engine::Input::Event::Kind::Text && secret) written.text = maskText(e.text);
    // The pasted text is fetched from the clipboard here and stored with the key, since the replay
    // has to fill its own clipboard before it pushes the event.
    if (e.kind == engine::Input::Event::Kind::Key && e.key == engine::Key::Paste) {
        const std::string pasted = app_->input().clipboard ? app_->input().clipboard->text() : std::string();
        written.text = secret ? maskText(pasted) : pasted;
    }
    // events_ holds the inside of an array without brackets, so a comma goes before each entry but
    // the first. answers_ is built the same way.
    if (!events_.empty()) events_ += ',';
    events_ += eventJson(written).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The number ties a request to its answer, which may stand in a later frame's line; the reader
// joins the two once the file is read.
void RunRecorder::sent(std::uint64_t number, const engine::http::Request& request) {
    if (!answers_.empty()) answers_ += ',';
    answers_ += Json{{"sent", number}, {"request", requestLine(request)}}.dump();
}

void RunRecorder::answered(std::uint64_t number, const engine::http::Response& response) {
    if (!answers_.empty()) answers_ += ',';
    Json j{{"answer", number}, {"ok", response.ok}, {"status", response.status}};
    j["body"] = redactedBody(response.body);
    if (!response.error.empty()) j["error"] = response.error;
    answers_ += j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void RunRecorder::writeFrame() {
    // With no frame open this does nothing and keeps the buffers, so a request sent before the
    // first frame ends up in that frame's line. It also lets exiting() and close() call it at any
    // time.
    if (!frameOpen_) return;
    out_ << frame_;
    if (!events_.empty()) out_ << ",\"input\":[" << events_ << ']';
    if (!answers_.empty()) out_ << ",\"network\":[" << answers_ << ']';
    out_ << "}\n";
    frameOpen_ = false;
    frame_.clear();
    events_.clear();
    answers_.clear();
}

void RunRecorder::exiting() {
    // The open frame has to come out before the exit line, because the reader counts the frames
    // above that line: after 120 of them exitFrame is 120.
    writeFrame();
    out_ << "{\"exit\":true}\n";
}

// Safe to repeat: once the file is closed it returns true. The hooks go first so that nothing adds
// to the buffers during the last write, and the flush comes before the check so that errors in
// buffered data still count.
bool RunRecorder::close() {
    if (!out_.is_open()) return true;
    if (app_) {
        app_->world().removeHook(frameHook_);
        app_->world().removeHook(queueHook_);
        app_->input().onHandled = nullptr;
        app_->http().setTape(nullptr);
        app_ = nullptr;
    }
    writeFrame();
    out_.flush();
    const bool ok = static_cast<bool>(out_);
    out_.close();
    return ok;
}

// ---- reading ----

std::optional<RecordedRun> readRecordedRun(const std::filesystem::path& file, std::string* error) {
    auto fail = [&](std::size_t line, const std::string& why) -> std::optional<RecordedRun> {
        if (error) *error = file.string() + ":" + std::to_string(line) + ": " + why;
        return std::nullopt;
    };
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(0, "cannot read the recording");
    RecordedRun run;
    std::string text;
    std::size_t line = 0;
    bool exited = false;
    while (std::getline(in, text)) {
        ++line;
        if (text.empty()) continue;
        const Json j = Json::parse(text, nullptr, false);
        // A discarded parse is not an object either, so this one test covers broken JSON and other
        // JSON values.
        if (!j.is_object()) return fail(line, "not a JSON object");
        try {
            if (line == 1) {
                // Members read with at() are required and throw when missing; those read with
                // value() or behind contains() fall back to a default, such as 450 by 800 for a
                // frame without "screen".
                if (j.value("mergeroadRecording", 0) != kFormat) return fail(line, "not a recording of this game");
                run.seed = j.at("seed").get<std::uint64_t>();
                run.skipLogin = j.value("skipLogin", false);
                run.start = readingFrom(j.at("clock"));
                run.utcOffset = j.value("utcOffset", 0);
                if (j.contains("saveFile")) run.saveFile = j.at("saveFile").get<std::string>();
                if (j.contains("preferences")) run.preferences = j.at("preferences").get<std::string>();
                for (const auto& key : j.value("credentials", Json::array())) run.credentials.push_back(key);
                continue;
            }
            if (j.value("exit", false)) {
                run.exitFrame = run.frames.size();
                exited = true;
                continue;
            }
            RecordedRun::Frame f;
            f.number = j.at("frame").get<std::uint64_t>();
            f.seconds = j.at("seconds").get<float>();
            f.clock = readingFrom(j.at("clock"));
            if (j.contains("screen")) {
                f.width = j.at("screen").at(0).get<int>();
                f.height = j.at("screen").at(1).get<int>();
            }
            f.mainThreadRuns = j.value("mainThread", std::size_t{0});
            for (const auto& e : j.value("input", Json::array())) {
                auto event = eventFrom(e);
                if (!event) return fail(line, "an input event of no known kind");
                f.events.push_back(std::move(*event));
            }
            for (const auto& n : j.value("network", Json::array())) {
                if (n.contains("sent")) {
                    run.requests[n.at("sent").get<std::uint64_t>()] = n.at("request").get<std::string>();
                    continue;
                }
                RecordedRun::Answer a;
                a.frame = f.number;
                a.response.ok = n.at("ok").get<bool>();
                a.response.status = n.at("status").get<long>();
                a.response.body = n.at("body").get<std::string>();
                a.response.error = n.value("error", std::string());
                run.answers[n.at("answer").get<std::uint64_t>()] = std::move(a);
            }
            run.frames.push_back(std::move(f));
        } catch (const Json::exception& e) {
            return fail(line, e.what());
        }
    }
    if (line == 0) return fail(0, "the recording is empty");
    // A recording that stopped without an exit line counts all its frames as played before the
    // quit.
    if (!exited) run.exitFrame = run.frames.size();
    for (auto& [number, answer] : run.answers)
        if (auto it = run.requests.find(number); it != run.requests.end()) answer.request = it->second;
    return run;
}

// ---- replaying ----

RunReplayer::RunReplayer(RecordedRun run) : run_(std::move(run)), clock_(run_.start, run_.utcOffset) {}

// A file the recording lacks is neither written nor removed, so the folder should start out empty.
// The credentials get a placeholder under their recorded names, so the app finds the same keys.
bool RunReplayer::prepare(const std::filesystem::path& folder, std::string* error) const {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    auto put = [&](const char* name, const std::optional<std::string>& text) {
        if (!text) return true;
        if (engine::writeFileAtomic(folder / name, *text)) return true;
        if (error) *error = "Cannot write " + (folder / name).string();
        return false;
    };
    if (!put(kSaveFile, run_.saveFile) || !put(kPreferencesFile, run_.preferences)) return false;
    engine::ProtectedStorage stored(folder);
    for (const auto& key : run_.credentials) stored.set(key, kRedacted);
    return true;
}

std::optional<engine::http::Client::Tape::Answer> RunReplayer::replay(std::uint64_t number,
                                                                      const engine::http::Request& request) {
    // A request that differs is noted but still gets the recorded answer for its number, so the
    // run goes on and can show further differences. No recorded answer gives nothing.
    if (auto it = run_.requests.find(number); it != run_.requests.end() && it->second != requestLine(request))
        differences_.push_back("request " + std::to_string(number) + " was " + it->second + ", now " +
                               requestLine(request));
    auto it = run_.answers.find(number);
    if (it == run_.answers.end()) return std::nullopt;
    return Answer{it->second.frame, it->second.response};
}

void RunReplayer::startFrame(GameApp& app) {
    auto& world = app.world();
    // Past the recorded frames the quota is lifted and the clock and screen stay as the last frame
    // left them.
    if (next_ >= run_.frames.size()) {
        world.mainThreadQuota = nullptr;
        return;
    }
    const auto& f = run_.frames[next_++];
    if (f.number != world.frameCount())
        differences_.push_back("frame " + std::to_string(world.frameCount()) + " ran where the recording had frame " +
                               std::to_string(f.number));
    clock_.set(f.clock);
    world.screen().width = f.width;
    world.screen().height = f.height;
    const std::size_t runs = f.mainThreadRuns;
    // The count is captured by value because the world calls this function after startFrame has
    // returned.
    world.mainThreadQuota = [runs] { return runs; };
    for (const auto& e : f.events) {
        if (e.kind == engine::Input::Event::Kind::Key && e.key == engine::Key::Paste && app.input().clipboard)
            app.input().clipboard->setText(e.text);
        app.input().push(e);
    }
}

void RunReplayer::attach(GameApp& app) {
    app.http().setTape(this);
    hook_ = app.world().addHook(engine::Phase::FrameStart, [this, &app](engine::World&) { startFrame(app); });
}

std::vector<std::string> RunReplayer::play(GameApp& app) {
    auto& world = app.world();
    while (next_ < run_.exitFrame) world.frame(run_.frames[next_].seconds);
    app.saveBeforeExit();
    // The hook stays until the save is done, because frames run by the quit take their recorded
    // input and clock from it too. With exitFrame 100, 103 frames and next_ at 102, the message
    // says 2 frames against 3.
    world.removeHook(hook_);
    world.mainThreadQuota = nullptr;
    if (next_ != run_.frames.size())
        differences_.push_back("the quit ran " + std::to_string(next_ - run_.exitFrame) + " frames, the recording's " +
                               std::to_string(run_.frames.size() - run_.exitFrame));
    app.http().setTape(nullptr);
    return differences_;
}
