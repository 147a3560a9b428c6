#pragma once
// The gate every order of one account's attempt passes: it writes the order
// to the journal before it is sent and its outcome after, and it refuses an
// opening order that the trade guard's rules forbid (more than the signal's
// plan needs, or beyond the exposure ceiling). A refusal fails the account.

#include "documents/TradingTypes.h"
#include "trading/OrderJournal.h"
#include "trading/TradeGuard.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class TOrderGate : public TOrderRecorder {
public:
    using Log = std::function<void(const std::string& text)>;
    // `origin`: the signal, account, unique number and attempt of every line.
    TOrderGate(TOrderJournal& journal, TJournalEntry origin, Log log);

    // The read the adjustment starts from, its targets and the ceiling.
    // Notes the first read of each target pair under this signal. False when
    // the journal cannot be written: nothing may then be sent.
    bool Begin(const TUnitSizeArray& read, const TUnitSizeArray& targets, const TCeiling& ceiling);

    bool BeforeOrder(const TOrderRequest& request) override;
    void AfterOrder(const TOrderRequest& request, TOrderOutcome outcome) override;

    // Why an order was refused, in Japanese; empty when none was.
    const std::string& Refusal() const { return refusal_; }
    // The notice mail's subject for that refusal.
    const std::string& RefusalSubject() const { return refusalSubject_; }

private:
    bool AllowedByPlan(const TOrderRequest& request);
    bool WithinCeiling(const TOrderRequest& request);
    bool Refuse(const std::string& subject, const std::string& why);
    TPairMemory MemoryOf(const std::string& pair) const;
    long long Held(const std::string& pair) const;

    TOrderJournal& journal_;
    TJournalEntry origin_;
    Log log_;
    bool begun_ = false;
    std::vector<TJournalEntry> before_; // this signal's and account's lines before the read
    std::vector<TJournalEntry> since_;  // the orders sent after it
    std::map<std::string, long long> read_;
    std::map<std::string, long long> targets_;
    TCeiling ceiling_;
    TJournalEntry pending_;
    std::string refusal_;
    std::string refusalSubject_;
};
