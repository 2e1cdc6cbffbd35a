/*
 * Gives static access to the current session's device services and formats numbers and times for
 * display. The accessors reach storage, preferences and the clipboard through platform(), so a
 * session must exist and bind() must have run before any of them is called. The formatters keep no
 * state of their own; formatN0 alone depends on the process locale, and convertDisplayGold builds
 * on it.
 */
#include "core/my_constant.h"

#include "core/game_session.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/log.h"

// Keeps the address, not a copy: the platform must outlive its use through the session.
void MyConstant::bind(engine::Platform& platform) { GameSession::current().platform = &platform; }

engine::Platform& MyConstant::platform() {
    auto* platform = GameSession::current().platform;
    if (!platform) {
        engine::Log::error("MyConstant used before the platform was bound");
        std::abort();
    }
    return *platform;
}

std::string MyConstant::getSecure(const std::string& key) {
    // Protected storage may be absent: a read then gives an empty string, the same as a missing
    // entry, and setSecure drops the value.
    auto* storage = platform().protectedStorage;
    return storage ? storage->get(key) : std::string();
}

void MyConstant::setSecure(const std::string& key, const std::string& value) {
    if (auto* storage = platform().protectedStorage) storage->set(key, value);
}

namespace {
std::int32_t counter(const std::string& key, std::int32_t fallback) {
    // The preference store is used without a null check, so the bound platform must provide one.
    // The fallback is what a counter reads before its first set: 10 for no-gold ads, 5 for both
    // spin counters, 0 for the tutorial step.
    return MyConstant::platform().preferences->getInt(key, fallback);
}
void setCounter(const std::string& key, std::int32_t value) { MyConstant::platform().preferences->setInt(key, value); }
}  // namespace

std::int32_t MyConstant::getNoGoldWatchAdCount() { return counter(KEY_AD_NO_GOLD, 10); }
void MyConstant::setNoGoldWatchAdCount(std::int32_t count) { setCounter(KEY_AD_NO_GOLD, count); }
std::int32_t MyConstant::getDEderSpinCount() { return counter(KEY_SPIN_DEDER, 5); }
void MyConstant::setDEderSpinCount(std::int32_t count) { setCounter(KEY_SPIN_DEDER, count); }
std::int32_t MyConstant::getFreeSpinWatchAdCount() { return counter(KEY_CAR_NO_GOLD, 5); }
void MyConstant::setFreeSpinWatchAdCount(std::int32_t count) { setCounter(KEY_CAR_NO_GOLD, count); }
std::int32_t MyConstant::getTutorialStep() { return counter(KEY_TUTORIAL_STEP, 0); }
std::string MyConstant::getPlayerName() { return platform().preferences->getString(KEY_PLAYER_NAME); }
void MyConstant::setPlayerName(const std::string& name) { platform().preferences->setString(KEY_PLAYER_NAME, name); }
std::string MyConstant::getReceiptTold() { return platform().preferences->getString(KEY_RECEIPT_TOLD); }
void MyConstant::setReceiptTold(const std::string& told) { platform().preferences->setString(KEY_RECEIPT_TOLD, told); }

std::string MyConstant::getUnsentSaveAccount() { return platform().preferences->getString(KEY_UNSENT_SAVE); }
void MyConstant::setUnsentSaveAccount(const std::string& email) {
    platform().preferences->setString(KEY_UNSENT_SAVE, email);
}
void MyConstant::setTutorialStep(std::int32_t step) { setCounter(KEY_TUTORIAL_STEP, step); }
std::string MyConstant::getPendingSpin() { return platform().preferences->getString(KEY_SPIN_PENDING); }
void MyConstant::setPendingSpin(const std::string& text) { platform().preferences->setString(KEY_SPIN_PENDING, text); }

// Asks for the key, not the value: getTutorialStep() returns 0 both for a stored 0 and for nothing
// stored.
bool MyConstant::tutorialStarted() { return platform().preferences->hasKey(KEY_TUTORIAL_STEP); }

std::string MyConstant::formatN0(std::int64_t value) {
    const char* sep = std::localeconv()->thousands_sep;
    const std::string separator = (sep && *sep) ? sep : ",";
    const bool negative = value < 0;
    // Work on the unsigned magnitude so the smallest int64 does not overflow.
    std::uint64_t mag = negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(mag);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits left are a multiple of three. With 1234567 that is
        // at i = 1 (6 left) and i = 4 (3 left), giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string MyConstant::formatFloat(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Negative zero shows as a plain zero.
    if (value == 0) return "0";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
    std::string out = buf;
    // "1.5e+07" becomes "1.5E+07"; the exponent keeps its sign and two digits.
    if (auto e = out.find('e'); e != std::string::npos) out[e] = 'E';
    return out;
}

std::string MyConstant::convertDisplayGold(std::int64_t gold) {
    // Each upper bound still belongs to the smaller unit: 1000 stays "1000", 1001 becomes "1K",
    // 1000000 is "1,000K" and 1999999 is "1M". Negative amounts also end here and are shown in
    // full.
    if (gold <= 1000) return std::to_string(gold);
    if (gold <= 1'000'000) return formatN0(gold / 1000) + "K";
    if (gold <= 1'000'000'000) return formatN0(gold / 1'000'000) + "M";
    return formatN0(gold / 1'000'000'000) + "B";
}

std::string MyConstant::convertDisplayDEder(float deder) {
    // Room for the largest float: a sign, 39 digits, the point, five decimals and the terminator
    // take 47 characters.
    char text[48];
    std::snprintf(text, sizeof text, "%.5f", static_cast<double>(deder));
    return text;
}

void MyConstant::CopyToClipboard(const std::string& str) {
    if (auto* clipboard = platform().clipboard) clipboard->setText(str);
    engine::Log::info("CopyToClipboard:  " + str);
}

DateTime MyConstant::UnixTimeStampToDateTime(std::int64_t unixTimeStamp) {
    const double seconds = static_cast<double>(unixTimeStamp);
    // Seconds become microseconds, so 2 gives 2000000. The Local kind is a label here; no zone
    // offset is added to the count.
    return DateTime{static_cast<std::int64_t>(std::llround(seconds * 1e6)), DateTimeKind::Local};
}
