/*
 * Edits a line of UTF-8 text at a caret kept as a byte offset, and shows the result in a label.
 * Edits and caret moves step over continuation bytes, so a character is never split. Edits that
 * alter the text end in changed(), which refreshes the label before it tells the listeners; caret
 * and focus changes only refresh the label.
 */
#include "engine/ui/text_input.h"

#include "engine/ui/label.h"

namespace engine {

namespace {
// Each byte after the first of a UTF-8 character has the form 10xxxxxx.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::size_t utf8Length(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if (!continuation(c)) ++n;
    return n;
}

void TextInput::setText(const std::string& value) {
    text.clear();
    caret_ = 0;
    insert(value);
    // insert() returns without a notice when it has nothing to add, so emptying the field is
    // announced here.
    if (value.empty()) changed();
}

void TextInput::insert(const std::string& utf8) {
    std::string clean;
    if (inputType == InputType::Decimal) {
        // A point already in the field blocks another: typed into an empty field, "1,5.2" goes in
        // as "1.52".
        bool point = text.find('.') != std::string::npos;
        for (char c : utf8) {
            if (c >= '0' && c <= '9') clean += c;
            if ((c == '.' || c == ',') && !point) clean += '.', point = true;
        }
    } else {
        for (char c : utf8)
            if (c != '\n' && c != '\r') clean += c;
    }
    // With a limit of 5 and "abc" in the field, room is 2 and "defg" goes in as "de". A text
    // already over the limit gives room 0 instead of a wrapped subtraction.
    if (characterLimit > 0) {
        // Cut whole characters so that the text stays valid UTF-8.
        std::size_t room =
            static_cast<std::size_t>(characterLimit) - std::min<std::size_t>(utf8Length(text), characterLimit);
        std::size_t end = 0, chars = 0;
        while (end < clean.size()) {
            std::size_t next = end + 1;
            while (next < clean.size() && continuation(static_cast<unsigned char>(clean[next]))) ++next;
            if (chars == room) break;
            ++chars;
            end = next;
        }
        clean.resize(end);
    }
    if (clean.empty()) return;
    text.insert(caret_, clean);
    caret_ += clean.size();
    changed();
}

void TextInput::backspace() {
    if (caret_ == 0) return;
    // Behind a two-byte "é" this lands on its second byte; the loop goes on to the first, so both
    // are erased.
    std::size_t start = caret_ - 1;
    while (start > 0 && continuation(static_cast<unsigned char>(text[start]))) --start;
    text.erase(start, caret_ - start);
    caret_ = start;
    changed();
}

void TextInput::deleteForward() {
    if (caret_ >= text.size()) return;
    std::size_t end = caret_ + 1;
    while (end < text.size() && continuation(static_cast<unsigned char>(text[end]))) ++end;
    text.erase(caret_, end - caret_);
    changed();
}

void TextInput::moveCaret(int characters) {
    for (; characters > 0 && caret_ < text.size(); --characters) {
        ++caret_;
        while (caret_ < text.size() && continuation(static_cast<unsigned char>(text[caret_]))) ++caret_;
    }
    for (; characters < 0 && caret_ > 0; ++characters) {
        --caret_;
        while (caret_ > 0 && continuation(static_cast<unsigned char>(text[caret_]))) --caret_;
    }
    refresh();
}

std::string TextInput::displayText() const {
    if (text.empty() && !focused_) return placeholder;
    std::string shown;
    std::size_t caretAt = caret_;
    if (masked()) {
        const std::size_t before = utf8Length(text.substr(0, caret_));
        for (std::size_t i = 0, n = utf8Length(text); i < n; ++i) shown += "\xE2\x80\xA2";  // a bullet per character
        // A bullet takes 3 bytes: with the caret after "aé", 2 characters precede it and the mark
        // goes in at byte 6.
        caretAt = before * 3;
    } else {
        shown = text;
    }
    if (focused_) shown = shown.substr(0, caretAt) + "|" + shown.substr(caretAt);
    return shown;
}

void TextInput::handleFocus(bool focused) {
    focused_ = focused;
    if (focused) caret_ = text.size();
    refresh();
}

void TextInput::refresh() {
    if (textLabel) textLabel->text = displayText();
}

void TextInput::changed() {
    refresh();
    onValueChanged.raise(text);
}

}  // namespace engine
