// A list of 200 rows (a picture, a name and a score each) in a six-row
// viewport: one frame of the world and its draw list while a fling coasts,
// and the draw list alone at rest.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/clock.h"
#include "engine/core/physics.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/input.h"
#include "engine/ui/render.h"
#include "engine/ui/scroll_list.h"
#include "engine/ui/sprite.h"

namespace {

struct ListScene {
    // The order of the members matters: the world takes the clock and the input takes the world,
    // so each must be built before its user and outlive it.
    engine::ManualClock clock;
    engine::World world{clock};
    engine::Input input{world};
    engine::ScrollList* list = nullptr;

    explicit ListScene(int rows) {
        auto& cam = world.createObject("Main Camera");
        cam.tag = "MainCamera";
        cam.addComponent<engine::Camera>().orthographicSize = 8;
        world.build([&] {
            list = &world.createObject("List").addComponent<engine::ScrollList>();
            list->viewportSize = {8, 6};
            // Each row is three objects (the row, its name and its score), so 200 rows put 600
            // objects under the list. Scores fall from 1000 in the first row to 801 in the last of
            // 200.
            for (int i = 0; i < rows; ++i) {
                auto& row = list->addRow("Row" + std::to_string(i));
                row.addComponent<engine::Sprite>().size = {7.8f, 0.9f};
                row.addComponent<engine::Button>();
                auto& name = row.addChild("Name");
                name.transform().localPosition = {-3.5f, 0, 0};
                auto& l = name.addComponent<engine::Label>();
                l.text = "Player " + std::to_string(i);
                l.alignment = engine::TextAlign::Left;
                row.addChild("Score").addComponent<engine::Label>().text = std::to_string(1000 - i);
            }
        });
        // One frame before any timing, so the first measured pass does not include the scene's
        // first frame.
        world.frame(1.0f / 60);
    }
};

void BM_ScrollListFlingFrame(benchmark::State& state) {
    ListScene scene(static_cast<int>(state.range(0)));
    std::size_t drawn = 0;
    for (auto _ : state) {
        // Once a fling has died out the next pass starts another from the top, so the loop keeps
        // measuring a moving list. The flick's four extra frames are timed as well, spread over
        // the passes that coast.
        if (!scene.list->moving()) {
            // A flick from the bottom of the viewport up; it coasts for many frames.
            scene.list->scrollToRow(0);
            scene.input.pointerDown({225, 540});
            scene.world.frame(1.0f / 60);
            // A frame follows each move so that the drag is spread over time: the last two steps
            // are 60 pixels per frame.
            for (float y : {500.0f, 440.0f, 380.0f}) {
                scene.input.pointerMove({225, y});
                scene.world.frame(1.0f / 60);
            }
            scene.input.pointerUp({225, 320});
        }
        scene.world.frame(1.0f / 60);
        drawn = engine::buildDrawList(scene.world).size();
        benchmark::DoNotOptimize(drawn);
    }
    // The draw list's length in the last pass, reported beside the time so that runs with 20 and
    // 200 rows can be compared.
    state.counters["items"] = static_cast<double>(drawn);
}
BENCHMARK(BM_ScrollListFlingFrame)->Arg(20)->Arg(200);

void BM_ScrollListDrawList(benchmark::State& state) {
    ListScene scene(static_cast<int>(state.range(0)));
    // Positioned once before the loop; no frame runs afterwards, so each pass builds the list from
    // the same unchanged world.
    scene.list->scrollTo(0.5f);
    std::size_t drawn = 0;
    for (auto _ : state) {
        drawn = engine::buildDrawList(scene.world).size();
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["items"] = static_cast<double>(drawn);
}
BENCHMARK(BM_ScrollListDrawList)->Arg(20)->Arg(200);

}  // namespace
