#pragma once
// A small skeletal-animation runtime: a skeleton is a list of named picture
// slots; an animation moves, scales, turns and fades those slots over time by
// key poses. Each slot is a child object with a Sprite, so whatever draws
// sprites draws the animation.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/sprite.h"

namespace engine {

struct SlotPose {
    Vec2 offset{};
    float scale = 1;
    float rotation = 0;  // degrees
    float alpha = 1;
};

struct SlotKey {
    float time = 0;  // seconds from the animation's start
    SlotPose pose;
};

struct SkeletonClip {
    std::string name;
    float duration = 1;
    std::map<std::string, std::vector<SlotKey>, std::less<>> keys;  // per slot, in time order
};

struct SkeletonSlot {
    std::string name;
    std::string picture;  // sprite shown until an attacher replaces it
    SlotPose setup;
    Vec2 size{1, 1};
};

struct SkeletonData {
    std::vector<SkeletonSlot> slots;  // in drawing order
    std::vector<SkeletonClip> animations;
    const SkeletonClip* findAnimation(std::string_view name) const;
};

// Which picture each slot shows; the skeleton takes them at its next initialise.
struct SlotPicturePair {
    std::string slot;
    std::string picture;
};

class SlotPictureAttacher : public Component {
public:
    std::vector<SlotPicturePair> pairs;
};

// One animation playing on a track.
class TrackEntry {
public:
    std::string animation;
    float duration = 0;
    float time = 0;
    bool loop = false;
    bool finished = false;
    // Called each time the animation reaches its end (every lap when looping).
    std::vector<std::function<void(TrackEntry&)>> complete;
};

class SkeletonAnimation : public Component {
public:
    std::shared_ptr<const SkeletonData> skeletonData;
    int sortingOrder = 0;

    void awake() override;
    void update() override;

    // Builds the slot objects when missing, gives each its picture (the
    // attacher's pair, or the skeleton's own) and puts every slot in its setup pose.
    void initialize();
    // Starts `name` from its beginning on `track`, replacing what played there.
    // Nothing (and an error in the log) when the skeleton has no such animation.
    TrackEntry* setAnimation(int track, std::string_view name, bool loop);
    TrackEntry* current(int track) const;
    void advance(float seconds);

    GameObject* slotObject(std::string_view slot) const;
    Sprite* slotSprite(std::string_view slot) const;

private:
    void pose(const SkeletonClip& clip, float time);
    std::map<int, std::shared_ptr<TrackEntry>> tracks_;
};

}  // namespace engine
