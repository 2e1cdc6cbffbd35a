#pragma once
// The short animation on a slot after an ordinary merge: the two cars fly
// together and flash into the new one.
#include <cstdint>
#include <string>

#include "engine/anim/skeleton_animation.h"

class MergeCarAnimation : public engine::Component {
public:
    engine::SlotPictureAttacher* regionAttacher = nullptr;
    engine::SlotPicturePair leftCarPair;
    engine::SlotPicturePair rightCarPair;
    engine::SlotPicturePair newCarPair;
    std::string oldCarImageName;
    std::string newCarImageName;

    void mergeCar(std::int32_t carID);
};

// Gives the skeleton's three car slots their pictures ("xe_1" left, "xe_2"
// right, "xe_3" the result) and re-initialises it. Shared by both merge animations.
engine::SkeletonAnimation* attachMergePictures(engine::SlotPictureAttacher& attacher, engine::SlotPicturePair& left,
                                               engine::SlotPicturePair& right, engine::SlotPicturePair& result,
                                               const std::string& oldPicture, const std::string& newPicture);
