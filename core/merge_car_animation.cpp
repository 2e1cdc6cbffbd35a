/*
 * Plays the one-shot merge clip on a slot: mergeCar picks the old and new picture names,
 * attachPictures hands them to the skeleton, and the clip's completion brings the slot's own
 * sprite back and hides this object.
 */
#include "core/merge_car_animation.h"

#include "engine/core/log.h"
#include "engine/ui/sprite.h"
#include "shell/reduce_motion.h"

std::string mergeClip(const std::string& animation, bool faded) { return faded ? animation + " faded" : animation; }

std::string mergeClip(const std::string& animation) { return mergeClip(animation, ReduceMotion::isOn()); }

engine::SkeletonAnimation* MergePictures::attachPictures() {
    if (!regionAttacher) return nullptr;
    leftCarPair = {"xe_1", oldCarImageName};
    rightCarPair = {"xe_2", oldCarImageName};
    newCarPair = {"xe_3", newCarImageName};
    regionAttacher->pairs = {leftCarPair, rightCarPair, newCarPair};
    auto* skeleton = regionAttacher->gameObject().getComponent<engine::SkeletonAnimation>();
    if (skeleton) skeleton->initialize();
    return skeleton;
}

void MergeCarAnimation::mergeCar(std::int32_t carID) {
    gameObject().setActive(true);
    engine::Log::info("mergeCar " + std::to_string(carID));
    oldCarImageName = "xe_" + std::to_string(carID);
    // Pictures stop at 30: merging car 29 shows "xe_30", and merging car 30 shows "xe_30" again
    // instead of "xe_31".
    newCarImageName = carID + 1 > 30 ? "xe_30" : "xe_" + std::to_string(carID + 1);
    auto* skeleton = attachPictures();
    auto* entry = skeleton ? skeleton->setAnimation(0, mergeClip("light_merge_car"), false) : nullptr;
    if (!entry) return;
    // The callback captures this object, so it has to outlive the clip it started.
    entry->complete.push_back([this](engine::TrackEntry&) {
        engine::Log::info("An animation ended!");
        if (auto* slot = gameObject().parent())
            if (auto* sprite = slot->getComponent<engine::Sprite>()) sprite->setAlpha(1);
        gameObject().setActive(false);
    });
}
