#pragma once
// When the frame loop may sleep: nothing changed on screen in the last frame,
// no input is waiting or held, no tween plays and the world has no per-frame
// work. It then sleeps until the next timer, at most `maxIdle` seconds, so
// that components that change something only now and then still run.
namespace engine::sdl {

struct FrameActivity {
    bool screenChanged = false;
    bool inputPending = false;
    bool pointerHeld = false;
    bool tweensPlaying = false;
    bool scheduledWork = false;
    double secondsToNextTimer = -1;  // scaled time; negative: no timer
    float timeScale = 1;
};

// Seconds to wait for an event before the next frame; 0 means run it now.
inline double idleWait(const FrameActivity& a, double maxIdle = 0.25) {
    if (a.screenChanged || a.inputPending || a.pointerHeld || a.tweensPlaying || a.scheduledWork) return 0;
    if (a.secondsToNextTimer < 0 || a.timeScale <= 0) return maxIdle;
    const double real = a.secondsToNextTimer / a.timeScale;
    return real < maxIdle ? real : maxIdle;
}

// Seconds between frames while anything moves: the display's period, or longer under a cap (frames a second, 0: none).
inline double framePeriod(int displayHz, int cap) {
    const double display = 1.0 / (displayHz > 0 ? displayHz : 60);
    return cap > 0 && 1.0 / cap > display ? 1.0 / cap : display;
}

}  // namespace engine::sdl
