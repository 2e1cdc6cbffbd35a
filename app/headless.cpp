/*
 * Turns a text script into steps and plays them into the game's input while the world advances
 * frame by frame. parseScript checks the whole text and gives back either all steps or one error.
 * runScript then alternates ScriptPlayer::beforeFrame, which feeds at most one input event per
 * frame, with the world's frame and afterFrame, which adds the time that waits count. Objects are
 * looked up when their step begins, so a step can use one that an earlier step brought up; a
 * missing object is noted and the run goes on.
 */
#include "app/headless.h"

#include <sstream>

#include "app/game_app.h"
#include "engine/core/number_text.h"
#include "engine/core/physics.h"
#include "engine/core/world.h"
#include "engine/ui/slider.h"

namespace {

// A carriage return counts as blank, so a script with Windows line ends parses like one without. A
// string of blanks alone gives an empty one.
std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const auto b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// A word is a point only if both sides of its first comma parse as numbers: "225,400" becomes the
// point (225, 400), while "Shop" or "a,b" stays a name. An empty name is what tells resolve to use
// the point.
ScriptTarget target(const std::string& word) {
    ScriptTarget t;
    const auto comma = word.find(',');
    float x = 0, y = 0;
    if (comma != std::string::npos && engine::parseFloat(word.substr(0, comma), x) &&
        engine::parseFloat(word.substr(comma + 1), y))
        t.point = {x, y};
    else
        t.name = word;
    return t;
}

}  // namespace

std::optional<std::vector<ScriptStep>> parseScript(const std::string& script, std::string* error) {
    std::vector<ScriptStep> steps;
    std::string normalised = script;
    for (char& c : normalised)
        if (c == ';') c = '\n';
    std::istringstream lines(normalised);
    std::string line;
    int number_ = 0;
    auto fail = [&](const std::string& why) -> std::optional<std::vector<ScriptStep>> {
        if (error) *error = "line " + std::to_string(number_) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(lines, line)) {
        ++number_;
        // The cut is made wherever the '#' stands, also inside the text of a type command.
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        line = trim(line);
        if (line.empty()) continue;
        std::istringstream words(line);
        std::string command;
        words >> command;
        ScriptStep step;
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        if (command == "wait") {
            // A negative time is refused; zero passes and costs no frame when played.
            float s = 0;
            if (args.size() != 1 || !engine::parseFloat(args[0], s) || s < 0)
                return fail("wait takes a number of seconds");
            step.kind = ScriptStep::Kind::Wait;
            step.seconds = s;
        } else if (command == "press") {
            if (args.size() != 1) return fail("press takes one target");
            step.kind = ScriptStep::Kind::Press;
            step.from = target(args[0]);
        } else if (command == "drag") {
            if (args.size() != 2) return fail("drag takes two targets");
            step.kind = ScriptStep::Kind::Drag;
            step.from = target(args[0]);
            step.to = target(args[1]);
        } else if (command == "wheel") {
            float notches = 0;
            if (args.size() != 2 || !engine::parseFloat(args[1], notches))
                return fail("wheel takes a target and a number of notches");
            step.kind = ScriptStep::Kind::Wheel;
            step.from = target(args[0]);
            step.notches = notches;
        } else if (command == "type") {
            step.kind = ScriptStep::Kind::Type;
            // Taken from the line and not from the split words, so the spacing inside the text
            // survives. The 4 skips the command itself, which starts the trimmed line.
            step.text = trim(line.substr(4));
        } else if (command == "key") {
            static const std::pair<const char*, engine::Key> keys[] = {
                {"backspace", engine::Key::Backspace}, {"delete", engine::Key::Delete}, {"left", engine::Key::Left},
                {"right", engine::Key::Right},         {"home", engine::Key::Home},     {"end", engine::Key::End},
                {"enter", engine::Key::Enter},         {"paste", engine::Key::Paste},   {"tab", engine::Key::Tab},
                {"escape", engine::Key::Escape}};
            bool found = false;
            // A missing or extra word matches no entry either, so "key" and "key tab tab" end in
            // the same error as an unknown name.
            for (auto& [name, key] : keys)
                if (args.size() == 1 && args[0] == name) step.key = key, found = true;
            if (!found) return fail("unknown key");
            step.kind = ScriptStep::Kind::Key;
        } else if (command == "slide") {
            float f = 0;
            if (args.size() != 2 || !engine::parseFloat(args[1], f) || f < 0 || f > 1)
                return fail("slide takes a slider's name and a fraction from 0 to 1");
            step.kind = ScriptStep::Kind::Slide;
            step.from = target(args[0]);
            step.fraction = f;
        } else {
            return fail("unknown command \"" + command + "\"");
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

ScriptPlayer::ScriptPlayer(GameApp& app, std::vector<ScriptStep> steps) : app_(app), steps_(std::move(steps)) {}

// The error is noted here, so callers just move on to the next step. A missing main camera is
// reported in the same words as a missing object.
std::optional<engine::Vec2> ScriptPlayer::resolve(const ScriptTarget& t) {
    if (t.name.empty()) return t.point;
    engine::World& world = app_.world();
    auto* obj = world.find(t.name);
    auto* cam = engine::Camera::main(world);
    if (!obj || !cam) {
        errors_.push_back("no active object named \"" + t.name + "\"");
        return std::nullopt;
    }
    return cam->worldToScreenPoint(obj->transform().position());
}

// A target written as X,Y has no name and so counts as a missing slider.
std::optional<engine::Vec2> ScriptPlayer::alongSlider(const ScriptTarget& t, float fraction) {
    auto* obj = t.name.empty() ? nullptr : app_.world().find(t.name);
    auto* slider = obj ? obj->getComponent<engine::Slider>() : nullptr;
    auto* cam = engine::Camera::main(app_.world());
    if (!slider || !cam) {
        errors_.push_back("no active slider named \"" + t.name + "\"");
        return std::nullopt;
    }
    // A tap at that place on the track, as a finger would make it.
    const float width = slider->trackWidth > 0 ? slider->trackWidth : slider->hitRectSize().x;
    // The track is centred on the object's own origin: at a width of 4, fraction 0.25 gives x = -1
    // and fraction 1 gives x = 2 before the transform is applied.
    return cam->worldToScreenPoint(obj->transform().transformPoint({(fraction - 0.5f) * width, 0, 0}));
}

// beforeFrame reads phase 0 as "not begun yet", so the phase must be reset together with the
// index.
void ScriptPlayer::next() {
    ++index_;
    phase_ = 0;
    waited_ = 0;
}

// In this loop `continue` goes on to the next step within the same frame, and `return` hands the
// frame to the world. A finished wait, or a press, slide or drag without its object, thus costs no
// frame.
void ScriptPlayer::beforeFrame() {
    engine::Input& input = app_.input();
    while (!done()) {
        const ScriptStep& s = steps_[index_];
        switch (s.kind) {
            case ScriptStep::Kind::Wait:
                if (phase_ == 0) waited_ = 0, phase_ = 1;
                // The sum of frame times may fall a hair short, hence the margin. At 1/60 s a wait
                // of 0.05 s lets three frames pass, and the next step begins ahead of the fourth.
                if (waited_ + 1e-6 >= s.seconds) {
                    next();
                    continue;
                }
                return;
            case ScriptStep::Kind::Press:
            case ScriptStep::Kind::Slide:
                if (phase_ == 0) {
                    auto p = s.kind == ScriptStep::Kind::Press ? resolve(s.from) : alongSlider(s.from, s.fraction);
                    if (!p) {
                        next();
                        continue;
                    }
                    // Kept so that the release one frame later lands where the press did, even if
                    // the object has moved meanwhile.
                    a_ = *p;
                    input.pointerDown(a_);
                    phase_ = 1;
                } else {
                    input.pointerUp(a_);
                    next();
                }
                return;
            case ScriptStep::Kind::Drag:
                if (phase_ == 0) {
                    // Both ends are looked up before the pointer goes down, so a drag with a
                    // missing end presses nothing.
                    auto a = resolve(s.from), b = resolve(s.to);
                    if (!a || !b) {
                        next();
                        continue;
                    }
                    a_ = *a, b_ = *b;
                    input.pointerDown(a_);
                } else if (phase_ <= kDragMoves) {
                    // Phases 1 to 12 move by twelfths: from x = 100 to x = 220 the pointer visits
                    // 110, 120 and so on, and the last move reaches 220 itself. With the press
                    // before and the release after, a drag takes 14 frames.
                    const float f = static_cast<float>(phase_) / kDragMoves;
                    input.pointerMove({a_.x + (b_.x - a_.x) * f, a_.y + (b_.y - a_.y) * f});
                } else {
                    input.pointerUp(b_);
                    next();
                    return;
                }
                ++phase_;
                return;
            case ScriptStep::Kind::Wheel:
                if (auto p = resolve(s.from)) input.wheel(*p, s.notches);
                next();
                return;
            case ScriptStep::Kind::Type:
                input.typeText(s.text);
                next();
                return;
            case ScriptStep::Kind::Key:
                input.keyPress(s.key);
                next();
                return;
        }
    }
}

std::vector<std::string> runScript(GameApp& app, std::vector<ScriptStep> steps, RunBounds bounds, float frameSeconds) {
    ScriptPlayer player(app, std::move(steps));
    // With a bound, the script's end no longer stops the run: a longer script is cut short and a
    // shorter one is followed by idle frames. If both bounds are set, the first one reached
    // counts; a bound of 0 runs no frame.
    const bool bounded = bounds.seconds >= 0 || bounds.frames >= 0;
    long long frames = 0;
    double time = 0;
    for (;;) {
        if (bounds.frames >= 0 && frames >= bounds.frames) break;
        if (bounds.seconds >= 0 && time + 1e-9 >= bounds.seconds) break;
        // Checked ahead of beforeFrame, so the frame that carries the script's last event still
        // runs.
        if (!bounded && player.done()) break;
        player.beforeFrame();
        // Game time runs far faster than the clock here; while a request is on
        // its way, give the network the frame's real time so answers keep up.
        if (app.http().inFlight() > 0) app.http().waitForActivity(static_cast<int>(frameSeconds * 1000));
        // The same for an advert the network is still filling.
        if (app.ads().inFlight() > 0) app.ads().waitForActivity(static_cast<int>(frameSeconds * 1000));
        app.world().frame(frameSeconds);
        player.afterFrame(frameSeconds);
        ++frames;
        time += frameSeconds;
    }
    return player.errors();
}
