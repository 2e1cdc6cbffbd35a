#pragma once
// Text size for every label, and the layout that keeps grown texts inside
// their panels.
//
// TextScale is one factor the drawing applies to every label's font size, so
// a change shows at the next frame everywhere. TextFit, on a container (a
// dialog, a form, a toast, a bubble), lays its content out again whenever the
// factor or one of its texts changes: a line that no longer fits the room
// beside its neighbours wraps there (a word longer than the room shrinks
// towards its own size at 100 %), a grown text pushes whatever lies below it
// down, a box (a button, a card, a list row) grows around what it holds, and
// the panel grows with its content, up to the screen's height; past that the
// container's texts grow less, so that nothing is cut or lies on another text.
// At factor 1 every object is exactly as its installer made it.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/object.h"
#include "engine/ui/label.h"

namespace engine {

class Sprite;

class TextScale {
public:
    static float factor();
    // Clamped to 1 .. 2; a change moves version().
    static void set(float factor);
    static std::uint64_t version();
};

// Width and height in points (50 to a world unit) of a text, on one line or
// wrapped at `wrapPoints`. The platform installs the font's own measure; until
// then an estimate serves.
class TextMetrics {
public:
    using Measure = std::function<Vec2(const std::string& text, bool bold, float points, float wrapPoints)>;
    static void install(Measure measure);
    static Vec2 measure(const std::string& text, bool bold, float points, float wrapPoints);
    // The widest word of the text, in points.
    static float widestWord(const std::string& text, bool bold, float points);
};

// A rectangle in an object's local units (y up).
struct LocalRect {
    float left = 0, bottom = 0, right = 0, top = 0;
    float width() const { return right - left; }
    float height() const { return top - bottom; }
};
// Where the label's text lies around its object at the current factor, in the object's local units.
LocalRect labelRect(const Label& label);

class TextFit : public Component {
public:
    // The picture the content stays inside (a dialog's panel); none: the object's own picture.
    Sprite* frame = nullptr;
    float padding = 0.15f;      // kept free inside every box
    float screenMargin = 0.4f;  // a grown frame keeps this far from the screen's edges
    bool keepBottom = false;    // it grows upwards from its bottom edge (a bubble over the board), not about its middle

    void awake() override;
    // Laid out as it shows, so that nothing sees it at its old places.
    void onEnable() override { layoutIfChanged(); }
    void onDestroy() override;
    // Lays the content out now, whatever changed.
    void layout();
    // The factor this container's texts are drawn at (below the global one when it had to hold back).
    float effectiveFactor() const { return effective_; }

private:
    void layoutIfChanged();
    std::uint64_t hook_ = 0;
    std::uint64_t seen_ = 0;
    bool touched_ = false;
    float effective_ = 1;
};

}  // namespace engine
