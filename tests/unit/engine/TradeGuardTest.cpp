// The rule between a read and an opening order: a signal never opens more
// than its plan, an unconfirmed order counting as executed unless a read the
// journal explains shows it was not.

#include "trading/TradeGuard.h"

#include <gtest/gtest.h>

namespace {

// Builds a USDJPY journal entry of the given kind, lots and outcome, with the order's last field
// left empty.
TJournalEntry Order(TOrderKind kind, int lots, TOrderOutcome outcome)
{
    TJournalEntry entry;
    entry.Order = {"USDJPY", kind, lots, ""};
    entry.Outcome = outcome;
    return entry;
}

TEST(TradeGuard, AnOpeningNeedsRoomInTheSignalsPlan)
{
    // Confirmed is the default, so rows name an outcome only where it matters to the case.
    const auto buy = [](int lots, TOrderOutcome outcome = TOrderOutcome::Confirmed) {
        return Order(TOrderKind::NewBuy, lots, outcome);
    };
    struct Row {
        const char* what;
        long long firstRead;
        std::vector<TJournalEntry> before;
        long long read;
        long long target;
        int lots;
        TOpening verdict;
    };
    // Traced: two confirmed lots plus one unconfirmed lot with a read of 3 match 2+1, so the lost
    // answer ran and a target of 3 leaves no room. A read of 2 shows it did not run, which leaves
    // room for 1. Reversing 5 to -5 by selling 10 opens only the 5 beyond flat, which fits a plan
    // of 5 but not a plan of 4.
    const std::vector<Row> rows = {
        {"the first order of the signal", 0, {}, 0, 3, 3, TOpening::Allowed},
        {"more than the plan at once", 0, {}, 0, 3, 4, TOpening::BeyondBudget},
        {"the rest after a confirmed order", 0, {buy(2)}, 2, 3, 1, TOpening::Allowed},
        {"a confirmed order the read does not show", 0, {buy(3)}, 0, 3, 3, TOpening::BeyondBudget},
        {"a lost answer the read shows executed", 0, {buy(2), buy(1, TOrderOutcome::Unconfirmed)}, 3, 3, 1,
         TOpening::BeyondBudget},
        {"a lost answer the read shows not executed", 0, {buy(2), buy(1, TOrderOutcome::Unconfirmed)}, 2, 3, 1,
         TOpening::Allowed},
        {"an order killed before its answer, not executed", 1, {buy(2, TOrderOutcome::Sent)}, 1, 3, 2,
         TOpening::Allowed},
        {"a read neither way counts the lost answer as sent", 0, {buy(2, TOrderOutcome::Unconfirmed)}, 1, 3, 2,
         TOpening::BeyondBudget},
        {"a close the read shows", 2, {Order(TOrderKind::CloseBuy, 2, TOrderOutcome::Confirmed)}, 0, -3, 3,
         TOpening::Allowed},
        {"a raised target after the first plan", 0, {buy(3)}, 3, 5, 2, TOpening::Allowed},
        {"a counter trade back toward flat", 0, {buy(5)}, 5, 4, 1, TOpening::Allowed},
        {"a reversal: only the part beyond flat counts", 0, {buy(5)}, 5, -5, 10, TOpening::Allowed},
        {"a reversal beyond the plan", 0, {buy(5)}, 5, -4, 10, TOpening::BeyondBudget},
    };
    for (const Row& row : rows) {
        // The order sells whenever the target lies below the read, so the reversal rows become
        // sells of 10.
        const TOrderKind kind = row.target >= row.read ? TOrderKind::NewBuy : TOrderKind::NewSell;
        const TPairMemory memory{row.firstRead, row.before};
        EXPECT_EQ(JudgeOpening(memory, row.read, {}, row.target, {"USDJPY", kind, row.lots, ""}), row.verdict)
            << row.what;
    }
}

// The ceiling weighs a pair as the journal explains it: an order that the
// read shows never ran adds nothing, one the read cannot place counts.
TEST(TradeGuard, TheJournalsNetIsTheReadWhereItExplainsIt)
{
    // A failed 10 with a read of 0 adds nothing. With a read of 10 it counts, since only its
    // execution explains the read. An unconfirmed 2 with a read of 1 matches neither case, so it
    // counts.
    EXPECT_EQ(JournalNet({0, {Order(TOrderKind::NewBuy, 10, TOrderOutcome::Failed)}}, 0), 0);
    EXPECT_EQ(JournalNet({0, {Order(TOrderKind::NewBuy, 10, TOrderOutcome::Failed)}}, 10), 10);
    EXPECT_EQ(JournalNet({0, {Order(TOrderKind::NewBuy, 2, TOrderOutcome::Unconfirmed)}}, 1), 2);
}

TEST(TradeGuard, ABalanceThatJumpsNeedsAnInOutEntryOnOrAfterTheLastRecord)
{
    EXPECT_FALSE(BalanceJumped(0, 4000000)) << "the first run has nothing to compare with";
    // From 1,000,000, reaching 2.9 times is no jump, while 3.1 times or 0.3 times is.
    EXPECT_FALSE(BalanceJumped(1000000, 2900000));
    EXPECT_TRUE(BalanceJumped(1000000, 3100000));
    EXPECT_TRUE(BalanceJumped(1000000, 300000));
    // The entries are unpadded and the record is padded and carries a time, so the match must go
    // by value. Only an entry on or after the record's day explains the jump, and an empty record
    // is never explained.
    const std::vector<TBalanceLine> entries = {{"2028/1/5", 50000}, {"2028/1/7", 3000000}};
    EXPECT_TRUE(InOutExplains(entries, "2028/01/07 12:00"));
    EXPECT_FALSE(InOutExplains(entries, "2028/01/08 12:00"));
    EXPECT_FALSE(InOutExplains(entries, ""));
}

} // namespace
