#pragma once
// The rules between a figure and an order. A correct signal on correct reads
// never meets them; they stop what a bad read, a bad signal or a wrong
// setting would send. Each is a pure function of the reads, the settings and
// the order journal.

#include "broker/OrderRecorder.h"
#include "reporting/BalanceHistory.h"
#include "trading/OrderJournal.h"

#include <string>
#include <vector>

// The legal maximum leverage of a retail FX account in Japan.
inline constexpr double kLegalLeverage = 25;

// What an order does to its pair's net lots (buy positive).
long long NetEffect(const TOrderRequest& order);
bool IsOpening(TOrderKind kind);

// The most an account may hold over all its pairs, in lots of its unit:
// Σ |leverage| × base (capped by the legal maximum and by the user's own
// limit, 0 for none), plus one MinLotSize per pair for the rounding.
struct TCeiling {
    double Leverage = 0; // the factor applied to the base
    double Lots = 0;
};
TCeiling ExposureCeiling(double leverageSum, double userLimit, double base, bool yenAccount, int unitSize,
                         int minLotSize, int pairs);

// One account's pair under one signal, from the journal: the first read of
// the signal and the orders sent before the read the adjustment now works from.
struct TPairMemory {
    long long FirstRead = 0;
    std::vector<TJournalEntry> Orders;
};

// The pair's net lots as the journal explains them at `read`: the read
// itself when the journal can explain it, else the first read with every
// order counted as executed.
long long JournalNet(const TPairMemory& memory, long long read);

enum class TOpening { Allowed, BeyondBudget };

// Whether a new opening order may go out: over the whole signal the
// openings in a direction never exceed what takes the first read to the
// target. Confirmed openings count; unconfirmed ones count unless the
// pair's read at the start of this attempt (`read`), explained by the first
// read and the journal, shows they were not executed. The part of an order
// that only reduces the pair's position is always allowed. `since`: the
// orders sent after that read; `target`: the pair's target now.
TOpening JudgeOpening(const TPairMemory& memory, long long read, const std::vector<TJournalEntry>& since,
                      long long target, const TOrderRequest& order);

// A balance more than 3 times, or less than a third of, the last recorded
// one; a first balance (none recorded) never jumps.
bool BalanceJumped(double last, double now);
// Whether an in/out entry dated on or after `since` ("yyyy/MM/dd ...", the
// date of the last record) explains a change; unreadable dates explain nothing.
bool InOutExplains(const std::vector<TBalanceLine>& entries, const std::string& since);
