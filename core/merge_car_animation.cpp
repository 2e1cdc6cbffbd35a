#include "core/merge_car_animation.h"

#include "engine/core/log.h"
#include "engine/ui/sprite.h"

engine::SkeletonAnimation* attachMergePictures(engine::SlotPictureAttacher& attacher, engine::SlotPicturePair& left,
                                               engine::SlotPicturePair& right, engine::SlotPicturePair& result,
                                               const std::string& oldPicture, const std::string& newPicture) {
    left = {"xe_1", oldPicture};
    right = {"xe_2", oldPicture};
    result = {"xe_3", newPicture};
    attacher.pairs = {left, right, result};
    auto* skeleton = attacher.gameObject().getComponent<engine::SkeletonAnimation>();
    if (skeleton) skeleton->initialize();
    return skeleton;
}

void MergeCarAnimation::mergeCar(std::int32_t carID) {
    gameObject().setActive(true);
    engine::Log::info("mergeCar " + std::to_string(carID));
    oldCarImageName = "xe_" + std::to_string(carID);
    newCarImageName = carID + 1 > 30 ? "xe_30" : "xe_" + std::to_string(carID + 1);
    if (!regionAttacher) return;
    auto* skeleton =
        attachMergePictures(*regionAttacher, leftCarPair, rightCarPair, newCarPair, oldCarImageName, newCarImageName);
    auto* entry = skeleton ? skeleton->setAnimation(0, "light_merge_car", false) : nullptr;
    if (!entry) return;
    entry->complete.push_back([this](engine::TrackEntry&) {
        engine::Log::info("An animation ended!");
        if (auto* slot = gameObject().parent())
            if (auto* sprite = slot->getComponent<engine::Sprite>()) sprite->setAlpha(1);
        gameObject().setActive(false);
    });
}
