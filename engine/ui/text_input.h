#pragma once
// A one-line text field: a click focuses it, typing and paste go in at the
// caret, and its label shows the text (masked for passwords) with the caret.
#include <string>

#include "engine/core/event.h"
#include "engine/ui/interactable.h"

namespace engine {

class Label;

class TextInput : public Interactable {
public:
    // Email shows as Standard; it asks a phone for its e-mail keyboard. A
    // NewPassword is masked as a Password and tells a password manager to
    // offer a new one. Decimal takes digits and one point (a comma is one)
    // and asks for the number keyboard.
    enum class InputType { Standard, Email, Password, NewPassword, Decimal };

    std::string text;         // UTF-8
    std::string placeholder;  // shown while the field is empty and not focused
    InputType inputType = InputType::Standard;
    int characterLimit = 0;  // in characters; 0: no limit
    Label* textLabel = nullptr;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onSubmit;

    bool focused() const { return focused_; }
    bool masked() const { return inputType == InputType::Password || inputType == InputType::NewPassword; }
    std::size_t caret() const { return caret_; }  // byte offset, always at a character boundary

    void setText(const std::string& value);  // caret to the end
    void insert(const std::string& utf8);    // at the caret; line breaks are dropped
    void backspace();
    void deleteForward();
    void moveCaret(int characters);
    void caretHome() { caret_ = 0, refresh(); }
    void caretEnd() { caret_ = text.size(), refresh(); }
    void submit() { onSubmit.raise(text); }

    // What the label shows.
    std::string displayText() const;

    bool focusable() const override { return true; }
    void handleFocus(bool focused) override;
    void awake() override { refresh(); }

private:
    void refresh();
    void changed();
    bool focused_ = false;
    std::size_t caret_ = 0;
};

// Code points in a UTF-8 text.
std::size_t utf8Length(const std::string& s);

}  // namespace engine
