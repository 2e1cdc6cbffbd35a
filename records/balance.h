/*
 * Holds fixed numbers and no logic, so whoever indexes a table must keep the index in range.
 * Tables by level need an offset: VIP level 31 is index 0 of vipLifeTimeInSeconds.
 */
#pragma once
// The balance values the game and the stand-in server both read: prices,
// production, experience, and the default weights of the lucky spin.
#include <array>
#include <cstdint>

namespace balance {

constexpr std::int32_t carPriceRate = 4;
constexpr std::int32_t rewardRate = 1500;
// From the second entry on, powers of 1.6 times 100 with the fraction cut: 409.6 is stored as 409,
// and 655.36 as 655.
constexpr std::array<std::int32_t, 31> expTable = {
    50,      100,     160,     256,     409,      655,      1048,     1677,     2684,    4294,   6871,
    10995,   17592,   28147,   45035,   72057,    115292,   184467,   295147,   472236,  755578, 1208925,
    1934281, 3094850, 4951760, 7922816, 12676506, 20282409, 32451855, 51922968, 83076749};
// Powers of 2.1 times 100 with the fraction cut, such as 926.1 stored as 926. From 2576580875 on
// they exceed 32 bits.
constexpr std::array<std::int64_t, 31> carPriceTable = {
    100,        210,         441,         926,         1944,         4084,         8576,        18010,
    37822,      79428,       166798,      350277,      735582,       1544723,      3243919,     6812231,
    14305686,   30041942,    63088079,    132484966,   278218429,    584258701,    1226943274,  2576580875,
    5410819838, 11362721659, 23861715484, 50109602517, 105230165286, 220983347100, 464065028911};
// Each entry is 2.1 times the stored one before it, rounded up: 3 gives 6.3, stored as 7.
constexpr std::array<std::int64_t, 30> carPowerTable = {
    1,       3,       7,        15,       32,       68,        143,       301,       633,        1330,
    2793,    5866,    12319,    25870,    54327,    114087,    239583,    503125,    1056563,    2218783,
    4659445, 9784835, 20548154, 43151124, 90617361, 190296459, 399622564, 839207385, 1762335509, 3700904569};
// The weights add up to 10,000,000, so a weight of 250 is one chance in 40,000.
constexpr std::array<std::int32_t, 13> defaultSpinRate = {5000000, 4000000, 990000, 1500, 1500, 1500, 1500,
                                                          1500,    1500,    250,    250,  250,  250};
// These add up to 100.
constexpr std::array<std::int32_t, 10> dederRate = {25, 25, 20, 15, 7, 3, 2, 1, 1, 1};
// The lifetime of a VIP car of level 31..40, in seconds.
constexpr std::array<std::int64_t, 10> vipLifeTimeInSeconds = {3600,  7200,   10800,   14400,    21600,
                                                               86400, 604800, 2592000, 31536000, 3153600000};
constexpr std::array<float, 10> dederSpinReward = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};

}  // namespace balance
