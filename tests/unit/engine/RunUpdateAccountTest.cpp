// Whole trade runs over the account document on disk: several accounts at
// both broker behaviours from arbitrary positions, a second run, a bad
// signal file, and cancellation.

#include "base/AkUnit.h"
#include "reporting/BalanceHistory.h"
#include "trading/OrderJournal.h"
#include "trading/RunUpdateAccount.h"
#include "documents/AccountDocument.h"
#include "documents/DocumentNodes.h"
#include "unit/UnitFixtures.h"
#include "unit/engine/EngineFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace enginetest;

namespace {

// Stores each trade log handed over as one mail, so tests can check how many mails were composed
// and their last line.
struct RecordingMail : ReportMailSink {
    std::vector<std::vector<std::string>> mails;
    void ComposeReportMail(const std::vector<std::string>& tradeLog) override { mails.push_back(tradeLog); }
};

// Balance 1000000 yen and 10000 units a lot: the target of a pair is the
// sum of strength x leverage, in lots.
const std::vector<SignalSystem> kSignal = {
    {"USDJPY", "SysA", 1, 2}, {"USDJPY", "SysB", -2, 3}, {"EURUSD", "SysC", 2, 2}};

// The net lots one account is expected to hold after the run.
struct Expected {
    std::string name;
    int usdJpy;
    int eurUsd;
};

class TradeRunOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // From here on ProgramPath resolves under the scratch folder, so each test gets its own
        // account and signal files.
        SetProgramFolder(dir.path());
        EnsureDir(ProgramPath("Setting/"));
        accountPath = ProgramPath("Setting/Account.xml");
        signalPath = ProgramPath("0105.xml");
        testsupport::WriteFileBytes(signalPath, SignalXml(kSignal));
        setup.CancelFlag = &cancel;
        setup.ActivityLog = log.Sink();
        setup.Sessions.Adapters = &brokers.Factory();
        setup.ReportMail = &mail;
        // Records each show or hide request, in order.
        setup.ShowCancelButton = [this](bool shown) { buttonStates.push_back(shown); };
    }

    void WriteAccounts(const std::vector<AccountSpec>& specs) {
        // The same kSignal builds the portfolio, so its groups and items match the signal file
        // written in SetUp.
        testsupport::WriteFileBytes(accountPath, AccountDocumentXml(specs, kSignal));
    }
    bool RunOnce() { return RunUpdateAccount(signalPath, accountPath, setup); }
    // Reloads from disk, so the checks see what the run saved.
    pugi::xml_node SavedAccount(pugi::xml_document& doc, int index) {
        EXPECT_TRUE(LoadAccountDocument(doc, accountPath));
        return AccountAt(doc, index);
    }

    testsupport::ScratchDir dir;
    std::string accountPath;
    std::string signalPath;
    InMemoryBrokers brokers;
    LogCapture log;
    RecordingMail mail;
    bool cancel = true;  // a left-over request is cleared by the run
    std::vector<bool> buttonStates;
    TRunUpdateAccountSetup setup;
};

AccountSpec Spec(const std::string& name, const std::string& unique, bool counterTrade,
                 std::map<std::string, std::string> leverages, const std::string& maxLot = "10") {
    AccountSpec spec;
    spec.name = name;
    spec.unique = unique;
    spec.counterTradeIsClose = counterTrade;
    spec.leverages = std::move(leverages);
    spec.maxLot = maxLot;
    return spec;
}

// The disabled account holds 7 USDJPY and has a leverage, yet it must get neither a logon nor an
// order.
TEST_F(TradeRunOnDisk, EveryAccountEndsAtItsTargetsAndASecondRunPlacesNoOrder) {
    AccountSpec disabled = Spec("FXブロードネット", "40004", true, {{"USDJPY/SysA", "9"}});
    disabled.enabled = "False";
    WriteAccounts({Spec("外為オンライン1", "40001", false,
                        {{"USDJPY/SysA", "4"}, {"USDJPY/SysB", "3"}, {"EURUSD/SysC", "5"}}, "2"),
                   Spec("LionFX", "40002", true, {{"USDJPY/SysA", "6"}, {"EURUSD/SysC", "2"}}, "2"),
                   Spec("コスモ", "40003", false, {{"USDJPY/SysA", "2"}, {"USDJPY/SysB", "6"}}),
                   disabled});
    auto sideBySide = brokers.Add("外為オンライン1");
    sideBySide->CounterTradeCloses = false;
    sideBySide->Hold("USDJPY", 3);
    sideBySide->Hold("USDJPY", -2);
    sideBySide->Hold("EURUSD", -4);
    sideBySide->Hold("GBPJPY", 1);
    auto counter = brokers.Add("LionFX");
    counter->Hold("USDJPY", -5);
    counter->Hold("EURJPY", 2);
    auto cosmo = brokers.Add("コスモ");
    cosmo->CounterTradeCloses = false;
    cosmo->Hold("EURUSD", 1);
    cosmo->Hold("EURUSD", -1);
    auto untouched = brokers.Add("FXブロードネット");
    untouched->Hold("USDJPY", 7);

    EXPECT_TRUE(RunOnce());
    // The strengths are 1/2 for SysA, -2/3 for SysB and 2/2 for SysC. First account: 0.5×4 +
    // (-2/3)×3 = 0 USDJPY, and 1×5 = 5 EURUSD. Second: 0.5×6 = 3 and 1×2 = 2. Third: 0.5×2 +
    // (-2/3)×6 = -3, and with no EURUSD leverage, 0.
    const std::vector<Expected> expected = {{"外為オンライン1", 0, 5}, {"LionFX", 3, 2}, {"コスモ", -3, 0}};
    pugi::xml_document saved;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        auto book = brokers.Book(e.name);
        EXPECT_EQ(book->NetLots("USDJPY"), e.usdJpy) << e.name;
        EXPECT_EQ(book->NetLots("EURUSD"), e.eurUsd) << e.name;
        // GBPJPY and EURJPY are not in the signal, so whatever was held in them must be closed.
        EXPECT_EQ(book->NetLots("GBPJPY") + book->NetLots("EURJPY"), 0) << e.name;
        pugi::xml_node summary =
            ChildPath(SavedAccount(saved, static_cast<int>(i)), {"Status", "HoldPosition", "Summary"});
        // A pair at zero leaves Units empty in the saved summary.
        EXPECT_EQ(ChildValue(summary.child("USDJPY"), "Units"), e.usdJpy ? std::to_string(e.usdJpy) : "") << e.name;
        EXPECT_EQ(ChildValue(summary.child("EURUSD"), "Units"), e.eurUsd ? std::to_string(e.eurUsd) : "") << e.name;
        EXPECT_FALSE(summary.child("GBPJPY").first_child()) << e.name;
    }
    EXPECT_EQ(untouched->Orders.size(), 0u);
    EXPECT_EQ(untouched->LogOns, 0);
    // The fixture writes MaxPosi 0, so the run must have rewritten the first item's value.
    EXPECT_EQ(AttributeValue(PortfolioGroups(PortfolioElement(saved))[0].first_child(), "MaxPosi"), "2");

    ASSERT_EQ(mail.mails.size(), 1u);
    EXPECT_EQ(mail.mails[0].back(), "[重要] 自動売買は正常に終了しました");
    EXPECT_TRUE(std::filesystem::exists(DailySnapshotPath(Now())));
    EXPECT_TRUE(std::filesystem::exists(BalanceCsvPath()));
    // The cancel button is shown once at the start and hidden once at the end.
    EXPECT_EQ(buttonStates, (std::vector<bool>{true, false}));

    std::vector<std::size_t> orders;
    for (const Expected& e : expected) orders.push_back(brokers.Book(e.name)->Orders.size());
    // The books are already at their targets, so the second run must add no order to any of them.
    EXPECT_TRUE(RunOnce());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(brokers.Book(expected[i].name)->Orders.size(), orders[i]) << expected[i].name;
}

// The journal holds every order before the broker sees it, and its outcome
// after: a lost answer stays "unknown", never "done".
TEST_F(TradeRunOnDisk, EveryOrderIsJournalledBeforeItIsSentAndItsOutcomeAfter) {
    WriteAccounts({Spec("LionFX", "40002", true, {{"USDJPY/SysA", "6"}, {"EURUSD/SysC", "2"}}, "2")});
    auto book = brokers.Add("LionFX");
    book->Hold("USDJPY", -1);
    book->Hold("EURJPY", 2);
    // The second order is carried out, but its outcome is reported as unknown.
    book->UnknownOutcome[2] = true; // executed, answer lost
    TOrderJournal journal(ExecutionsPath());
    // Runs when the broker receives order n: the journal must already hold n entries, the last one
    // still marked Sent.
    book->OnOrder = [&](int order) {
        const std::vector<TJournalEntry> orders = journal.Orders();
        ASSERT_EQ(orders.size(), static_cast<std::size_t>(order));
        EXPECT_EQ(orders.back().Outcome, TOrderOutcome::Sent);
    };

    EXPECT_TRUE(RunOnce());
    const std::string signal = std::filesystem::path(dir.path()).parent_path().filename().string() + "/0105.xml";
    std::vector<std::string> journalled;
    for (const TJournalEntry& e : journal.Orders()) {
        // Every entry carries the account's name, its unique number and the signal file.
        EXPECT_EQ(e.Account + " " + e.UniqueNumber + " " + e.Signal, "LionFX 40002 " + signal);
        journalled.push_back(OrderKindText(e.Order.Kind) + " " + e.Order.Pair + " " + std::to_string(e.Order.Lots) +
                             " " + OrderOutcomeText(e.Outcome));
    }
    // USDJPY from -1 to 3 in orders of 2, EURUSD to 2, the EURJPY buy closed.
    EXPECT_EQ(journalled, (std::vector<std::string>{"新規買 USDJPY 2 成功", "新規買 USDJPY 2 成否不明",
                                                    "新規買 EURUSD 2 成功", "決済(買建玉) EURJPY 2 成功"}));
    EXPECT_EQ(book->NetLots("USDJPY"), 3);
}

// A book whose reads show nothing is opened once, never again: not at the
// run's later attempts, nor at a retry run of the same signal.
TEST_F(TradeRunOnDisk, ABookThatReadsEmptyIsOpenedOnceForASignal) {
    WriteAccounts({Spec("LionFX", "40002", true, {{"USDJPY/SysA", "6"}, {"EURUSD/SysC", "2"}})});
    auto book = brokers.Add("LionFX");
    // The broker's position reads come back empty while its book still fills, so the run cannot
    // confirm what it opened.
    book->ReadsShowNothing = true;
    std::vector<std::string> notices;
    setup.Notice = [&](const std::string& subject, const std::string&) { notices.push_back(subject); };

    // Both runs fail, yet the book ends at its targets after just two orders, one per pair, so the
    // second run opens nothing again.
    EXPECT_FALSE(RunOnce());
    EXPECT_FALSE(RunOnce());
    EXPECT_EQ(book->NetLots("USDJPY"), 3);
    EXPECT_EQ(book->NetLots("EURUSD"), 2);
    EXPECT_EQ(book->Orders.size(), 2u);
    // The log line appears four times across the two runs, and one notice is sent per run.
    EXPECT_EQ(log.CountContaining("USDJPY の建玉を確認できないため、これ以上の新規注文を行いません"), 4);
    EXPECT_EQ(notices.size(), 2u);
}

// The exposure ceiling stops what a bad read or a wrong setting would open;
// correct targets on correct reads pass it. 1,000,000 yen at 10,000 units a
// lot is one lot per unit of leverage; the signal's two pairs add a lot each.
TEST_F(TradeRunOnDisk, OpeningsBeyondTheExposureCeilingAreRefused) {
    struct Row {
        const char* what;
        std::map<std::string, std::string> leverages;
        std::string unitSize;
        std::string maxLeverage;
        int heldOutOfScope; // EURJPY lots the book holds (closed only at the final check)
        bool refused;
        int usdJpy;
        int eurUsd;
    };
    const std::vector<Row> rows = {
        {"targets under the ceiling", {{"USDJPY/SysA", "6"}, {"EURUSD/SysC", "2"}}, "10000", "", 0, false, 3, 2},
        {"an inflated read", {{"USDJPY/SysA", "6"}, {"EURUSD/SysC", "2"}}, "10000", "", 20, true, 0, 0},
        {"a held book at its true unit size", {{"USDJPY/SysA", "30"}, {"EURUSD/SysC", "2"}}, "10000", "", 5, false, 15, 2},
        {"the same book at a unit size ten times too large", {{"USDJPY/SysA", "30"}, {"EURUSD/SysC", "2"}}, "100000", "", 5,
         true, 0, 0},
        {"the legal 25 times", {{"USDJPY/SysA", "60"}}, "10000", "", 0, true, 20, 0},
        {"a lower limit of the user's that holds", {{"USDJPY/SysA", "6"}, {"EURUSD/SysC", "2"}}, "10000", "4", 0, false, 3, 2},
        {"a lower limit of the user's", {{"USDJPY/SysA", "6"}, {"EURUSD/SysC", "2"}}, "10000", "2", 0, true, 3, 0},
    };
    std::vector<std::string> notices;
    setup.Notice = [&](const std::string& subject, const std::string&) { notices.push_back(subject); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts with no journal and with empty notices and log, so the counts below
        // belong to that row alone.
        std::filesystem::remove(ExecutionsPath());
        notices.clear();
        log.lines.clear();
        AccountSpec spec = Spec("LionFX", "40002", true, row.leverages);
        spec.unitSize = row.unitSize;
        spec.maxLeverage = row.maxLeverage;
        WriteAccounts({spec});
        auto book = brokers.Add("LionFX");
        // Positions are emptied so each row starts from a flat book, apart from any EURJPY it is
        // given.
        book->Positions.clear();
        if (row.heldOutOfScope) book->Hold("EURJPY", row.heldOutOfScope);

        // In the user-limit rows, a limit of 4 lets targets of 3 and 2 through. With 2, USDJPY
        // still reaches 3, and the EURUSD opening is the one refused.
        EXPECT_EQ(RunOnce(), !row.refused);
        // The 25-times row aims at 30 USDJPY lots (0.5 × 60) and stops at 20, so orders already
        // placed stay and only later ones are refused.
        EXPECT_EQ(book->NetLots("USDJPY"), row.usdJpy);
        EXPECT_EQ(book->NetLots("EURUSD"), row.eurUsd);
        EXPECT_EQ(log.CountContaining("上限"), row.refused ? 2 : 0) << "the refusal and the account's failure";
        EXPECT_EQ(notices, row.refused ? std::vector<std::string>{"[LionFX] 建玉の上限を超えるため注文を止めました"}
                                       : std::vector<std::string>{});
    }
}

TEST_F(TradeRunOnDisk, UnreadableSignalIsDeletedAndTheRunFails) {
    WriteAccounts({Spec("LionFX", "40002", true, {{"USDJPY/SysA", "6"}})});
    const std::string before = testsupport::ReadFileBytes(accountPath);
    brokers.Add("LionFX");
    // A summary with no closing tags cannot be parsed.
    testsupport::WriteFileBytes(signalPath, "<Signal><HoldPositionSummary>");
    EXPECT_FALSE(RunOnce());
    // The broken file is removed, no session logs on, and the account file stays byte for byte as
    // before.
    EXPECT_FALSE(std::filesystem::exists(signalPath));
    EXPECT_TRUE(log.Has("SignalFile=\"" + signalPath + "\" のデータが正しくありません"));
    EXPECT_TRUE(log.Has("一度破棄し、後ほど再実行します"));
    EXPECT_EQ(brokers.Book("LionFX")->LogOns, 0);
    EXPECT_EQ(testsupport::ReadFileBytes(accountPath), before);
    // The button is shown and hidden even when the run fails.
    EXPECT_EQ(buttonStates, (std::vector<bool>{true, false}));
}

TEST_F(TradeRunOnDisk, CancelledRunSavesTheRecordButSendsNoMail) {
    // A max lot of 1 makes USDJPY's three lots take three separate orders.
    WriteAccounts({Spec("LionFX", "40002", true, {{"USDJPY/SysA", "6"}, {"EURUSD/SysC", "2"}}, "1")});
    auto book = brokers.Add("LionFX");
    // Sets the cancel flag as soon as the first order is placed.
    book->OnOrder = [this](int) { cancel = true; };
    // Once cancelled, the run reports failure.
    EXPECT_FALSE(RunOnce());
    EXPECT_EQ(book->NetLots("USDJPY"), 3);  // the pair in progress is finished
    // The next pair is never started.
    EXPECT_EQ(book->NetLots("EURUSD"), 0);
    EXPECT_TRUE(mail.mails.empty());
    // The day's snapshot is still written even though no mail is sent.
    EXPECT_TRUE(std::filesystem::exists(DailySnapshotPath(Now())));
}

TEST_F(TradeRunOnDisk, SnapshotThatCannotBeSavedIsLoggedAndTheRunStillSucceeds) {
    WriteAccounts({Spec("LionFX", "40002", true, {{"USDJPY/SysA", "6"}})});
    brokers.Add("LionFX");
    // A file in the year folder's place: neither it nor the snapshot can be made.
    const std::string yearFolder = AccountLogFolder() + ZeroPad(Now().year, 4);
    EnsureDir(ProgramPath("AutoTrade/"));
    EnsureDir(AccountLogFolder());
    testsupport::WriteFileBytes(yearFolder, "");
    EXPECT_TRUE(RunOnce());
    // The warning names the snapshot's path inside the year folder and appears exactly once.
    EXPECT_EQ(log.CountContaining("[警告] 本日の口座スナップショット " + yearFolder + "/"), 1);
    EXPECT_EQ(log.CountContaining("を作成できません"), 1);
    pugi::xml_document saved;
    // The account is still saved with its 3 USDJPY, and the balance CSV and the mail still follow.
    EXPECT_EQ(ChildValue(ChildPath(SavedAccount(saved, 0), {"Status", "HoldPosition", "Summary", "USDJPY"}), "Units"),
              "3");
    EXPECT_TRUE(std::filesystem::exists(BalanceCsvPath()));
    EXPECT_EQ(mail.mails.size(), 1u);
}

TEST_F(TradeRunOnDisk, BrokenAccountValueEndsTheRunWithoutSaving) {
    AccountSpec broken = Spec("LionFX", "40002", true, {{"USDJPY/SysA", "6"}});
    // "maybe" is not a valid Enabled value, so reading the account fails.
    broken.enabled = "maybe";
    WriteAccounts({broken});
    const std::string before = testsupport::ReadFileBytes(accountPath);
    EXPECT_FALSE(RunOnce());
    // The file is left unchanged and no mail is composed.
    EXPECT_EQ(testsupport::ReadFileBytes(accountPath), before);
    EXPECT_TRUE(mail.mails.empty());
}

} // namespace
