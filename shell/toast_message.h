#pragma once
// The short message that tells the player a result or an error. The newest
// text replaces the current one at once; the toast closes 3 s after the last show.
// A mark beside the words tells good news, a refusal and a plain note apart by
// its shape (a tick, "!", "i"), not by its colour alone.
#include <cstdint>
#include <string>

#include "engine/core/object.h"

namespace engine {
class Sprite;
}

enum class ToastTone { Note, Good, Bad };

class ToastMessage : public engine::Component {
public:
    engine::GameObject* msg = nullptr;  // carries the text label
    engine::Sprite* mark = nullptr;     // the tone's picture beside the words
    ToastTone tone = ToastTone::Note;   // of the toast showing now
    MERGEROAD_REQUIRES(msg, mark)

    // The mark's picture for a tone.
    static const char* markPicture(ToastTone tone);

    void show(const std::string& text, ToastTone tone);
    void closeToast();

private:
    std::uint64_t pendingClose_ = 0;
};
