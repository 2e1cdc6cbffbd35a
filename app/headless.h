#pragma once
// Headless runs for tests, demos and bug reports: a small script of pointer
// actions and waits played into the game's input, frame by frame.
//
// One command per line (or separated by ';'); '#' starts a comment:
//   wait SECONDS            let game time pass
//   press TARGET            press and release (a click)
//   drag TARGET TARGET      press on the first, move in steps, release on the second
//   wheel TARGET NOTCHES    turn the mouse wheel there (> 0 away from the player: up)
//   type TEXT               type the rest of the line into the focused field
//   key NAME                backspace, delete, left, right, home, end, enter, paste, tab, escape
// A TARGET is X,Y in pixels of the 450 × 800 screen (origin top left) or the
// name of an active object (its centre).
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/input.h"

class GameApp;

struct ScriptTarget {
    std::string name;  // empty: the point
    engine::Vec2 point{};
};

struct ScriptStep {
    enum class Kind { Wait, Press, Drag, Wheel, Type, Key, Slide };
    Kind kind = Kind::Wait;
    double seconds = 0;
    float notches = 0;
    float fraction = 0;  // Slide: where along the slider's track, 0 its left end and 1 its right
    ScriptTarget from, to;
    std::string text;
    engine::Key key{};
};

// The steps, or nothing with the line and reason in `error`.
std::optional<std::vector<ScriptStep>> parseScript(const std::string& script, std::string* error = nullptr);

// Plays steps into the app's input; call beforeFrame and afterFrame around each world frame.
class ScriptPlayer {
public:
    ScriptPlayer(GameApp& app, std::vector<ScriptStep> steps);
    void beforeFrame();
    void afterFrame(float dt) { waited_ += dt; }
    bool done() const { return index_ >= steps_.size(); }
    const std::vector<std::string>& errors() const { return errors_; }

    static constexpr int kDragMoves = 12;

private:
    std::optional<engine::Vec2> resolve(const ScriptTarget& t);
    // A point on the named slider's track, `fraction` of the way from its left end.
    std::optional<engine::Vec2> alongSlider(const ScriptTarget& t, float fraction);
    void next();

    GameApp& app_;
    std::vector<ScriptStep> steps_;
    std::size_t index_ = 0;
    int phase_ = 0;
    double waited_ = 0;
    engine::Vec2 a_{}, b_{};
    std::vector<std::string> errors_;
};

struct RunBounds {
    double seconds = -1;  // game time; negative: not bounded by time
    long long frames = -1;
};

// Runs frames of `frameSeconds` until the bound; without one, until the
// script ends. Returns the errors of the script (missing objects).
std::vector<std::string> runScript(GameApp& app, std::vector<ScriptStep> steps, RunBounds bounds,
                                   float frameSeconds = 1.0f / 60);
