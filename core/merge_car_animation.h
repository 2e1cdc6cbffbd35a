#pragma once
// The short animation on a slot after an ordinary merge: the two cars fly
// together and flash into the new one.
#include <cstdint>
#include <string>

#include "engine/anim/skeleton_animation.h"

// The clip a merge plays: `animation` (the flight), or its fade of the same
// length when `faded` (reduced motion; the skeletons carry both).
std::string mergeClip(const std::string& animation, bool faded);
// The same for the present reduced-motion setting.
std::string mergeClip(const std::string& animation);

// The pictures of both merge animations: the skeleton's slot "xe_1" (left
// car), "xe_2" (right car) and "xe_3" (the result).
struct MergePictures {
    engine::SlotPictureAttacher* regionAttacher = nullptr;
    engine::SlotPicturePair leftCarPair;
    engine::SlotPicturePair rightCarPair;
    engine::SlotPicturePair newCarPair;
    std::string oldCarImageName;
    std::string newCarImageName;

    // Gives the three slots oldCarImageName, oldCarImageName and
    // newCarImageName and re-initialises the skeleton so they apply.
    engine::SkeletonAnimation* attachPictures();
};

class MergeCarAnimation : public engine::Component, public MergePictures {
public:
    void mergeCar(std::int32_t carID);
};
