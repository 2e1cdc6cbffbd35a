// The code-drawn pictures: every picture the board shows exists, and the cars
// of different levels can be told apart.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/board_scene.h"
#include "app/car_art.h"
#include "engine/ui/sprite.h"
#include "tests/scenario/board_session.h"

namespace {

int differingPixels(const Picture& a, const Picture& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] == b.pixels[i] ? 0 : 1;
    return n;
}

// Which pixels are covered at all: the shape without its colours.
std::vector<bool> silhouette(const Picture& p) {
    std::vector<bool> mask;
    for (int y = 16; y < p.height; ++y)  // below the badge
        for (int x = 0; x < p.width; ++x) mask.push_back(p.at(x, y).a > 0);
    return mask;
}

}  // namespace

TEST(BoardArt, EverySpriteTheBoardShowsHasAPicture) {
    PlayerData record;
    record.listCarInSlotID = {1, 2, 3, 4, 5, 6, 7, 8, 9, 30};
    record.listCarOnRoadSlotNumber = {1, 10};
    BoardSession s(record);
    std::set<std::string> names;
    for (const auto& named : boardPictures(boardRoadPath())) {
        EXPECT_TRUE(names.insert(named.name).second) << "twice: " << named.name;
        EXPECT_GT(named.picture.width, 0);
        EXPECT_EQ(named.picture.pixels.size(), static_cast<std::size_t>(named.picture.width * named.picture.height));
    }
    for (int level = 1; level <= 40; ++level) EXPECT_TRUE(names.count("xe_" + std::to_string(level))) << level;
    s.drag(s.at(1), s.at(2).gameObject());  // a swap: the unlock screen and animations stay built
    s.step(0.2f);
    int checked = 0;
    s.world().forEachObject([&](engine::GameObject& o) {
        if (auto* sprite = o.getComponent<engine::Sprite>(); sprite && !sprite->spriteName.empty()) {
            EXPECT_TRUE(names.count(sprite->spriteName)) << o.name << " shows " << sprite->spriteName;
            ++checked;
        }
    });
    EXPECT_GT(checked, 20);
}

TEST(BoardArt, NeighbouringLevelsDifferAndTheShapeChangesEveryFiveLevels) {
    std::map<int, Picture> cars;
    for (int level = 1; level <= 40; ++level) cars[level] = drawBoardCar(level);
    for (int level = 1; level < 40; ++level) {
        EXPECT_GT(differingPixels(cars[level], cars[level + 1]), 500) << level;
        const bool sameFamily = (level - 1) / 5 == level / 5 || level > 30;
        EXPECT_EQ(silhouette(cars[level]) == silhouette(cars[level + 1]), sameFamily) << level;
        EXPECT_GT(differingPixels(drawRoadCar(level), drawRoadCar(level + 1)), 20) << level;
    }
    // The badge alone tells levels apart that share a colour family.
    Picture a = cars[2], b = cars[12];
    int badge = 0;
    for (int y = 1; y < 24; ++y)
        for (int x = 1; x < 24; ++x) badge += a.at(x, y) == b.at(x, y) ? 0 : 1;
    EXPECT_GT(badge, 20);
}
