/*
 * Describes the live scene as JSON for a screen reader and carries focus moves and presses back
 * into it by object name. The description and both actions go through reachable(), which gathers
 * the usable controls inside the top modal, or in the whole world when none is open. It is worked
 * out afresh on each call, so a control described earlier is refused once a dialog covers it.
 * Names are the only key: of several matching controls, the first in the walk is taken.
 */
#include "app/screen_reader.h"

#include <cctype>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/modal.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_input.h"

namespace {

// The first label in the subtree, tree order, with text to read (a switch's "ON"/"OFF" is its state, not its name).
const engine::Label* firstLabel(const engine::GameObject& o) {
    // An object's own label comes before those of its children. Inactive labels are skipped, so a
    // hidden subtree yields null.
    auto* l = o.getComponent<engine::Label>();
    if (l && o.activeInHierarchy() && !l->text.empty() && l->text != "ON" && l->text != "OFF") return l;
    for (const auto& c : o.children())
        if (auto* found = firstLabel(*c)) return found;
    return nullptr;
}

// "btnChangePassword" → "Change password", "toggleMusicMute" → "Music mute".
std::string fromName(const std::string& name) {
    std::size_t at = 0;
    for (const char* prefix : {"btn", "bt", "toggle", "slider", "ip", "input"})
        if (name.rfind(prefix, 0) == 0 && name.size() > std::string(prefix).size() &&
            std::isupper(static_cast<unsigned char>(name[std::string(prefix).size()]))) {
            // A prefix counts only when a capital follows, and one at most is cut: "ipEmail" gives
            // "Email", while "iphone" stays whole.
            at = std::string(prefix).size();
            break;
        }
    std::string out;
    for (std::size_t i = at; i < name.size(); ++i) {
        const char c = name[i];
        if (std::isupper(static_cast<unsigned char>(c)) && !out.empty()) out += ' ';
        // The first letter is kept as it is and later capitals become a space and a small letter:
        // "btnWatchAdActive" reads "Watch ad active".
        out += out.empty() ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

const engine::GameObject* scope(const engine::World& world) {
    if (auto* m = engine::Modal::top(world)) return &m->gameObject();
    return nullptr;
}

std::vector<engine::Interactable*> reachable(const engine::World& world) {
    std::vector<engine::Interactable*> out;
    const engine::GameObject* root = scope(world);
    world.forEachObject([&](engine::GameObject& o) {
        if (!o.activeInHierarchy() || o.pendingDestroy()) return;
        bool inside = !root;
        // Climbs the parents until it meets the modal's object, which itself counts as inside.
        // Without a modal, inside is already true and the climb is skipped.
        for (const engine::GameObject* p = &o; p && !inside; p = p->parent()) inside = p == root;
        if (!inside) return;
        auto* w = o.getComponent<engine::Interactable>();
        if (w && w->enabled() && w->interactable && (w->pressableByKey() || w->focusable())) out.push_back(w);
    });
    return out;
}

}  // namespace

std::string describeForScreenReader(const engine::World& world) {
    nlohmann::json d;
    const engine::GameObject* root = scope(world);
    d["dialog"] = root != nullptr;
    const engine::GameObject* header = root ? root->findChild("Header") : nullptr;
    // A modal without a "Header" child is titled by its first label; for the waiting overlay that
    // is its caption.
    const engine::Label* title = root ? firstLabel(header ? *header : *root) : nullptr;
    d["title"] = title ? title->text : "";
    d["controls"] = nlohmann::json::array();
    for (auto* w : reachable(world)) {
        nlohmann::json c;
        const auto& o = w->gameObject();
        c["name"] = o.name;
        // The label inside a text field shows its content, not its name, so it is passed over; the
        // field branch below sets the label from the placeholder.
        const engine::Label* caption = dynamic_cast<engine::TextInput*>(w) ? nullptr : firstLabel(o);
        c["label"] = caption ? caption->text : fromName(o.name);
        if (auto* t = dynamic_cast<engine::Toggle*>(w)) {
            c["kind"] = "switch";
            c["state"] = t->isOn ? "on" : "off";
        } else if (auto* s = dynamic_cast<engine::Slider*>(w)) {
            c["kind"] = "slider";
            // Adding 0.5 before the cut rounds to the nearest percent: 0.756 gives 76.1, read as
            // "76%".
            c["state"] = std::to_string(static_cast<int>(s->value * 100 + 0.5f)) + "%";
        } else if (auto* f = dynamic_cast<engine::TextInput*>(w)) {
            c["kind"] = "field";
            c["label"] = f->placeholder.empty() ? fromName(o.name) : f->placeholder;
        } else {
            c["kind"] = "button";
        }
        d["controls"].push_back(c);
    }
    const engine::Interactable* focus = engine::Interactable::keyboardFocus(world);
    d["focus"] = focus ? focus->gameObject().name : "";
    const engine::GameObject* toast = world.find("ToastMessage");
    // A hidden toast has no active label, so its last message is not repeated.
    const engine::Label* message = toast ? firstLabel(*toast) : nullptr;
    d["toast"] = message ? message->text : "";
    // Invalid UTF-8 in a text is replaced; the library's default handler would throw instead.
    return d.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool focusByName(engine::World& world, engine::Input& input, const std::string& name) {
    for (auto* w : reachable(world))
        if (w->gameObject().name == name) {
            input.setFocus(w);
            engine::Interactable::setKeyboardFocus(world, w);
            return true;
        }
    return false;
}

bool pressByName(engine::World& world, const std::string& name) {
    for (auto* w : reachable(world))
        if (w->gameObject().name == name && w->pressableByKey()) {
            // The press may change the scene, so the function returns at once and does not go on
            // through a list gathered before it.
            w->handleKeyPress();
            return true;
        }
    return false;
}
