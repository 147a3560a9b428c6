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
    // A first read notes a pair's net lots (Order.Lots, buy positive) as the
    // account's first adjustment under the signal found them.
    bool FirstRead = false;
    long long Number = 0; // one per line; an order's outcome line repeats it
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

    // Saves a first read (entry.FirstRead set).
    bool RecordFirstRead(TJournalEntry& entry);
    // Saves the line of an order about to be sent and gives it its number.
    // False when it cannot be saved: the order must then not be sent.
    bool RecordSending(TJournalEntry& entry);
    // Saves the outcome line of a recorded order.
    bool RecordOutcome(const TJournalEntry& entry, TOrderOutcome outcome, const std::string& message = "");

    // Every line in the file (orders and first reads), in the order written,
    // each order with its last outcome (Sent when its answer never got
    // written). Lines that do not read are skipped.
    std::vector<TJournalEntry> Entries() const;
    // The orders alone.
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
