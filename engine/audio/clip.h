#pragma once
// Sound clips known by resource path ("SoundManager/Sounds/coin"). A clip is
// made the first time it is loaded, by the maker registered for its path, and
// kept: the game's sounds are synthesised rather than read from files.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace engine::audio {

inline constexpr int kSampleRate = 44100;

// Mono 16-bit samples at kSampleRate; `name` is the last part of its path.
struct Clip {
    std::string name;
    std::vector<std::int16_t> samples;
    double length() const { return static_cast<double>(samples.size()) / kSampleRate; }
};
using ClipPtr = std::shared_ptr<const Clip>;

// Floats in -1..1 to clip samples (clamped).
std::vector<std::int16_t> toPcm16(const std::vector<float>& samples);
// A mono 16-bit WAV file; false when it cannot be written.
bool writeWav(const Clip& clip, const std::filesystem::path& path);

// An asynchronous load: done from the frame after the one that asked, so that a
// caller waiting frame by frame never gets its clip within the same frame.
class LoadRequest {
public:
    LoadRequest(const World& world, std::function<ClipPtr()> load);
    bool isDone() const;
    // The clip, or none when nothing is found at the path; only once done.
    ClipPtr clip();

private:
    const World& world_;
    std::uint64_t askedInFrame_;
    std::function<ClipPtr()> load_;
    ClipPtr clip_;
    bool loaded_ = false;
};

class ClipLibrary {
public:
    using Maker = std::function<std::vector<float>()>;  // mono, -1..1, at kSampleRate

    void define(const std::string& path, Maker make);
    bool has(const std::string& path) const { return makers_.count(path) != 0; }
    std::vector<std::string> paths() const;
    // The clip at `path`, made now if it was never loaded; none for an unknown path.
    ClipPtr load(const std::string& path);
    std::shared_ptr<LoadRequest> loadAsync(const std::string& path, const World& world);

private:
    std::map<std::string, Maker> makers_;
    std::map<std::string, ClipPtr> loaded_;
};

}  // namespace engine::audio
