/*
 * Defines the JSON shapes that ServerComunication sends and reads. Each struct is plain data whose
 * jsonFields() pairs every key with a member pointer, and engine::json writes and reads the record
 * through that list. A member left out of it is neither sent nor read, and renaming a member
 * renames its key for the server too. Some records mirror a whole answer, with keys such as
 * "success" as members, while others mirror a value inside one, so a handler must pass the
 * matching level to readValue().
 */
#pragma once
// The records exchanged with the game server. Keys are exactly the field
// names, in declaration order; both the game and the stand-in server use them.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/core/json_record.h"

// Takes the key from the member's own name, so the two cannot drift apart. Undefined again at the
// end, which keeps the macro out of the files that include this one.
#define MR_FIELD(Type, name) engine::json::field(#name, &Type::name)

// The member the server adds to every answer about DEder (updatexcoin,
// transfer, get_transfer_coin) and to the user record: the ledger's balance
// as it stands, which the game shows. A server without it answers as before.
inline constexpr std::string_view kDEderBalanceMember = "deder_balance";

// The body of both normalLogin and fastLogin. Because it holds a password, those calls are marked
// secret() and neither body nor answer is logged; a new call that sends it needs the same.
struct ObjectUserLogin {
    std::string email;
    std::string password;
    static constexpr auto jsonFields() {
        return std::make_tuple(MR_FIELD(ObjectUserLogin, email), MR_FIELD(ObjectUserLogin, password));
    }
};

struct ObjectUserRegister {
    std::string name;
    std::string email;
    std::string password;
    std::string c_password;
    std::string invite_code;
    static constexpr auto jsonFields() {
        return std::make_tuple(MR_FIELD(ObjectUserRegister, name), MR_FIELD(ObjectUserRegister, email),
                               MR_FIELD(ObjectUserRegister, password), MR_FIELD(ObjectUserRegister, c_password),
                               MR_FIELD(ObjectUserRegister, invite_code));
    }
};

struct RefferalUserInfo {
    std::string name;
    std::string email;
    float total_coin = 0;
    std::int32_t from_user_id = 0;
    friend bool operator==(const RefferalUserInfo&, const RefferalUserInfo&) = default;
    static constexpr auto jsonFields() {
        return std::make_tuple(MR_FIELD(RefferalUserInfo, name), MR_FIELD(RefferalUserInfo, email),
                               MR_FIELD(RefferalUserInfo, total_coin), MR_FIELD(RefferalUserInfo, from_user_id));
    }
};

// Equality goes through both lists in order, so the same users in another order make a different
// record.
struct ListRefferalUser {
    std::vector<RefferalUserInfo> level1;
    std::vector<RefferalUserInfo> level2;
    float totalCoin_l1 = 0;
    float totalCoin_l2 = 0;
    friend bool operator==(const ListRefferalUser&, const ListRefferalUser&) = default;
    static constexpr auto jsonFields() {
        return std::make_tuple(MR_FIELD(ListRefferalUser, level1), MR_FIELD(ListRefferalUser, level2),
                               MR_FIELD(ListRefferalUser, totalCoin_l1), MR_FIELD(ListRefferalUser, totalCoin_l2));
    }
};

// The server's ledger balance is not a member here. adoptLogin() and getUserDetail() read
// kDEderBalanceMember from the JSON itself as a double, while `deder` is a float.
struct UserInfo {
    std::int32_t id = 0;
    std::string name;
    std::string email;
    std::string email_verified_at;
    std::string created_at;
    std::string updated_at;
    std::int32_t gold = 0;
    float deder = 0;
    std::string ref_code;
    // Comma-separated weights in the form that spindraw::withSpinPercent() reads: "10,20" replaces
    // the first two and keeps the other eleven.
    std::string spin_percent;
    std::string config;
    std::string address;
    std::string pp;
    std::int32_t freegoldcount = 0;
    std::int32_t freespincount = 0;
    std::int32_t xcoinspincount = 0;
    ListRefferalUser totalref_deder;
    friend bool operator==(const UserInfo&, const UserInfo&) = default;
    static constexpr auto jsonFields() {
        return std::make_tuple(MR_FIELD(UserInfo, id), MR_FIELD(UserInfo, name), MR_FIELD(UserInfo, email),
                               MR_FIELD(UserInfo, email_verified_at), MR_FIELD(UserInfo, created_at),
                               MR_FIELD(UserInfo, updated_at), MR_FIELD(UserInfo, gold), MR_FIELD(UserInfo, deder),
                               MR_FIELD(UserInfo, ref_code), MR_FIELD(UserInfo, spin_percent),
                               MR_FIELD(UserInfo, config), MR_FIELD(UserInfo, address), MR_FIELD(UserInfo, pp),
                               MR_FIELD(UserInfo, freegoldcount), MR_FIELD(UserInfo, freespincount),
                               MR_FIELD(UserInfo, xcoinspincount), MR_FIELD(UserInfo, totalref_deder));
    }
};

// Read from the value under "success", not from the whole answer. adoptLogin() keeps the record as
// the shared loginInfo and puts the token in secure storage, from where later calls send it as
// their bearer credential.
struct LoginInfo {
    std::string token;
    UserInfo user;
    static constexpr auto jsonFields() {
        return std::make_tuple(MR_FIELD(LoginInfo, token), MR_FIELD(LoginInfo, user));
    }
};

struct APISaveData {
    // JSON text inside a JSON string, so it is parsed twice: LoadGame reads this record first,
    // then hands the text to PlayerData::fromJson().
    std::string data;
    std::string msg;
    std::int32_t version = 0;
    static constexpr auto jsonFields() {
        return std::make_tuple(MR_FIELD(APISaveData, data), MR_FIELD(APISaveData, msg), MR_FIELD(APISaveData, version));
    }
};

struct MergeCarAPI {
    std::int32_t currentlevelcar = 0;
    static constexpr auto jsonFields() { return std::make_tuple(MR_FIELD(MergeCarAPI, currentlevelcar)); }
};

// Read from the top level of the answer, beside "gift". The default level 0 lies outside 31 to 40,
// so it grants no car.
struct MergeCarResponse {
    bool gift = false;
    std::int32_t level = 0;
    std::string message;
    static constexpr auto jsonFields() {
        return std::make_tuple(MR_FIELD(MergeCarResponse, gift), MR_FIELD(MergeCarResponse, level),
                               MR_FIELD(MergeCarResponse, message));
    }
};

// The amount reported to the server. updateDEder() also keeps it for its answer, so that the
// returned balance is told against the report it belongs to.
struct UpdateDEder {
    float coin = 0;
    static constexpr auto jsonFields() { return std::make_tuple(MR_FIELD(UpdateDEder, coin)); }
};

struct TransferInfo {
    std::string address;
    // Text avoids the rounding of a float, which cannot hold an amount such as 0.1 exactly.
    std::string coin;  // the amount exactly as typed
    static constexpr auto jsonFields() {
        return std::make_tuple(MR_FIELD(TransferInfo, address), MR_FIELD(TransferInfo, coin));
    }
};

struct RowTopInfo {
    std::string name;
    float deder = 0;
    static constexpr auto jsonFields() {
        return std::make_tuple(MR_FIELD(RowTopInfo, name), MR_FIELD(RowTopInfo, deder));
    }
};

// `my_rank`: the asking player's own place (1 = first; 0 when the server does not say).
struct TopInfo {
    // Named after the answer's key: the rows themselves are the value of "success".
    std::vector<RowTopInfo> success;
    std::int64_t my_rank = 0;
    static constexpr auto jsonFields() {
        return std::make_tuple(MR_FIELD(TopInfo, success), MR_FIELD(TopInfo, my_rank));
    }
};

// One member for each VIP level, 31 to 40.
struct CarStatistic {
    std::string car_31, car_32, car_33, car_34, car_35, car_36, car_37, car_38, car_39, car_40;
    static constexpr auto jsonFields() {
        return std::make_tuple(MR_FIELD(CarStatistic, car_31), MR_FIELD(CarStatistic, car_32),
                               MR_FIELD(CarStatistic, car_33), MR_FIELD(CarStatistic, car_34),
                               MR_FIELD(CarStatistic, car_35), MR_FIELD(CarStatistic, car_36),
                               MR_FIELD(CarStatistic, car_37), MR_FIELD(CarStatistic, car_38),
                               MR_FIELD(CarStatistic, car_39), MR_FIELD(CarStatistic, car_40));
    }
};

// Mirrors the whole answer: "success" is only a text here, and the figures are in `data` beside
// it.
struct TotalCarStatistic {
    std::string success;
    CarStatistic data;
    static constexpr auto jsonFields() {
        return std::make_tuple(MR_FIELD(TotalCarStatistic, success), MR_FIELD(TotalCarStatistic, data));
    }
};

#undef MR_FIELD
