/*
 * Turns synthesised float samples into shared 16-bit clips and can write a clip out as a WAV file.
 * ClipLibrary keeps one maker per path and caches what load() gets from it. loadAsync() does no
 * work itself: it wraps load() in a request that runs it once the world's frame count has moved
 * on.
 */
#include "engine/audio/clip.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/core/world.h"

namespace engine::audio {

std::vector<std::int16_t> toPcm16(const std::vector<float>& samples) {
    std::vector<std::int16_t> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    return out;
}

bool writeWav(const Clip& clip, const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    // Bytes go out lowest first, as WAV requires, whatever the byte order of the host.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xff));
        out.put(static_cast<char>(v >> 8));
    };
    const auto bytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
    out.write("RIFF", 4);
    // Counts everything after this field: 36 header bytes plus the samples. One second of sound is
    // 88200 data bytes, so 88236 here.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kSampleRate);
    u32(kSampleRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (std::int16_t s : clip.samples) u16(static_cast<std::uint16_t>(s));
    return static_cast<bool>(out);
}

LoadRequest::LoadRequest(const World& world, std::function<ClipPtr()> load)
    : world_(world), askedInFrame_(world.frameCount()), load_(std::move(load)) {}

bool LoadRequest::isDone() const { return world_.frameCount() > askedInFrame_; }

ClipPtr LoadRequest::clip() {
    if (!isDone()) return nullptr;
    // A separate flag, because a load that found nothing also leaves clip_ null and must not be
    // repeated.
    if (!loaded_) {
        clip_ = load_();
        loaded_ = true;
    }
    return clip_;
}

void ClipLibrary::define(const std::string& path, Maker make) {
    makers_[path] = std::move(make);
    // Drops the clip from the previous maker so the next load() uses the new one; holders of the
    // old clip keep it.
    loaded_.erase(path);
}

std::vector<std::string> ClipLibrary::paths() const {
    std::vector<std::string> out;
    for (const auto& [path, maker] : makers_) out.push_back(path);
    return out;
}

ClipPtr ClipLibrary::load(const std::string& path) {
    if (auto it = loaded_.find(path); it != loaded_.end()) return it->second;
    auto maker = makers_.find(path);
    if (maker == makers_.end()) return nullptr;
    auto clip = std::make_shared<Clip>();
    // Without a slash, npos + 1 wraps to 0 and the whole path becomes the name.
    clip->name = path.substr(path.find_last_of('/') + 1);
    clip->samples = toPcm16(maker->second());
    loaded_[path] = clip;
    return clip;
}

std::shared_ptr<LoadRequest> ClipLibrary::loadAsync(const std::string& path, const World& world) {
    return std::make_shared<LoadRequest>(world, [this, path] { return load(path); });
}

}  // namespace engine::audio
