/*
 * Plays key-pose clips by writing interpolated poses into the transforms and sprites of child
 * objects. initialize creates or refreshes those children, setAnimation puts a new entry on a
 * track, and each update advances the entries, poses the slots and then calls completion handlers.
 * Tracks are applied in ascending number, so where two clips move the same slot the higher track
 * has the last word.
 */
#include "engine/anim/skeleton_animation.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {
namespace {

SlotPose lerp(const SlotPose& a, const SlotPose& b, float f) {
    // Angles are mixed as plain numbers, so going from 350 to 10 degrees turns back through 180.
    auto mix = [f](float x, float y) { return x + (y - x) * f; };
    return {{mix(a.offset.x, b.offset.x), mix(a.offset.y, b.offset.y)},
            mix(a.scale, b.scale),
            mix(a.rotation, b.rotation),
            mix(a.alpha, b.alpha)};
}

// Needs at least one key, which pose checks, and keys in time order. Times outside the keys hold
// the first or last pose; with keys at 0 and 2 seconds, 0.5 mixes in a quarter of the second.
SlotPose sample(const std::vector<SlotKey>& keys, float time) {
    if (time <= keys.front().time) return keys.front().pose;
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (time < keys[i].time) {
            const float span = keys[i].time - keys[i - 1].time;
            return lerp(keys[i - 1].pose, keys[i].pose, span > 0 ? (time - keys[i - 1].time) / span : 1);
        }
    return keys.back().pose;
}

void apply(GameObject& slot, const SlotPose& p) {
    auto& t = slot.transform();
    // The depth is kept, as a pose moves a slot in the plane alone.
    t.localPosition = {p.offset.x, p.offset.y, t.localPosition.z};
    t.localScale = {p.scale, p.scale, 1};
    t.localRotation = p.rotation;
    if (auto* sprite = slot.getComponent<Sprite>()) sprite->setAlpha(p.alpha);
}

}  // namespace

const SkeletonClip* SkeletonData::findAnimation(std::string_view name) const {
    for (auto& a : animations)
        if (a.name == name) return &a;
    return nullptr;
}

void SkeletonAnimation::awake() { initialize(); }

void SkeletonAnimation::update() { advance(world().deltaTime()); }

// Can be run again to pick up changed pictures: existing children are reused with their size and
// sorting order untouched, but return to the setup pose.
void SkeletonAnimation::initialize() {
    if (!skeletonData) return;
    const auto* attacher = gameObject().getComponent<SlotPictureAttacher>();
    for (const auto& slot : skeletonData->slots) {
        GameObject* obj = slotObject(slot.name);
        if (!obj) {
            obj = &gameObject().addChild(slot.name);
            auto& sprite = obj->addComponent<Sprite>();
            sprite.size = slot.size;
            sprite.sortingOrder = sortingOrder;
        }
        std::string picture = slot.picture;
        // If several pairs name the same slot, the last one wins.
        if (attacher)
            for (const auto& pair : attacher->pairs)
                if (pair.slot == slot.name) picture = pair.picture;
        // A child that already bears the slot's name must have a Sprite, as the pointer is used
        // unchecked.
        obj->getComponent<Sprite>()->spriteName = picture;
        apply(*obj, slot.setup);
    }
}

TrackEntry* SkeletonAnimation::setAnimation(int track, std::string_view name, bool loop) {
    const SkeletonClip* clip = skeletonData ? skeletonData->findAnimation(name) : nullptr;
    if (!clip) {
        Log::error("Skeleton animation not found: " + std::string(name));
        return nullptr;
    }
    auto entry = std::make_shared<TrackEntry>();
    entry->animation = clip->name;
    entry->duration = clip->duration;
    entry->loop = loop;
    // The map owns the entry, so the returned pointer is good until the track is replaced, unless
    // a running advance still holds it. The old entry's handlers go with it.
    tracks_[track] = entry;
    // Posed at once, so the first frame drawn does not show the previous pose.
    pose(*clip, 0);
    return entry.get();
}

TrackEntry* SkeletonAnimation::current(int track) const {
    auto it = tracks_.find(track);
    return it == tracks_.end() ? nullptr : it->second.get();
}

void SkeletonAnimation::advance(float seconds) {
    // A handler may replace a track or hide this object: walk a snapshot.
    auto snapshot = tracks_;
    for (auto& [track, entry] : snapshot) {
        if (entry->finished || !skeletonData) continue;
        const SkeletonClip* clip = skeletonData->findAnimation(entry->animation);
        if (!clip) continue;
        entry->time += seconds;
        int laps = 0;
        // A clip without length would never leave the lap loop below, so it counts as one lap per
        // call.
        if (entry->duration <= 0) {
            laps = 1;
            entry->time = 0;
        } else if (entry->loop) {
            // One long step can cover several laps: a 1 second clip at 0.9 advanced by 1.3 ends at
            // 0.2 with 2 laps, and its handlers run twice.
            while (entry->time >= entry->duration) {
                entry->time -= entry->duration;
                ++laps;
            }
        } else if (entry->time >= entry->duration) {
            entry->time = entry->duration;
            laps = 1;
        }
        // Set before the handlers run, so they see a finished entry and the final pose already
        // applied.
        if (!entry->loop && laps > 0) entry->finished = true;
        pose(*clip, entry->time);
        for (int i = 0; i < laps; ++i) {
            // Copied because a handler may add to the list, which could invalidate the iteration;
            // the addition takes part from the next lap.
            auto handlers = entry->complete;
            for (auto& h : handlers) h(*entry);
        }
    }
}

void SkeletonAnimation::pose(const SkeletonClip& clip, float time) {
    // Slots the clip has no keys for stay as they are.
    for (const auto& [slot, keys] : clip.keys) {
        if (keys.empty()) continue;
        if (GameObject* obj = slotObject(slot)) apply(*obj, sample(keys, time));
    }
}

GameObject* SkeletonAnimation::slotObject(std::string_view slot) const { return gameObject().findChild(slot); }

Sprite* SkeletonAnimation::slotSprite(std::string_view slot) const {
    GameObject* obj = slotObject(slot);
    return obj ? obj->getComponent<Sprite>() : nullptr;
}

}  // namespace engine
