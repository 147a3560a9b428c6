#pragma once
// The program's own record of every order and close it sent:
// AutoTrade/Executions.csv, append-only, in the program's file encoding.
// An order's line is saved (and synced) before the order is sent, and a
// second line with the same number carries its outcome, so a crash between
// the two leaves the order on record as sent with no answer.

#include "broker/OrderRecorder.h"

#include <string>
#include <vector>

struct TJournalEntry {
    long long Number = 0; // one per order; its outcome line repeats it
    std::string Time;     // "yyyy/MM/dd H:mm:ss"
    std::string Signal;   // the signal file, "2027/1215.xml"
    std::string Account;
    std::string UniqueNumber;
    int Attempt = 0;
    TOrderRequest Order;
    TOrderOutcome Outcome = TOrderOutcome::Sent;
    std::string Message;
};

class TOrderJournal {
public:
    explicit TOrderJournal(std::string path);

    // Saves the line of an order about to be sent and gives it its number.
    // False when it cannot be saved: the order must then not be sent.
    bool RecordSending(TJournalEntry& entry);
    // Saves the outcome line of a recorded order.
    bool RecordOutcome(const TJournalEntry& entry, TOrderOutcome outcome, const std::string& message = "");

    // Every order in the file, in the order sent, each with its last outcome
    // (Sent when its answer never got written). Lines that do not read are skipped.
    std::vector<TJournalEntry> Orders() const;

    const std::string& Path() const { return path_; }

private:
    bool Append(const TJournalEntry& entry);
    long long NextNumber();

    std::string path_;
    long long next_ = 0; // 0: not read from the file yet
};

// "AutoTrade/Executions.csv" of the program folder.
std::string ExecutionsPath();

// The texts of the file ("新規買", "成功", ...).
std::string OrderKindText(TOrderKind kind);
std::string OrderOutcomeText(TOrderOutcome outcome);

// One account's recorder for one attempt of a trade run.
class TJournalRecorder : public TOrderRecorder {
public:
    TJournalRecorder(TOrderJournal& journal, TJournalEntry account);
    bool BeforeOrder(const TOrderRequest& request) override;
    void AfterOrder(const TOrderRequest& request, TOrderOutcome outcome) override;

private:
    TOrderJournal& journal_;
    TJournalEntry account_; // signal, account, unique number and attempt
    TJournalEntry pending_;
};
