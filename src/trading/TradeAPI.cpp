/*
 * Runs one pass over the accounts: it logs on through a broker adapter, refreshes each account's
 * Today figures and, in trade mode, checks the balance before adjusting positions to the signal.
 * UpdateAccount sends each account to UpdateOneAccount, which calls Attempt up to four times with
 * freshly read session settings. Attempt's result decides the next step: Done ends the retries,
 * Retry tries again, Refused gives up on the account, and Cancelled stops the whole run. Every
 * line passes through AddTradeLog into Lines, which are counted for "error" at the end; refusals
 * also go out as notices. An order gate with journal origin is attached per attempt only in trade
 * mode after KeepJournal.
 */
#include "trading/TradeAPI.h"

#include "base/AkUnit.h"
#include "base/Angou.h"
#include "documents/AccountDocument.h"
#include "documents/AccountTotals.h"
#include "documents/DocumentNodes.h"
#include "documents/DocumentValues.h"
#include "documents/SignalDocument.h"
#include "reporting/InOutFile.h"
#include "trading/Sizing.h"
#include "trading/TradeGuard.h"

#include <memory>
#include <sstream>
#include <stdexcept>

namespace {

// Log-on and adjustment attempts per account before it is given up as failed.
constexpr int kAttempts = 4;
const std::string kRule(46, '-');

std::string Num(long long n) { return std::to_string(n); }

// Called before UpdateAccountInfo overwrites Today, so Yesterday keeps the previous run's figures.
void CopyTodayToYesterday(pugi::xml_node account) {
    pugi::xml_node today = ChildNode(account, "Today");
    pugi::xml_node yesterday = ChildNode(account, "Yesterday");
    for (const char* name : {"Balance", "BalancePL", "PL", "PositionCount"})
        SetChildValue(yesterday, name, ChildValue(today, name));
}

} // namespace

TTradeAPI::TTradeAPI(const bool& cancelFlag, bool realMode, SessionLog activityLog,
                     SessionLog detailLog)
    : CancelFlag(cancelFlag),
      RealMode(realMode),
      ActivityLog(std::move(activityLog)),
      DetailLog(std::move(detailLog)) {}

// Only a pointer is kept: the journal must outlive every run that uses it.
void TTradeAPI::KeepJournal(TOrderJournal& journal, std::string signal) {
    Journal = &journal;
    JournalSignal = std::move(signal);
}

void TTradeAPI::AddTradeLog(const std::string& text) {
    // Lines keeps every line for the report and the error count, even without an activity sink.
    Lines.push_back(text);
    if (ActivityLog) ActivityLog(text);
}

void TTradeAPI::AddTradeDetailLog(const std::string& text) {
    if (DetailLog) DetailLog(text);
}

void TTradeAPI::AppendTradeLogOnly(const std::string& text) { Lines.push_back(text); }

// Counts lines, not entries, ignoring case: the entry "a\nError x\nERROR" counts 2. Any line
// merely containing "error" counts.
int CountErrorLines(const std::vector<std::string>& tradeLog) {
    int count = 0;
    for (const std::string& entry : tradeLog) {
        std::istringstream lines(entry);
        std::string line;
        while (std::getline(lines, line))
            if (ContainsNoCase(line, "error")) ++count;
    }
    return count;
}

bool TTradeAPI::UpdateAccount(pugi::xml_document* signal, pugi::xml_document& accounts,
                              const std::string& accountPath, TUpdateMode mode,
                              const TSessionEnvironment& environment) {
    ErrorCount = 0;
    AddTradeLog(kRule);
    AddTradeLog("[UpdateAccount] 処理開始");
    pugi::xml_node accountList = AccountsElement(accounts);
    pugi::xml_node signalSummary;
    // In other modes signalSummary stays an empty node.
    if (mode == TUpdateMode::Trade) {
        // Without a signal every position would look out of scope and be closed.
        if (!signal) throw std::invalid_argument("a trade run needs a signal document");
        signalSummary = HoldPositionSummaryOf(*signal);
    }

    bool allAccountsOk = true;
    for (pugi::xml_node account : ChildElements(accountList)) {
        const AccountResult result =
            UpdateOneAccount(account, accounts, accountPath, signalSummary, mode, environment);
        // A cancel returns before the summary and closing lines, and the accounts already handled
        // keep their in-memory changes.
        if (result == AccountResult::Cancelled) return false;
        allAccountsOk = allAccountsOk && result == AccountResult::Ok;
    }

    // The count adds failed log-on tests from Attempt to the error lines, which is why the message
    // says "or more".
    ErrorCount += CountErrorLines(Lines);
    if (ErrorCount == 0)
        AddTradeLog("[重要] トレードログ内に、エラーはありません");
    else
        AddTradeLog("[重要] トレードログ内にて、エラーが" + Num(ErrorCount) + "件以上あります");
    // The summary is updated even when errors were found.
    UpdateAccountSummary(accounts, Now());
    // In trade mode an account that failed without any error line still fails the run. Log-on
    // tests depend on the error count alone.
    const bool ok = ErrorCount == 0 && (mode != TUpdateMode::Trade || allAccountsOk);
    AddTradeLog(kRule);
    return ok;
}

TTradeAPI::AccountResult TTradeAPI::UpdateOneAccount(pugi::xml_node account,
                                                     pugi::xml_document& accounts,
                                                     const std::string& accountPath,
                                                     pugi::xml_node signalSummary, TUpdateMode mode,
                                                     const TSessionEnvironment& environment) {
    const std::string name = AccountName(account);
    // A disabled account counts as Ok and does not fail the run.
    if (!ChildBoolean(account, "Enabled")) {
        AddTradeLog(name + "はEnabledが有効になっておりません。次の口座へ移ります");
        return AccountResult::Ok;
    }
    // An amount that would size every order wrongly: no log-on, no trade.
    const TradeLogFunction log = [this](const std::string& text) { AddTradeLog(text); };
    // A mode that does not read is left to the sizing, which ends the run on it.
    if (mode == TUpdateMode::Trade && IsTrueText(ChildValue(account, "VirtualBalanceMode")) &&
        !VirtualFunds(account, log))
        return AccountResult::Failed;

    // Only a warning: the attempts still go ahead with the adapter chosen by name.
    if (SelectBrokerFamily(name) == TBrokerFamily::None)
        AddTradeLog("[" + name + "] 口座名「" + name +
                    "」から証券会社を判別できません。口座名には 外為オンライン、FXブロードネット、LionFX、コスモ "
                    "のいずれかを含めてください");

    bool accountOk = false;
    // The loop ends at the first Done, and a Refused ends it at once as a failure.
    for (int k = 1; k <= kAttempts && !accountOk; ++k) {
        // Read at every attempt: a password rotated by an earlier attempt is
        // the one in force now, and logging on with the old one first would
        // report a change again and rotate the roles back.
        const TSessionSettings settings = SessionSettingsFor(account, environment);
        const AttemptResult result =
            Attempt(k, settings, account, accounts, accountPath, signalSummary, mode, environment);
        if (result == AttemptResult::Cancelled) return AccountResult::Cancelled;
        if (result == AttemptResult::Refused) return AccountResult::Failed;
        accountOk = result == AttemptResult::Done;
    }
    // Catches a cancel set during the last Retry, which the next Attempt would otherwise have
    // seen.
    if (Cancelled()) {
        LogCancel();
        return AccountResult::Cancelled;
    }
    if (mode == TUpdateMode::Trade && !accountOk)
        AddTradeLog("[" + name + "] [重要] Error! " + name +
                    "の処理は3回リトライしましたがポジションの調整が完了できませんでした。次の口座の処理へ進みます(" +
                    name + "への処理は後ほど再実行されます)");
    return accountOk ? AccountResult::Ok : AccountResult::Failed;
}

// NowPassword "Password" makes the stored Password the current one and SubPassword the spare; any
// other value swaps them. Without a SubPassword, Password is used alone.
TSessionSettings TTradeAPI::SessionSettingsFor(pugi::xml_node account,
                                              const TSessionEnvironment& environment) {
    TSessionSettings s;
    s.UserName = AngouDecodeText(ChildValue(account, "UserName"));
    const std::string password = AngouDecodeText(ChildValue(account, "Password"));
    pugi::xml_node sub = ChildNode(account, "SubPassword");
    if (IsTextElement(sub)) {
        const std::string subPassword = AngouDecodeText(NodeText(sub));
        const bool first = EqualsNoCase(ChildValue(account, "NowPassword"), "Password");
        s.Password = first ? password : subPassword;
        s.SubPassword = first ? subPassword : password;
    } else {
        s.Password = password;
    }
    s.AccountBaseCurrency = ChildValue(account, "AccountBaseCurrency");
    s.AccountBaseUnitSize = ChildValue(account, "AccountBaseUnitSize");
    s.MinLotSize = ChildValue(account, "MinLotSize");
    s.MaxLotSize = ChildValue(account, "MaxLotSize");
    s.Slippage = ChildValue(account, "Slippage");
    // The stored login address is kept without its scheme prefix, which "http" completes.
    s.LoginURL = "http" + AngouDecodeText(ChildValue(account, "LOU"));
    s.AccountName = AccountName(account);
    s.Proxy = environment.Proxy;
    s.OnLog = [this](const std::string& text) { AddTradeLog(text); };
    s.OnDetailLog = [this](const std::string& text) { AddTradeDetailLog(text); };
    s.OnReloading = environment.Watchdog;
    s.CancelFlag = &CancelFlag;
    s.Browsers = environment.Browsers;
    s.Host = environment.Host;
    return s;
}

// Gate points at this attempt's gate only while the attempt runs. GateReset is declared after
// gate, so it is destroyed first and clears Gate before the gate itself goes.
TTradeAPI::AttemptResult TTradeAPI::Attempt(int k, const TSessionSettings& settings,
                                            pugi::xml_node account, pugi::xml_document& accounts,
                                            const std::string& accountPath,
                                            pugi::xml_node signalSummary, TUpdateMode mode,
                                            const TSessionEnvironment& environment) {
    const std::string& name = settings.AccountName;
    const std::string tag = "[" + name + "] ";
    if (Cancelled()) {
        LogCancel();
        return AttemptResult::Cancelled;
    }
    AddTradeLog(tag + name + "を立ち上げます(" + Num(k) + "回目)");
    std::unique_ptr<TOrderGate> gate;
    TSessionSettings recorded = settings;
    if (Journal && mode == TUpdateMode::Trade) {
        TJournalEntry origin;
        origin.Signal = JournalSignal;
        origin.Account = name;
        origin.UniqueNumber = ChildValue(account, "UniqueNumber");
        origin.Attempt = k;
        gate = std::make_unique<TOrderGate>(*Journal, origin, [this, tag](const std::string& text) { AddTradeLog(tag + text); });
        recorded.Orders = gate.get();
    }
    Gate = gate.get();
    struct GateReset {
        TOrderGate*& gate;
        ~GateReset() { gate = nullptr; }
    } gateReset{Gate};
    TSessionPtr<> session =
        environment.Adapters ? environment.Adapters->Create(name, recorded) : nullptr;
    // No adapter, or no session from it, gives a silent Retry.
    if (!session) {
        // A log-on test that never reached a broker must not pass.
        if (mode == TUpdateMode::LogOnTest) ++ErrorCount;
        return AttemptResult::Retry;
    }

    if (!session->Active) {
        if (mode == TUpdateMode::LogOnTest) ++ErrorCount;
        AddTradeLog(tag + "ログイン及び口座情報取得に失敗しました。(" + Num(k) + "回目)");
        if (Cancelled()) {
            LogCancel();
            return AttemptResult::Cancelled;
        }
        if (k < kAttempts) AddTradeLog(tag + "一旦ログアウトしたのちリトライします(" + Num(k) + "回目)");
        return AttemptResult::Retry;
    }

    // Rotated first, so the broker's new password is stored even if later steps fail.
    if (session->PasswordChanged) RotatePassword(account, accounts, accountPath, name);
    if (mode == TUpdateMode::Trade) CopyTodayToYesterday(account);
    // A failed refresh is logged, but the attempt goes on with whatever Today holds.
    if (!session->UpdateAccountInfo(ChildNode(account, "Today")))
        AddTradeLog(name + ".Error! 口座情報の更新に失敗しました");
    // A log-on test ends after the balances are read; nothing is traded.
    if (mode == TUpdateMode::LogOnTest) return AttemptResult::Done;
    // A refused balance gives up the account without retrying.
    if (!BalanceBelievable(account, accounts, session->Balance)) return AttemptResult::Refused;

    if (Cancelled()) {
        LogCancel();
        return AttemptResult::Cancelled;
    }
    if (ChildBoolean(account, "VirtualBalanceMode"))
        AddTradeLog(tag + "仮想資産 = " +
                    FormatMoney(FormatDecimal(ChildDecimal(account, "VirtualBalance") + session->Balance),
                                "JPY", false));
    if (AdjustAccount(*session, accounts, accountPath, account, signalSummary))
        return AttemptResult::Done;
    // When adjustment fails, a read failure or a gate refusal is final; anything else is retried.
    if (!session->ReadFailure.empty()) {
        RefuseAccount(name, session->ReadFailure);
        return AttemptResult::Refused;
    }
    if (gate && !gate->Refusal().empty()) {
        AnnounceRefusedOrder(name, *gate);
        return AttemptResult::Refused;
    }
    // The retry lines are left out on the last attempt.
    if (k < kAttempts) {
        AddTradeLog(tag + "ポジション調整は完了していませんが不具合のためトレードを停止しました。");
        AddTradeLog(tag + "一旦ログアウトしたのちリトライします(" + Num(k) + "回目)");
    }
    return AttemptResult::Retry;
}

void TTradeAPI::RefuseAccount(const std::string& name, const std::string& disagreement) {
    const std::string line = "[" + name + "] [重要] Error! " + name + "の建玉を正しく読み取れないため、この口座の取引を中止しました(" +
                             disagreement + ")。証券会社の画面が変わった可能性があります";
    AddTradeLog(line);
    if (Notice) Notice("[" + name + "] 建玉を読み取れないため取引を中止しました", line);
}

// The last balance comes from TradedBalance, else Yesterday's Balance, else 0. The reference day
// comes from TradedBalanceDate, else the summary's LatestUpdate. Only an accepted balance is
// recorded, so after a refusal later runs keep comparing against the old balance until deposits or
// withdrawals explain the change.
bool TTradeAPI::BalanceBelievable(pugi::xml_node account, pugi::xml_document& accounts, double balance) {
    // The balance and the day a trade run last went on with; an account
    // from before keeps its recorded balance and the last run's day.
    pugi::xml_node traded = ChildNode(account, "TradedBalance");
    pugi::xml_node tradedOn = ChildNode(account, "TradedBalanceDate");
    MarkHidden(traded);
    MarkHidden(tradedOn);
    double last = 0;
    if (!TryParseDecimal(NodeText(traded), last))
        TryParseDecimal(ChildValue(ChildNode(account, "Yesterday"), "Balance"), last);
    const std::string since =
        NodeText(tradedOn).empty() ? ChildValue(AccountSummaryElement(accounts), "LatestUpdate") : NodeText(tradedOn);
    if (BalanceJumped(last, balance) && !InOutExplains(LoadInOutLines().Entries, since)) {
        RefuseBalance(AccountName(account), last, balance);
        return false;
    }
    SetNodeText(traded, FormatDecimal(balance));
    SetNodeText(tradedOn, FormatShortDate(Now()));
    return true;
}

void TTradeAPI::RefuseBalance(const std::string& name, double last, double now) {
    const std::string line = "[" + name + "] [重要] Error! " + name + "の残高が前回の " +
                             FormatMoney(FormatDecimal(last), "JPY", false) + " から " +
                             FormatMoney(FormatDecimal(now), "JPY", false) +
                             " に大きく変わりました。入出金の記録がないため、この口座の取引を見送ります。"
                             "入金や出金があった場合は「入出金」タブに記入すると、次回から取引を続けます";
    AddTradeLog(line);
    if (Notice) Notice("[" + name + "] 残高が大きく変わったため取引を見送りました", line);
}

void TTradeAPI::AnnounceRefusedOrder(const std::string& name, const TOrderGate& gate) {
    const std::string line = "[" + name + "] [重要] Error! " + name + "の取引を中止しました: " + gate.Refusal();
    AddTradeLog(line);
    if (Notice) Notice("[" + name + "] " + gate.RefusalSubject(), line);
}

TCeiling TTradeAPI::CeilingOf(pugi::xml_node account, pugi::xml_node portfolio, double balance,
                              std::size_t pairs) const {
    double userLimit = 0;
    // A blank or non-numeric MaxLeverage leaves the user limit at 0.
    TryParseDecimal(Trim(ChildValue(account, "MaxLeverage")), userLimit);
    return ExposureCeiling(LeverageSum(account, portfolio, RealMode), userLimit, SizingBaseOf(account, balance),
                           IsYenAccount(account), ChildInt32(account, "AccountBaseUnitSize"),
                           ChildInt32(account, "MinLotSize"), static_cast<int>(pairs));
}

void TTradeAPI::RotatePassword(pugi::xml_node account, const pugi::xml_document& accounts,
                               const std::string& accountPath, const std::string& name) {
    pugi::xml_node now = ChildNode(account, "NowPassword");
    // Flips the role: a value containing "Sub" becomes "Password", and anything else becomes
    // "SubPassword".
    SetNodeText(now, ContainsNoCase(NodeText(now), "Sub") ? "Password" : "SubPassword");
    // The broker already runs on the new password: losing this change would
    // lock the account out at the next run, so a failed save is an error.
    if (::SaveAccountDocument(accounts, accountPath))
        AddTradeLog("[" + name + "] Passwordの変更を正常に保存しました");
    else
        AddTradeLog("[" + name + "] Error! Passwordの変更を保存できませんでした");
}
