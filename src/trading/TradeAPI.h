#pragma once
// One trade run over all accounts of the account document: log on to each
// enabled account's broker (four attempts), rotate a password the broker
// forced to change, record the account's figures, bring its positions to the
// signal, and judge the run by the accounts and by its own log.

#include "broker/AdapterFactory.h"
#include "broker/TradeApiBase.h"
#include "trading/OrderGate.h"
#include "trading/OrderJournal.h"

#include <pugixml.hpp>

#include <functional>
#include <string>
#include <vector>

enum class TUpdateMode { Trade, LogOnTest };

// Queues a notice mail: subject, body.
using NoticeFunction = std::function<void(const std::string& subject, const std::string& body)>;

// What the sessions of a run are given besides the account's own values.
struct TSessionEnvironment {
    const TAdapterFactory* Adapters = nullptr;
    BrowserFactory* Browsers = nullptr;
    BrowserHost* Host = nullptr;
    // The dialog watchdog's switch, handed to every session as its reload callback.
    ReloadingSwitch Watchdog;
    TSessionProxy Proxy;
};

class TTradeAPI {
public:
    // activityLog is the activity log (AddLog), detailLog the detail log.
    TTradeAPI(const bool& cancelFlag, bool realMode, SessionLog activityLog, SessionLog detailLog);

    // The run over every account. `signal` is not read in log-on test mode
    // (it may be null there). Saves the account document to `accountPath`
    // when a password was rotated. A document value that does not convert
    // raises DocumentValueError: the run is then broken, the current session
    // is logged off, and the caller saves nothing.
    bool UpdateAccount(pugi::xml_document* signal, pugi::xml_document& accounts,
                       const std::string& accountPath, TUpdateMode mode,
                       const TSessionEnvironment& environment);

    // Brings one logged-on account to the signal, checks every position and
    // saves the document. True when the check found the account matching and
    // the save succeeded.
    bool AdjustAccount(TTradeApiBase& api, pugi::xml_document& accounts,
                       const std::string& accountPath, pugi::xml_node account,
                       pugi::xml_node signalSummary);
    // Up to ten tries; true when saved.
    bool SaveAccountDocument(const pugi::xml_document& accounts, const std::string& accountPath,
                             const std::string& accountName);

    // Where refusals are announced by mail (none: the log only).
    void SendNoticesTo(NoticeFunction notice) { Notice = std::move(notice); }
    // Every order of a trade run goes to `journal` first, under `signal`
    // (the signal file as "yyyy/MMdd.xml"). Without it nothing is recorded.
    void KeepJournal(TOrderJournal& journal, std::string signal);

    // Appends to the run's log and passes on to the activity log.
    void AddTradeLog(const std::string& text);
    // The detail log only.
    void AddTradeDetailLog(const std::string& text);
    // The run's log only (lines meant for the report mail).
    void AppendTradeLogOnly(const std::string& text);
    const std::vector<std::string>& TradeLog() const { return Lines; }

private:
    // Refused: a page disagreed with its read; no further attempt would do better.
    enum class AttemptResult { Done, Retry, Refused, Cancelled };
    // Cancelled ends the whole run.
    enum class AccountResult { Ok, Failed, Cancelled };
    AccountResult UpdateOneAccount(pugi::xml_node account, pugi::xml_document& accounts,
                                   const std::string& accountPath, pugi::xml_node signalSummary,
                                   TUpdateMode mode, const TSessionEnvironment& environment);
    TSessionSettings SessionSettingsFor(pugi::xml_node account, const TSessionEnvironment& environment);
    AttemptResult Attempt(int attempt, const TSessionSettings& settings, pugi::xml_node account,
                          pugi::xml_document& accounts, const std::string& accountPath,
                          pugi::xml_node signalSummary, TUpdateMode mode,
                          const TSessionEnvironment& environment);
    // The account's reads cannot be believed: the [重要] line and a notice.
    void RefuseAccount(const std::string& name, const std::string& disagreement);
    // False, after the refusal, when the balance read changed beyond belief
    // since the last trade run with no in/out entry to explain it; true
    // records it as the balance the next run compares with.
    bool BalanceBelievable(pugi::xml_node account, pugi::xml_document& accounts, double balance);
    void RefuseBalance(const std::string& name, double last, double now);
    // The gate refused an order: the account fails with a notice.
    void AnnounceRefusedOrder(const std::string& name, const TOrderGate& gate);
    void RotatePassword(pugi::xml_node account, const pugi::xml_document& accounts,
                        const std::string& accountPath, const std::string& name);
    // Drops the targets of pairs the adapter cannot list, saying so.
    void KeepListablePairs(const TTradeApiBase& api, const std::string& name, TUnitSizeArray& targets);
    void AdjustPair(TTradeApiBase& api, pugi::xml_node account, const TUnitSize& target,
                    const TUnitSizeArray& server, pugi::xml_node holding, pugi::xml_node moved);
    void OpenInChunks(TTradeApiBase& api, pugi::xml_node account, const std::string& pair, bool buy,
                      int amount, pugi::xml_node holding, pugi::xml_node moved);
    void FixByAdapter(TTradeApiBase& api, pugi::xml_node account, const TUnitSize& target, bool buy,
                      int amount, pugi::xml_node holding, pugi::xml_node moved);
    void LogCancel() { AddTradeLog("[Cancel] 処理を中断します..."); }
    bool Cancelled() const { return CancelFlag; }

    const bool& CancelFlag;
    bool RealMode;
    SessionLog ActivityLog;
    SessionLog DetailLog;
    std::vector<std::string> Lines;
    int ErrorCount = 0;
    // The ceiling of the account the gate starts from.
    TCeiling CeilingOf(pugi::xml_node account, pugi::xml_node portfolio, double balance, std::size_t pairs) const;

    NoticeFunction Notice;
    TOrderJournal* Journal = nullptr;
    // The gate of the attempt under way; none outside trade runs with a journal.
    TOrderGate* Gate = nullptr;
    std::string JournalSignal;
};

// Lines of the run's log (an entry holding line breaks counts as several)
// that contain "error" in any letter case.
int CountErrorLines(const std::vector<std::string>& tradeLog);
