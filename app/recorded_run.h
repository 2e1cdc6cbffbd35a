#pragma once
// A run written down while it is played (mergeroad --record FILE) and played
// back headless (mergeroad --replay FILE) to the same saved record, so a
// player's bug report can carry a file that shows the fault again.
//
// The file is JSON, one object per line: first the run's start (seed, screen,
// clock, zone, whether it skipped the login, the save file and preferences it
// began with, the names of the stored credentials), then one line per frame
// (its length and clock reading, how many advert callbacks it ran, its input
// and the network's answers it handed over), with an "exit" line where the
// game began to save before quitting. A recording holds no secret: text typed
// into a password field, the stored credentials and every token in an answer
// are written as "redacted" (the replay never meets the network).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/http/http_client.h"
#include "engine/ui/input.h"

class GameApp;

// The written run, as a replay reads it.
struct RecordedRun {
    struct Frame {
        std::uint64_t number = 0;
        float seconds = 0;
        engine::FrameClock::Reading clock{};
        int width = 450, height = 800;
        std::size_t mainThreadRuns = 0;
        std::vector<engine::Input::Event> events;
    };
    struct Answer {
        std::uint64_t frame = 0;
        std::string request;  // "POST /api/…": a replay that sends another has left the recorded run
        engine::http::Response response;
    };
    std::uint64_t seed = 0;
    bool skipLogin = false;
    engine::FrameClock::Reading start{};
    std::int32_t utcOffset = 0;
    std::optional<std::string> saveFile, preferences;
    std::vector<std::string> credentials;
    std::vector<Frame> frames;
    std::size_t exitFrame = 0;  // frames before this one ran before the game began to quit
    std::map<std::uint64_t, Answer> answers;
    std::map<std::uint64_t, std::string> requests;
};

// Reads a recording; nothing, with the line and reason in `error`, when it is not one.
std::optional<RecordedRun> readRecordedRun(const std::filesystem::path& file, std::string* error);

// Writes the run of `app` down. Make it before the app (its clock is the
// app's), attach it once the app exists and before it starts.
class RunRecorder final : public engine::http::Client::Tape {
public:
    static std::unique_ptr<RunRecorder> create(const std::filesystem::path& file, std::string* error);
    ~RunRecorder() override;

    engine::DeviceClock& clock() { return clock_; }
    void attach(GameApp& app, bool skipLogin);
    // The game begins to save before quitting: the frames after are the quit's own.
    void exiting();
    // Writes the last frame and closes the file; returns false when a write failed.
    bool close();

    void sent(std::uint64_t number, const engine::http::Request& request) override;
    void answered(std::uint64_t number, const engine::http::Response& response) override;

private:
    explicit RunRecorder(std::ofstream out);
    void writeFrame();
    void handled(const engine::Input::Event& e);

    std::ofstream out_;
    engine::SystemClock system_;
    engine::FrameClock clock_;
    GameApp* app_ = nullptr;
    std::uint64_t frameHook_ = 0, queueHook_ = 0;
    bool frameOpen_ = false;
    std::string frame_;  // the open frame's line, without its closing brace
    std::string events_, answers_;
};

// Plays a recording back into a new app; the app's options come from it.
class RunReplayer final : public engine::http::Client::Tape {
public:
    explicit RunReplayer(RecordedRun run);

    engine::DeviceClock& clock() { return clock_; }
    const RecordedRun& run() const { return run_; }
    // Puts the recorded run's starting files into `folder` (the app's data folder, before the app).
    bool prepare(const std::filesystem::path& folder, std::string* error) const;
    // Answers the app's network and sets each frame's clock, screen and input; before the app starts.
    void attach(GameApp& app);
    // Runs every recorded frame, then the quit's save; the differences from the recording, if any.
    std::vector<std::string> play(GameApp& app);

    bool replaying() const override { return true; }
    std::optional<Answer> replay(std::uint64_t number, const engine::http::Request& request) override;
    void sent(std::uint64_t, const engine::http::Request&) override {}
    void answered(std::uint64_t, const engine::http::Response&) override {}

private:
    void startFrame(GameApp& app);

    RecordedRun run_;
    engine::FrameClock clock_;
    std::size_t next_ = 0;
    std::uint64_t hook_ = 0;
    std::vector<std::string> differences_;
};

// "METHOD /path?query" of a request: what a replay compares (the server's host differs).
std::string requestLine(const engine::http::Request& request);
