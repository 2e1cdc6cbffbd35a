// Leaderboard, VIP statistics, referrals and transfers over real HTTP.
#include <cctype>

#include "records/server_records.h"
#include "tests/backend/server_fixture.h"

namespace backendtest {
namespace {

using CommunityTest = ServerTest;

// Makes 203 guests with balances from 0 to 202, three more than the list holds, and asks as the
// poorest, who is not on it.
TEST_F(CommunityTest, TopListsRichestFirstAtMost200) {
    settings.workerThreads = 4;
    restart(settings);
    Player first;
    for (int i = 0; i < 203; ++i) {
        auto guest = get("api/guestregister")["success"]["user"];
        auto answer = login(guest["email"], guest["pass"]);
        Player p{guest["email"], guest["pass"], answer["success"]["token"], answer["success"]["user"]};
        setDeder(p, i);
        // The guest with balance 0 is kept as the one who asks.
        if (i == 0) first = p;
    }
    auto top = get("api/top200", first.token);
    TopInfo info;
    ASSERT_TRUE(engine::json::read(top.dump(), info));
    ASSERT_EQ(info.success.size(), 200u);
    EXPECT_EQ(info.success.front().deder, 202);
    // Two hundred entries down from 202 end at 3; the balances 2, 1 and 0 are left out, which puts
    // the asker at 203.
    EXPECT_EQ(info.success.back().deder, 3);
    EXPECT_EQ(info.my_rank, 203);  // the poorest: past the list
    // Starts at 1 so that each entry has one before it to compare with.
    for (std::size_t i = 1; i < info.success.size(); ++i) EXPECT_GE(info.success[i - 1].deder, info.success[i].deder);
    EXPECT_FALSE(get("api/top200").contains("success"));
}

TEST_F(CommunityTest, TheListCarriesTheAskersOwnPlaceInItsOrder) {
    // Equal balances rank by age, as the list does: the older account first.
    const struct {
        // Creation order is table order, so a is older than b. Ranked: c with 9, then a and b with
        // 5 each, then d with 0, giving 1, 2, 3, 4.
        const char* email;
        double deder;
        std::int64_t rank;
    } players[] = {{"a@example.com", 5, 2}, {"b@example.com", 5, 3}, {"c@example.com", 9, 1}, {"d@example.com", 0, 4}};
    std::vector<Player> made;
    for (const auto& p : players) {
        made.push_back(newPlayer(p.email));
        setDeder(made.back(), p.deder);
    }
    // A second loop, because a rank depends on the balances of all four and they must be set
    // before anyone asks.
    for (std::size_t i = 0; i < made.size(); ++i) {
        TopInfo info;
        ASSERT_TRUE(engine::json::read(get("api/top200", made[i].token).dump(), info));
        EXPECT_EQ(info.my_rank, players[i].rank) << players[i].email;
        ASSERT_EQ(info.success.size(), 4u);
        // Ranks count from 1 and the list from 0.
        EXPECT_EQ(info.success[static_cast<std::size_t>(players[i].rank - 1)].deder, players[i].deder);
    }
}

// Cars stop counting once their time is up, so the test looks twice, 3700 seconds apart. The last
// argument of a grant works as its age in seconds.
TEST_F(CommunityTest, TotalCarCountsTheLiveVipCarsTheServerGranted) {
    auto a = newPlayer("a@example.com");
    auto b = newPlayer("b@example.com");
    grantVipCar(a, 31, 3600);  // its hour is over
    grantVipCar(a, 33);
    grantVipCar(a, 33, 7200);  // its three hours are over at the second look
    grantVipCar(a, 36);
    // For car 33 the ages are 0, 7200 and 100, all under three hours (10,800), so the first look
    // finds 3. At the second they are 3700, 10,900 and 3800: one is over and 2 remain.
    grantVipCar(b, 33, 100);
    grantVipCar(b, 40);
    // Cars a save makes up are no cars of anybody's.
    PlayerData game;
    // Fifty cars of a kind nobody was granted, written into b's own save. The count for 39 must
    // stay 0, because the statistic follows the server's grants and not the saves.
    for (int i = 0; i < 50; ++i) game.listVIPCar.push_back(VipCarAttribute{"x", 39, "0", 31536000, "0", 0.00009f});
    post("api/savegame", json{{"data", game.toJson()}, {"msg", "Merge Car"}, {"version", 100}}, b.token);

    auto stats = get("api/total_car", a.token);
    TotalCarStatistic record;
    ASSERT_TRUE(engine::json::read(stats.dump(), record));
    EXPECT_EQ(record.success, "ok");
    // The counts are texts, and a kind with no live car is reported as "0" instead of being left
    // out, hence ten entries below.
    EXPECT_EQ(record.data.car_31, "0");
    EXPECT_EQ(record.data.car_33, "3");
    EXPECT_EQ(record.data.car_36, "1");
    EXPECT_EQ(record.data.car_39, "0");
    EXPECT_EQ(record.data.car_40, "1");
    EXPECT_EQ(stats["data"].size(), 10u);

    clock.advanceSeconds(3700);
    stats = get("api/total_car", a.token);
    EXPECT_EQ(stats["data"]["car_33"], "2");
    EXPECT_EQ(stats["data"]["car_40"], "1");
}

// The tree is root, with child and other below it, and grandchild below child. A bonus goes 5 to
// the direct referrer and 2 to the one above, which makes the amounts tell the tiers apart.
TEST_F(CommunityTest, ReferralTiersAndTheLevelBonusOnce) {
    settings.referralBonusTier1 = 5;
    settings.referralBonusTier2 = 2;
    restart(settings);
    auto root = newPlayer("root@example.com");
    auto child = newPlayer("child@example.com", root.user["ref_code"]);
    auto other = newPlayer("other@example.com", root.user["ref_code"]);
    auto grandchild = newPlayer("grand@example.com", child.user["ref_code"]);
    // The server has its own idea of each player's level; it is raised to 8 first so that the
    // claims below are believed.
    for (const auto* p : {&child, &other, &grandchild}) believeLevel(*p, 8);

    // The grandchild reaches the level: its referrer gets tier 1, the root tier 2, once only.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(post("api/ref_level6", json{{"level", 8}}, grandchild.token).contains("success"));
    // A claim of level 7 is refused even from a player believed to be at 8, so this referral earns
    // nothing.
    EXPECT_TRUE(post("api/ref_level6", json{{"level", 7}}, other.token).contains("error"));
    // The child's own claim pays its referrer, root, tier 1. There is nobody above root to receive
    // tier 2.
    post("api/ref_level6", json{{"level", 8}}, child.token);

    ListRefferalUser tree;
    // Root's view: 5 from child in the first level, 0 from other, and 2 from grandchild in the
    // second, though grandchild claimed three times.
    ASSERT_TRUE(engine::json::readValue(userDetail(root)["success"]["totalref_deder"], tree));
    ASSERT_EQ(tree.level1.size(), 2u);
    EXPECT_EQ(tree.level1[0].total_coin, 5);  // child
    EXPECT_EQ(tree.level1[1].total_coin, 0);  // other
    EXPECT_EQ(tree.level1[0].from_user_id, root.user["id"]);
    ASSERT_EQ(tree.level2.size(), 1u);
    EXPECT_EQ(tree.level2[0].total_coin, 2);  // grandchild
    EXPECT_EQ(tree.totalCoin_l1, 5);
    EXPECT_EQ(tree.totalCoin_l2, 2);
    // Other players' addresses are shown shortened.
    EXPECT_EQ(tree.level1[0].email, "ch***@example.com");

    // The same variable is read into again. The child has one referral, who paid it 5, and nobody
    // further down.
    ASSERT_TRUE(engine::json::readValue(userDetail(child)["success"]["totalref_deder"], tree));
    ASSERT_EQ(tree.level1.size(), 1u);
    EXPECT_EQ(tree.level1[0].total_coin, 5);
    EXPECT_TRUE(tree.level2.empty());

    // Bonuses are credited and announced as received DEder.
    EXPECT_EQ(userDetail(root)["success"]["deder"], 7);
    auto notice = get("api/get_transfer_coin", root.token);
    EXPECT_EQ(notice["success"]["deder_transfer_recieved"], 7);
    EXPECT_EQ(notice["deder_balance"], 7);
    EXPECT_EQ(post("api/transfer_coin_seen", json{{"receipt_key", notice["success"]["receipt_key"]}}, root.token),
              json::parse(R"({"success":{"error":0,"acknowledged":7.0}})"));
}

// One transfer seen from both sides, then its notice through telling, telling again, acknowledging
// and a repeated acknowledgement. Amounts ending in .5 are exact in binary, so the balances can be
// compared with plain equality.
TEST_F(CommunityTest, TransferMovesDEderAndIsReceivedOnce) {
    auto sender = newPlayer("send@example.com");
    auto receiver = newPlayer("recv@example.com");
    setDeder(sender, 100);
    std::string address = receiver.user["address"];

    // 100 less 75.5 leaves 24.5, and the answer already carries the balance after the transfer.
    EXPECT_EQ(post("api/transfer", json{{"address", address}, {"coin", "75.5"}}, sender.token),
              json::parse(R"({"success":{"error":0,"message":"DEder sent."},"deder_balance":24.5})"));
    EXPECT_EQ(userDetail(sender)["success"]["deder"], 24.5);
    EXPECT_EQ(userDetail(sender)["success"]["deder_balance"], 24.5);
    EXPECT_EQ(userDetail(receiver)["success"]["deder"], 75.5);
    // Every answer about DEder carries the ledger's balance as it stands; the notice
    // comes with the key that acknowledges it, and stays until it is acknowledged.
    auto notice = get("api/get_transfer_coin", receiver.token);
    const json key = notice["success"]["receipt_key"];
    ASSERT_TRUE(key.is_string()) << notice;
    // dump() brings the key's own quotes along, so it can be pasted into the expected text.
    EXPECT_EQ(notice, json::parse(R"({"success":{"deder_transfer_recieved":75.5,"receipt_key":)" + key.dump() +
                                  R"(},"deder_balance":75.5})"));
    // Asking does not use the notice up; the same key and sum come back until they are
    // acknowledged.
    EXPECT_EQ(get("api/get_transfer_coin", receiver.token), notice) << "an answer lost on the way is told again";
    EXPECT_EQ(post("api/transfer_coin_seen", json{{"receipt_key", key}}, receiver.token)["success"]["acknowledged"],
              75.5);
    // With nothing left to tell there is no key either, while the balance keeps the money:
    // acknowledging drops the notice and not the DEder.
    EXPECT_EQ(get("api/get_transfer_coin", receiver.token),
              json::parse(R"({"success":{"deder_transfer_recieved":0},"deder_balance":75.5})"));
    // The same acknowledgement again (its answer lost) takes effect once.
    EXPECT_EQ(post("api/transfer_coin_seen", json{{"receipt_key", key}}, receiver.token)["success"]["acknowledged"], 0);
    EXPECT_EQ(get("api/get_transfer_coin", sender.token),
              json::parse(R"({"success":{"deder_transfer_recieved":0},"deder_balance":24.5})"));
    EXPECT_EQ(userDetail(receiver)["success"]["deder_balance"], 75.5);
}

// Notices told and not yet acknowledged pile up into one; an acknowledgement
// drops what its answer told and never a receipt that came after it.
TEST_F(CommunityTest, AReceiptAfterTheAnswerStaysForTheNextAsk) {
    auto sender = newPlayer("send@example.com");
    auto receiver = newPlayer("recv@example.com");
    setDeder(sender, 300);
    const json to = {{"address", receiver.user["address"]}, {"coin", "60"}};
    ASSERT_TRUE(post("api/transfer", to, sender.token).contains("success"));
    ASSERT_TRUE(post("api/transfer", to, sender.token).contains("success"));
    auto first = get("api/get_transfer_coin", receiver.token);
    // Two transfers of 60 are told as one sum under one key.
    EXPECT_EQ(first["success"]["deder_transfer_recieved"], 120);
    // Has to come between the answer and its acknowledgement: the key already given covers 120 and
    // must not take these 60 with it.
    ASSERT_TRUE(post("api/transfer", to, sender.token).contains("success"));  // after the answer
    EXPECT_EQ(post("api/transfer_coin_seen", json{{"receipt_key", first["success"]["receipt_key"]}},
                   receiver.token)["success"]["acknowledged"],
              120);
    auto second = get("api/get_transfer_coin", receiver.token);
    EXPECT_EQ(second["success"]["deder_transfer_recieved"], 60);
    // The balance counts all three transfers, acknowledged or not.
    EXPECT_EQ(second["deder_balance"], 180);
    // A key given as a number is the same key.
    const std::int64_t key = std::stoll(second["success"]["receipt_key"].get<std::string>());
    EXPECT_EQ(post("api/transfer_coin_seen", json{{"receipt_key", key}}, receiver.token)["success"]["acknowledged"],
              60);
    EXPECT_EQ(get("api/get_transfer_coin", receiver.token)["success"]["deder_transfer_recieved"], 0);
}

// Tries keys of other accounts, keys never given and malformed ones, then checks that both notices
// and all three balances are unchanged.
TEST_F(CommunityTest, AForgedAcknowledgementDropsNoNoticeAndMovesNoDeder) {
    auto sender = newPlayer("send@example.com");
    auto receiver = newPlayer("recv@example.com");
    auto stranger = newPlayer("stranger@example.com");
    setDeder(sender, 300);
    setDeder(stranger, 300);
    ASSERT_TRUE(post("api/transfer", json{{"address", receiver.user["address"]}, {"coin", "60"}}, sender.token)
                    .contains("success"));
    ASSERT_TRUE(post("api/transfer", json{{"address", sender.user["address"]}, {"coin", "70"}}, stranger.token)
                    .contains("success"));
    // Asked now because asking is what yields a key, and the cases below need a real one from each
    // of two accounts.
    const auto receivers = get("api/get_transfer_coin", receiver.token);
    const auto senders = get("api/get_transfer_coin", sender.token);
    const std::int64_t receiverKey = std::stoll(receivers["success"]["receipt_key"].get<std::string>());
    // A receipt the server has not told its game of yet: its key was never given.
    ASSERT_TRUE(post("api/transfer", json{{"address", receiver.user["address"]}, {"coin", "55"}}, stranger.token)
                    .contains("success"));
    // Taken after the last transfer: sender 300 - 60 + 70 = 310, receiver 60 + 55 = 115, stranger
    // 300 - 70 - 55 = 175.
    const double balances[] = {serverBalance(sender), serverBalance(receiver), serverBalance(stranger)};
    struct Case {
        const char* what;
        json body;
        std::string token;
    };
    const Case cases[] = {
        {"another account's key, sent by the receiver",
         {{"receipt_key", senders["success"]["receipt_key"]}},
         receiver.token},
        {"the receiver's key, sent by another account",
         {{"receipt_key", receivers["success"]["receipt_key"]}},
         stranger.token},
        {"a key never given", {{"receipt_key", std::to_string(receiverKey + 1)}}, receiver.token},
        {"a key far above any", {{"receipt_key", "9223372036854775807"}}, receiver.token},
        {"zero", {{"receipt_key", "0"}}, receiver.token},
        {"negative", {{"receipt_key", -1}}, receiver.token},
        {"not a number", {{"receipt_key", "1 OR 1=1"}}, receiver.token},
        {"a fraction", {{"receipt_key", 1.5}}, receiver.token},
        {"no key", json::object(), receiver.token},
        {"no session", {{"receipt_key", receivers["success"]["receipt_key"]}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto answer = post("api/transfer_coin_seen", c.body, c.token);
        // Either form of refusal will do: an error, or a success that acknowledges 0. What counts
        // is that no amount was dropped.
        if (answer.contains("success")) {
            EXPECT_EQ(answer["success"]["acknowledged"], 0) << answer;
        }
    }
    EXPECT_EQ(serverBalance(sender), balances[0]);
    EXPECT_EQ(serverBalance(receiver), balances[1]);
    EXPECT_EQ(serverBalance(stranger), balances[2]);
    // Every notice is still there, the one not yet told included.
    EXPECT_EQ(get("api/get_transfer_coin", receiver.token)["success"]["deder_transfer_recieved"], 115);
    EXPECT_EQ(get("api/get_transfer_coin", sender.token)["success"]["deder_transfer_recieved"], 70);
}

TEST_F(CommunityTest, AnAddressCopiedInCapitalsIsTheSameWallet) {
    auto sender = newPlayer("send@example.com");
    auto receiver = newPlayer("recv@example.com");
    setDeder(sender, 100);
    std::string address = receiver.user["address"];
    // The prefix becomes "0X" too, so the lookup has to ignore case over the whole address. The
    // cast is needed because toupper is undefined for negative char values.
    for (auto& c : address) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(post("api/transfer", json{{"address", address}, {"coin", "60"}}, sender.token).contains("success"));
    EXPECT_EQ(userDetail(receiver)["success"]["deder"], 60);
}

// Sends one spoiled transfer after another from an account holding 100, then checks that nothing
// left it and nothing was announced to the receiver.
TEST_F(CommunityTest, TransferRefusals) {
    auto sender = newPlayer("send@example.com");
    auto receiver = newPlayer("recv@example.com");
    setDeder(sender, 100);
    std::string to = receiver.user["address"];
    struct Case {
        const char* label;
        json body;
    };
    std::string ownInCapitals = sender.user["address"];
    for (auto& c : ownInCapitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Apart from the flaw in its label a case is meant to be payable: 60 and 75 lie between the
    // minimum and the balance. Exactly 50 is refused, so an amount must be above the minimum, and
    // 100.01 is a hundredth more than there is. "1e2" is 100 as a number, but the notation itself
    // is not accepted.
    const Case cases[] = {
        {"exactly the minimum", {{"address", to}, {"coin", "50"}}},
        {"an exponent", {{"address", to}, {"coin", "1e2"}}},
        {"a plus sign", {{"address", to}, {"coin", "+60"}}},
        {"a trailing point", {{"address", to}, {"coin", "60."}}},
        {"own address in capitals", {{"address", ownInCapitals}, {"coin", "75"}}},
        {"below the minimum", {{"address", to}, {"coin", "10"}}},
        {"more than the balance", {{"address", to}, {"coin", "100.01"}}},
        {"a number, not a text", {{"address", to}, {"coin", 75}}},
        {"not decimal", {{"address", to}, {"coin", "7e1"}}},
        {"negative", {{"address", to}, {"coin", "-75"}}},
        {"infinite", {{"address", to}, {"coin", "inf"}}},
        {"unknown address", {{"address", "0x0000000000000000000000000000000000000000"}, {"coin", "75"}}},
        {"own address", {{"address", sender.user["address"]}, {"coin", "75"}}},
        {"no address", {{"coin", "75"}}},
    };
    for (const auto& c : cases) {
        auto answer = post("api/transfer", c.body, sender.token);
        // The wording is left open here; the error must be a text, and no success may stand beside
        // it.
        EXPECT_TRUE(answer["error"].is_string()) << c.label << ": " << answer;
        EXPECT_FALSE(answer.contains("success")) << c.label;
    }
    EXPECT_TRUE(post("api/transfer", json{{"address", to}, {"coin", "75"}}, "").contains("error"));
    // The balance is compared once at the end, so it covers all the cases and the request without
    // a session.
    EXPECT_EQ(userDetail(sender)["success"]["deder"], 100);
    EXPECT_EQ(get("api/get_transfer_coin", receiver.token)["success"]["deder_transfer_recieved"], 0);
}

}  // namespace
}  // namespace backendtest
