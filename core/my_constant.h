#pragma once
// Scene tags, device-side keys and counters, and small shared utilities.
#include <cstdint>
#include <string>

#include "engine/core/platform.h"
#include "records/tick_stamp.h"

class MyConstant {
public:
    static inline const std::string TAG_ROUTE = "Route";
    static inline const std::string TAG_START_POINT = "StartPoint";
    static inline const std::string TAG_GAME_CONTROLLER = "GameController";
    static inline const std::string TAG_SERVER_COMUNICATION = "ServerComunication";

    // Protected storage.
    static inline const std::string KEY_TOKEN = "token";
    static inline const std::string KEY_EMAIL = "email";
    static inline const std::string KEY_PASSWORD = "password";
    static inline const std::string KEY_GUEST_EMAIL = "guest_email";
    static inline const std::string KEY_GUEST_PASSWORD = "guest_password";

    // Preference store.
    static inline const std::string KEY_AD_NO_GOLD = "ad_no_gold";
    static inline const std::string KEY_SPIN_DEDER = "spin_deder";
    static inline const std::string KEY_CAR_NO_GOLD = "car_no_gold";
    static inline const std::string KEY_TUTORIAL_STEP = "tutorialStep";

    // The device services every static accessor uses: the current game
    // session's, which its app binds once.
    static void bind(engine::Platform& platform);
    static engine::Platform& platform();

    // A protected entry ("" when absent) and its setter, which commits at once.
    static std::string getSecure(const std::string& key);
    static void setSecure(const std::string& key, const std::string& value);

    static std::string getGuestEmail() { return getSecure(KEY_GUEST_EMAIL); }
    static void setGuestEmail(const std::string& email) { setSecure(KEY_GUEST_EMAIL, email); }
    static std::string getGuestPassword() { return getSecure(KEY_GUEST_PASSWORD); }
    static void setGuestPassword(const std::string& pass) { setSecure(KEY_GUEST_PASSWORD, pass); }

    static std::int32_t getNoGoldWatchAdCount();
    static void setNoGoldWatchAdCount(std::int32_t count);
    static std::int32_t getDEderSpinCount();
    static void setDEderSpinCount(std::int32_t count);
    static std::int32_t getFreeSpinWatchAdCount();
    static void setFreeSpinWatchAdCount(std::int32_t count);
    // The account whose newest save is on this device only: a save of it failed
    // in transport and had not landed yet (empty: none).
    static inline const std::string KEY_UNSENT_SAVE = "unsentCloudSave";
    static std::string getUnsentSaveAccount();
    static void setUnsentSaveAccount(const std::string& email);

    // A lucky spin paid and not yet handed out (DialogSpin::PendingSpin as text; empty: none).
    static inline const std::string KEY_SPIN_PENDING = "spinPending";
    static std::string getPendingSpin();
    static void setPendingSpin(const std::string& text);

    // The notice of DEder received this device last acknowledged, "email|receipt_key": told
    // once, it is not told again when only the acknowledgement's answer was lost.
    static inline const std::string KEY_RECEIPT_TOLD = "receiptTold";
    // The name the server gave the account at its last login, shown when the game plays on without the server.
    static inline const std::string KEY_PLAYER_NAME = "playerName";
    static std::string getPlayerName();
    static void setPlayerName(const std::string& name);
    static std::string getReceiptTold();
    static void setReceiptTold(const std::string& told);

    static std::int32_t getTutorialStep();
    static void setTutorialStep(std::int32_t step);
    // Whether this device has shown the tutorial (its step is stored from the first showing on).
    static bool tutorialStarted();

    // Short display form of a gold amount: plain up to 1000, then truncated K, M, B.
    static std::string convertDisplayGold(std::int64_t gold);
    // The display form of a DEder amount: five decimals.
    static std::string convertDisplayDEder(float deder);
    // Digits grouped in threes with the device's group separator ("," when it has none).
    static std::string formatN0(std::int64_t value);
    // The general text form of a float: at most 7 significant digits without
    // trailing zeros, the exponent form ("1.5E+07", "1E-05") below 1e-4 or from 1e7 on.
    static std::string formatFloat(float value);
    static void CopyToClipboard(const std::string& str);
    // 1970-01-01 UTC plus the given seconds, as a local date-time.
    static DateTime UnixTimeStampToDateTime(std::int64_t unixTimeStamp);
};
