// The loop over the accounts: broker selection, four attempts, password
// rotation, the account figures, cancellation and the error count.

#include "trading/TradeAPI.h"
#include "documents/AccountDocument.h"
#include "documents/DocumentNodes.h"
#include "documents/DocumentValues.h"
#include "unit/UnitFixtures.h"
#include "unit/engine/EngineFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace enginetest;

namespace {

// One USDJPY system with position count 1 of 2 slots; with the default leverage of 4, the traded
// accounts below end at 2 lots.
const std::vector<SignalSystem> kSignal = {{"USDJPY", "SysA", 1, 2}};

// Wires one run: an account document built from specs and a signal document, with in-memory
// brokers and a captured log, all feeding one TTradeAPI.
struct TradeRun {
    testsupport::ScratchDir dir;
    // The rotation test treats this file's existence as proof that the document was saved.
    std::string path = dir.file("Account.xml");
    InMemoryBrokers brokers;
    LogCapture log;
    bool cancel = false;
    // Members initialize in declaration order, so dir, log and cancel must stay above api, which
    // is built from the flag and the log's sink. The cancel test sets the flag after construction
    // and still expects the run to stop.
    TTradeAPI api{cancel, true, log.Sink(), nullptr};
    pugi::xml_document accounts;
    pugi::xml_document signal;

    explicit TradeRun(std::vector<AccountSpec> specs, const std::vector<SignalSystem>& systems = kSignal) {
        int n = 0;
        for (AccountSpec& spec : specs) {
            // Each account gets a distinct unique id counted from 1, e.g. 40001 and 40002 for two
            // specs.
            spec.unique = "4000" + std::to_string(++n);
            // Specs without leverages get 4 for USDJPY/SysA, so every account can trade the
            // default signal.
            if (spec.leverages.empty()) spec.leverages = {{"USDJPY/SysA", "4"}};
        }
        Parse(AccountDocumentXml(specs, systems), accounts);
        Parse(SignalXml(systems), signal);
    }
    bool Update(TUpdateMode mode = TUpdateMode::Trade) {
        TSessionEnvironment environment;
        environment.Adapters = &brokers.Factory();
        return api.UpdateAccount(&signal, accounts, path, mode, environment);
    }
    int Count(const std::string& part) const { return log.CountContaining(part); }
};

AccountSpec Named(const std::string& name) {
    AccountSpec spec;
    spec.name = name;
    return spec;
}

class UnselectedBroker : public ::testing::TestWithParam<TUpdateMode> {};

// The name identifies no broker and no book is added, so each of the four attempts is only logged
// and nothing is retried. The final give-up line appears in trade mode alone.
TEST_P(UnselectedBroker, MakesFourEmptyAttemptsAndFails) {
    TradeRun r({Named("SBI証券")});
    EXPECT_FALSE(r.Update(GetParam()));
    for (int k = 1; k <= 4; ++k)
        EXPECT_TRUE(r.log.Has("[SBI証券] SBI証券を立ち上げます(" + std::to_string(k) + "回目)"));
    EXPECT_EQ(r.Count("を立ち上げます"), 4);
    EXPECT_EQ(r.Count("[SBI証券] 口座名「SBI証券」から証券会社を判別できません。"), 1);
    EXPECT_EQ(r.Count("リトライします"), 0);
    EXPECT_EQ(r.Count("[SBI証券] [重要] Error! SBI証券の処理は3回リトライしましたがポジションの調整が完了できませんでした。"),
              GetParam() == TUpdateMode::Trade ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Engine, UnselectedBroker,
                         ::testing::Values(TUpdateMode::Trade, TUpdateMode::LogOnTest));

// One failed log-on lets the second attempt succeed; the whole log is framed by 46-dash lines.
TEST(UpdateAccount, FailedLogOnIsRetriedWithTheNextAttemptNumber) {
    TradeRun r({Named("LionFX口座")});
    r.brokers.Add("LionFX口座")->FailLogOns = 1;
    EXPECT_TRUE(r.Update());
    EXPECT_TRUE(r.log.Has("[LionFX口座] ログイン及び口座情報取得に失敗しました。(1回目)"));
    EXPECT_TRUE(r.log.Has("[LionFX口座] 一旦ログアウトしたのちリトライします(1回目)"));
    EXPECT_TRUE(r.log.Has("[LionFX口座] LionFX口座を立ち上げます(2回目)"));
    EXPECT_EQ(r.Count("を立ち上げます"), 2);
    EXPECT_TRUE(r.log.Has("[重要] トレードログ内に、エラーはありません"));
    EXPECT_EQ(r.log.lines.front(), std::string(46, '-'));
    EXPECT_EQ(r.log.lines.back(), std::string(46, '-'));
}

// The first account fails adjustment on every attempt. The test expects three stop lines, three
// retry lines, four log-offs and one give-up line, while the second account still reaches its 2
// lots.
TEST(UpdateAccount, AdjustmentFailingFourTimesGivesUpOnTheAccountOnly) {
    TradeRun r({Named("コスモ1"), Named("コスモ2")});
    r.brokers.Add("コスモ1")->FailEnumTickets = 1000;
    auto second = r.brokers.Add("コスモ2");
    EXPECT_FALSE(r.Update());
    EXPECT_EQ(r.Count("[コスモ1] ポジション調整は完了していませんが不具合のためトレードを停止しました。"), 3);
    EXPECT_TRUE(r.log.Has("[コスモ1] 一旦ログアウトしたのちリトライします(3回目)"));
    EXPECT_EQ(r.Count("リトライします(4回目)"), 0);
    EXPECT_EQ(r.Count("[コスモ1] [重要] Error! コスモ1の処理は3回リトライしましたが"), 1);
    EXPECT_EQ(r.brokers.Book("コスモ1")->LogOffs, 4);
    EXPECT_EQ(second->NetLots("USDJPY"), 2);  // the next account is still served
}

// One failed adjustment forces a second attempt, and Yesterday holds what the first attempt read:
// balance 2,000,000 and 2 positions.
TEST(UpdateAccount, RetriedAccountKeepsTheFiguresOfTheEarlierAttemptAsYesterday) {
    TradeRun r({Named("外為オンラインA")});
    auto book = r.brokers.Add("外為オンラインA");
    book->FailEnumTickets = 1;
    book->Balance = 2000000;
    EXPECT_TRUE(r.Update());
    pugi::xml_node account = AccountAt(r.accounts, 0);
    EXPECT_EQ(ChildValue(ChildNode(account, "Yesterday"), "Balance"), "2000000");
    EXPECT_EQ(ChildValue(ChildNode(account, "Yesterday"), "PositionCount"), "2");
    EXPECT_EQ(ChildValue(ChildNode(account, "Today"), "Balance"), "2000000");
}

// nowPassword names the field in force before the run, atBroker is the password the broker holds,
// and expectedNow is the field expected to be in force afterwards.
struct RotationCase {
    const char* title;
    std::string nowPassword;
    std::string atBroker;
    bool expired;
    std::string expectedNow;
};

class PasswordRotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(PasswordRotation, IsSavedAsSoonAsTheBrokerReportsIt) {
    const RotationCase& c = GetParam();
    AccountSpec spec = Named("FXブロードネット");
    spec.password = "pw1";
    spec.subPassword = "pw2";
    spec.nowPassword = c.nowPassword;
    TradeRun r({spec});
    auto book = r.brokers.Add("FXブロードネット");
    book->Password = c.atBroker;
    book->PasswordExpired = c.expired;
    // Log-on test mode: nothing else saves the document.
    EXPECT_TRUE(r.Update(TUpdateMode::LogOnTest));
    // A rotation is expected exactly when the field in force changes. Then the document must exist
    // on disk and be logged as saved; otherwise no file appears.
    const bool rotated = c.expectedNow != c.nowPassword;
    EXPECT_EQ(std::filesystem::exists(r.path), rotated);
    EXPECT_EQ(r.log.Has("[FXブロードネット] Passwordの変更を正常に保存しました"), rotated);
    if (rotated) {
        pugi::xml_document saved;
        ASSERT_TRUE(LoadAccountDocument(saved, r.path));
        EXPECT_EQ(ChildValue(AccountAt(saved, 0), "NowPassword"), c.expectedNow);
    }
}

// An expired first password moves to the sub. A sub the broker still holds stays, with no save. A
// broker back on the first password moves the field back.
INSTANTIATE_TEST_SUITE_P(
    Engine, PasswordRotation,
    ::testing::Values(RotationCase{"ExpiredFirstPasswordMovesToSub", "Password", "pw1", true, "SubPassword"},
                      RotationCase{"SubInForceStays", "SubPassword", "pw2", false, "SubPassword"},
                      RotationCase{"BrokerBackOnFirstPassword", "SubPassword", "pw1", false, "Password"}),
    [](const auto& info) { return std::string(info.param.title); });

// Both "False" and "0" disable an account. With every account skipped, the summary still gets its
// update time and a balance of 2,000,000.
TEST(UpdateAccount, DisabledAccountsAreSkippedAndTheTotalsStillWritten) {
    AccountSpec a = Named("LionFX1");
    a.enabled = "False";
    AccountSpec b = Named("コスモ");
    b.enabled = "0";
    TradeRun r({a, b});
    EXPECT_TRUE(r.Update());
    EXPECT_TRUE(r.log.Has("LionFX1はEnabledが有効になっておりません。次の口座へ移ります"));
    EXPECT_TRUE(r.log.Has("コスモはEnabledが有効になっておりません。次の口座へ移ります"));
    EXPECT_FALSE(ChildValue(AccountSummaryElement(r.accounts), "LatestUpdate").empty());
    EXPECT_EQ(ChildValue(ChildNode(AccountSummaryElement(r.accounts), "Today"), "Balance"), "2000000");
}

// An empty Enabled is not read as disabled: the document error escapes Update instead of skipping
// the account.
TEST(UpdateAccount, MissingEnabledBreaksTheRun) {
    AccountSpec a = Named("LionFX1");
    a.enabled = "";
    TradeRun r({a});
    EXPECT_THROW(r.Update(), DocumentValueError);
}

// The flag is set before the run starts, so no account is launched, Update returns false and the
// summary's update time stays empty.
TEST(UpdateAccount, CancelEndsTheRunBeforeTheTotals) {
    TradeRun r({Named("LionFX1")});
    r.brokers.Add("LionFX1");
    r.cancel = true;
    EXPECT_FALSE(r.Update());
    EXPECT_TRUE(r.log.Has("[Cancel] 処理を中断します..."));
    EXPECT_EQ(r.Count("を立ち上げます"), 0);
    EXPECT_TRUE(ChildValue(AccountSummaryElement(r.accounts), "LatestUpdate").empty());
}

// mode is the stored switch for virtual funds and difference the stored VirtualBalance text.
struct VirtualFundsCase {
    const char* title;
    std::string mode;
    std::string difference;
    bool trades;
};

class StoredVirtualFunds : public ::testing::TestWithParam<VirtualFundsCase> {};

// A difference that is no number must neither size orders nor stop the other accounts.
TEST_P(StoredVirtualFunds, ThatAreNoNumberKeepOnlyTheirAccountFromTrading) {
    // With the mode on, an empty, alphabetic or comma-grouped difference logs one error and skips
    // the first account before any launch. That account stays flat and the run fails, while the
    // second account still trades its 2 lots. With the mode off, the text is ignored.
    const VirtualFundsCase& c = GetParam();
    AccountSpec odd = Named("LionFX1");
    odd.virtualBalanceMode = c.mode;
    odd.virtualBalance = c.difference;
    TradeRun r({odd, Named("LionFX2")});
    auto oddBook = r.brokers.Add("LionFX1");
    auto other = r.brokers.Add("LionFX2");
    EXPECT_EQ(r.Update(), c.trades);
    EXPECT_EQ(r.Count("[LionFX1] Error! 仮想資金の差額(VirtualBalance) '" + c.difference +
                      "' が数値ではないため、この口座の取引を見送ります"),
              c.trades ? 0 : 1);
    EXPECT_EQ(r.Count("[LionFX1] LionFX1を立ち上げます"), c.trades ? 1 : 0);
    EXPECT_EQ(oddBook->NetLots("USDJPY"), c.trades ? 2 : 0);
    EXPECT_EQ(other->NetLots("USDJPY"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, StoredVirtualFunds,
    ::testing::Values(VirtualFundsCase{"Empty", "True", "", false},
                      VirtualFundsCase{"Letters", "True", "abc", false},
                      VirtualFundsCase{"Grouped", "True", "1,000", false},
                      VirtualFundsCase{"IgnoredWithTheModeOff", "False", "abc", true}),
    [](const auto& info) { return std::string(info.param.title); });

struct ErrorLineCase {
    const char* title;
    int start;          // USDJPY position before the run
    int positionCount;  // of 2 slots; leverage 6 gives 3 lots per slot
    bool runOk;
    std::string fragment;
};

class ErrorLines : public ::testing::TestWithParam<ErrorLineCase> {};

// Both orders end with an unknown outcome that did execute: the account
// matches at the final check, and only the wording of the line decides.
TEST_P(ErrorLines, DecideTheRunEvenWhenEveryAccountMatches) {
    // With leverage 6 each slot is 3 lots, so the first case moves the position from -5 to -3 and
    // the second from 0 to 3.
    const ErrorLineCase& c = GetParam();
    AccountSpec spec = Named("外為オンライン");
    spec.counterTradeIsClose = false;
    spec.leverages = {{"USDJPY/SysA", "6"}};
    TradeRun r({spec}, {{"USDJPY", "SysA", c.positionCount, 2}});
    auto book = r.brokers.Add("外為オンライン");
    book->CounterTradeCloses = false;
    if (c.start) book->Hold("USDJPY", c.start);
    book->UnknownOutcome = {{1, true}};
    EXPECT_EQ(r.Update(), c.runOk);
    // Only the counted wording differs between the cases: the misspelled line leaves the run
    // successful, while the correctly spelled one fails it.
    EXPECT_EQ(r.Count(c.fragment), 1);
    EXPECT_TRUE(r.log.Has("[外為オンライン] [重要] 外為オンラインのLot数は、シグナル指示とサーバー上とが【完全に一致】しています"));
    EXPECT_EQ(r.log.Has("[重要] トレードログ内にて、エラーが1件以上あります"), !c.runOk);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, ErrorLines,
    ::testing::Values(ErrorLineCase{"MisspelledCloseLineIsNotCounted", -5, -1, true, "[FixPosition] Erorr! "},
                      ErrorLineCase{"OpenLineIsCounted", 0, 1, false, "[FixPosition] Error! "}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(CountErrorLines, CountsPhysicalLinesHoldingErrorInAnyCase) {
    struct Case {
        std::vector<std::string> log;
        int count;
    };
    // A line counts when it holds "error" in any case, even inside a longer word. An entry is
    // split at \r\n, \n and \r, so the four-line entry gives two hits. A misspelling, an empty
    // line or a line without the English word counts nothing.
    const Case cases[] = {
        {{"[FixPosition] Error! x"}, 1},
        {{"[FixPosition] Erorr! x"}, 0},
        {{"ERROR", "an error", "terrors"}, 3},
        {{"one\r\nerror two\nError three\rfour"}, 2},
        {{"エラー", ""}, 0},
    };
    // Streams the case's first line so a failure names it.
    for (const Case& c : cases) EXPECT_EQ(CountErrorLines(c.log), c.count) << c.log.front();
}

} // namespace
