// The mail queue and the tokens of mailed links, on SQLite and PostgreSQL
// alike: one waiting mail per account and purpose, a claim held for its sender
// and passed on when that sender died, two senders that never take the same
// mail, and tokens spent once, with their effect, in one write.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "tests/backend/test_database.h"

namespace backendtest {
namespace {

using backend::MailPurpose;
using backend::SessionKind;

class MailQueueTest : public OnEachStorage {
protected:
    std::int64_t add(const std::string& email, bool verified = true) {
        std::int64_t id = 0;
        EXPECT_EQ(storage->createAccount({email, "n", "hash", false, verified, "C" + email, "0x" + email, ""}, 100, id),
                  backend::CreateResult::Created);
        return id;
    }
};

TEST_P(MailQueueTest, OneMailWaitsPerAccountAndPurposeAndAClaimHoldsItForItsSender) {
    const auto a = add("a@example.com"), b = add("b@example.com");
    EXPECT_TRUE(storage->queueMail(a, MailPurpose::Reset, 100));
    EXPECT_FALSE(storage->queueMail(a, MailPurpose::Reset, 100));
    EXPECT_TRUE(storage->queueMail(a, MailPurpose::Verify, 100));
    EXPECT_TRUE(storage->queueMail(b, MailPurpose::Reset, 105));

    auto first = storage->claimMail(100, 200);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->accountId, a);
    EXPECT_EQ(first->purpose, MailPurpose::Reset);
    EXPECT_EQ(first->createdAt, 100);
    EXPECT_EQ(first->attempts, 0);
    auto second = storage->claimMail(100, 200);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->purpose, MailPurpose::Verify);
    EXPECT_FALSE(storage->claimMail(104, 200)) << "b's mail is not due yet, the others are held";
    ASSERT_TRUE(storage->claimMail(105, 200));

    // Sent: gone, and the next one may be queued.
    storage->finishMail(second->id);
    EXPECT_TRUE(storage->queueMail(a, MailPurpose::Verify, 150));
    auto fresh = storage->claimMail(150, 300);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->purpose, MailPurpose::Verify);
    // Failed: due again later, counted.
    storage->retryMail(fresh->id, 400);
    // A sender that died holds its mail only until its hold ends.
    EXPECT_FALSE(storage->claimMail(199, 500));
    auto taken = storage->claimMail(200, 500);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->id, first->id);
    EXPECT_EQ(taken->attempts, 1);
    ASSERT_TRUE(storage->claimMail(200, 500));  // b's
    EXPECT_FALSE(storage->claimMail(399, 500));
    auto retried = storage->claimMail(400, 500);
    ASSERT_TRUE(retried);
    EXPECT_EQ(retried->id, fresh->id);
    EXPECT_EQ(retried->attempts, 1);
    // Kept when the storage is opened again, as after a restart.
    storage = database->open();
    auto kept = storage->claimMail(500, 600);
    ASSERT_TRUE(kept);
}

TEST_P(MailQueueTest, TwoSendersOnOneDatabaseNeverTakeTheSameMail) {
    constexpr int kMails = 40;
    for (int i = 0; i < kMails; ++i)
        ASSERT_TRUE(storage->queueMail(add("q" + std::to_string(i) + "@example.com"), MailPurpose::Reset, 100));
    auto other = database->open(8);
    std::mutex m;
    std::multiset<std::int64_t> claimed;
    auto send = [&](backend::Storage& s) {
        while (auto mail = s.claimMail(100, 1000)) {
            std::lock_guard lock(m);
            claimed.insert(mail->id);
        }
    };
    std::thread one([&] { send(*storage); });
    std::thread two([&] { send(*other); });
    one.join();
    two.join();
    EXPECT_EQ(claimed.size(), static_cast<std::size_t>(kMails));
    EXPECT_EQ(std::set<std::int64_t>(claimed.begin(), claimed.end()).size(), claimed.size()) << "a mail went twice";
}

TEST_P(MailQueueTest, ATokenIsSpentOnceWithItsEffectAndTakesItsSiblingsAlong) {
    const auto id = add("t@example.com", false);
    const std::string session(32, 'S'), reset1(32, '1'), reset2(32, '2'), verify(32, 'V');
    storage->createSession(session, id, SessionKind::Login, 100, 0);
    storage->storeMailToken(reset1, id, MailPurpose::Reset, 1000, 100);
    storage->storeMailToken(reset2, id, MailPurpose::Reset, 1000, 100);
    storage->storeMailToken(verify, id, MailPurpose::Verify, 5000, 100);

    struct Look {
        const char* label;
        const std::string& token;
        MailPurpose purpose;
        std::int64_t at;
        bool live;
    };
    const Look looks[] = {
        {"live", reset1, MailPurpose::Reset, 999, true},
        {"at its end", reset1, MailPurpose::Reset, 1000, false},
        {"for the other purpose", reset1, MailPurpose::Verify, 500, false},
        {"unknown", std::string(32, 'X'), MailPurpose::Reset, 500, false},
    };
    for (const auto& l : looks)
        EXPECT_EQ(storage->mailTokenAccount(l.token, l.purpose, l.at).has_value(), l.live) << l.label;
    EXPECT_FALSE(storage->useMailToken(reset1, MailPurpose::Reset, 1000, "late-hash"));

    // Two uses at once, through two storages: one sets the password.
    auto other = database->open(4);
    std::atomic<int> used{0};
    std::thread a([&] { used += storage->useMailToken(reset1, MailPurpose::Reset, 500, "new-hash").has_value(); });
    std::thread b([&] { used += other->useMailToken(reset1, MailPurpose::Reset, 500, "new-hash").has_value(); });
    a.join();
    b.join();
    EXPECT_EQ(used, 1);
    const auto account = storage->accountById(id);
    EXPECT_EQ(account->passwordHash, "new-hash");
    EXPECT_EQ(account->verifiedAt, 500) << "the mailbox answered: the address is confirmed";
    EXPECT_FALSE(storage->useSession(session, SessionKind::Login, 500, 3600)) << "every session ended";
    EXPECT_FALSE(storage->useMailToken(reset2, MailPurpose::Reset, 500, "other-hash")) << "spent with its sibling";
    EXPECT_EQ(storage->useMailToken(verify, MailPurpose::Verify, 600, {}), id);
    EXPECT_EQ(storage->accountById(id)->passwordHash, "new-hash");
}

INSTANTIATE_TEST_SUITE_P(Storages, MailQueueTest, kEachStorage, storageTestName);

}  // namespace
}  // namespace backendtest
