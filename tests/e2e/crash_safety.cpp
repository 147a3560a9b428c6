// A crash or power cut at any moment loses nothing: the unattended program
// (`pellago --headless --once auto`) is killed with SIGKILL at random moments
// of its trade runs against pellago-sim, 30 times, in turn in three program
// folders whose account is at LionFX, OCBC and Cosmo. Before a run that
// follows a finished one the service has a new signal and the broker's book
// has moved, so that every run has orders to place and a report to mail; a
// run that follows a cut one goes on from what the cut left. After each kill
// the account document parses, the settings keep LatestTrade "0" when a run
// was cut, and every mail the queue held is still queued (and readable) or
// was delivered. A last, uncut run in each folder brings its account to its
// targets and empties its queue, and every execution the program caused has
// its line in the order journal: a kill between the line and the order
// loses no line and, the next run reading what the journal explains, sends
// nothing twice.
// PELLAGO_KILL_SEED=N replays one sequence of moments.

#include "base/AkUnit.h"
#include "e2e/HeadlessKit.h"
#include "reporting/MailQueue.h"
#include "trading/OrderJournal.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using headless::ProgramHome;
using headless::RunResult;

namespace {

constexpr int kKills = 30;
// Runs that end before their moment do not count; this bounds the tries.
constexpr int kMostRuns = 50;

struct Family {
    std::string broker; // the account screen's label
    std::string family; // pellago-sim's site family
    std::string user;
};

const std::vector<Family> kFamilies = {
    {"LionFX", "lionfx", "crash-lionfx"}, {"外為オンライン", "ocbc", "crash-ocbc"}, {"コスモ", "cosmo", "crash-cosmo"}};

// One family's program folder, how long its last uncut run took, whether
// its last run was cut, and the lots the program traded per pair and side
// ("USDJPY buy"), as the simulator counted them.
struct Subject {
    Family family;
    std::unique_ptr<ProgramHome> home;
    int runMs = 0;
    bool cut = false;
    std::map<std::string, int> traded;
};

std::set<std::string> QueuedMails(const ProgramHome& home)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(home.file("MailTemp"), error))
        if (entry.path().extension() == ".log")
            names.insert(entry.path().filename().string());
    return names;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

int MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

unsigned Seed()
{
    const char* fixed = std::getenv("PELLAGO_KILL_SEED");
    return fixed && *fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
}

class CrashSafety : public headless::SimAndMailTest {
protected:
    void SetUp() override
    {
        SimAndMailTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const Family& family : kFamilies) {
            Subject subject{family, std::make_unique<ProgramHome>(sim)};
            subject.home->MailReportsTo(smtp->Port(), certificates.path());
            // The short page settle of the tests keeps 30 kills to minutes;
            // the moments still fall among page loads, orders and file writes.
            subject.home->ShortenPageWaits();
            ASSERT_TRUE(sim.CreateAccount(R"({"family":")" + family.family + R"(","id":")" + family.user +
                                          R"(","password":"pw","deposit":1000000})"));
            subject.home->AddAccount(family.broker, family.user, "pw");
            subjects.push_back(std::move(subject));
        }
    }

    // After a cut run the folder goes on with its signal and the book the
    // cut left. Otherwise a new signal (the stored one forgotten) and
    // positions far from the targets, so the next run trades every pair.
    void PrepareRun(const Subject& subject)
    {
        if (subject.cut)
            return;
        const DateTime day = testsupport::ProgramNow(subject.home->offset());
        ASSERT_TRUE(sim.Post("/_control/service/demo_signal",
                             ReplaceAll(headless::DemoSignal(day), ".xml</FileName>", "-" + std::to_string(++signalsPosted) +
                                                                                       ".xml</FileName>"))
                        .ok());
        std::error_code ignored;
        std::filesystem::remove_all(subject.home->file("AutoTrade/SignalLog"), ignored);
        std::uniform_int_distribution<int> lots(0, 6);
        const auto position = [&](const char* pair) {
            const int held = lots(random) - 3;
            return std::string(R"({"pair":")") + pair + R"(","side":")" + (held < 0 ? "sell" : "buy") +
                   R"(","lots":)" + std::to_string(std::max(1, std::abs(held))) + "}";
        };
        ASSERT_TRUE(sim.SetPositions(subject.family.family, subject.family.user,
                                     "[" + position("USDJPY") + "," + position("EURJPY") + "," + position("GBPJPY") +
                                         "]"));
    }

    // An uncut run; it shows how long a run of this folder lasts.
    RunResult TimedRun(Subject& subject)
    {
        const auto start = std::chrono::steady_clock::now();
        RunResult result = subject.home->RunOnce();
        subject.runMs = MillisecondsSince(start);
        return result;
    }

    // What must hold after the program died at any moment of `output`.
    void CheckAfterKill(const ProgramHome& home, const std::string& output,
                        const std::set<std::string>& queuedBefore, std::size_t deliveredBefore)
    {
        pugi::xml_document accounts;
        EXPECT_TRUE(accounts.load_file(home.file("Setting/Account.xml").c_str())) << "Setting/Account.xml";
        EXPECT_TRUE(accounts.document_element().child("Accounts").child("Account"));

        const bool cut = Contains(output, "■ 自動売買を実行します") && !Contains(output, "■ 自動売買は正常に終了しました");
        if (cut)
            EXPECT_EQ(home.AutoTradeValue("LatestTrade"), "0") << output;

        const std::set<std::string> queued = QueuedMails(home);
        std::size_t gone = 0;
        for (const std::string& name : queuedBefore)
            gone += queued.count(name) == 0;
        EXPECT_GE(smtp->Messages().size() - deliveredBefore, gone) << "a queued mail vanished undelivered";
        for (const std::string& name : queued) {
            std::string subject;
            std::string body;
            EXPECT_TRUE(LoadMailFile(home.file("MailTemp/" + name), subject, body)) << name;
            EXPECT_FALSE(subject.empty()) << name;
        }
    }

    // Runs `run` and adds what the program traded to the subject's count.
    template <class Run>
    auto Counted(Subject& subject, Run run)
    {
        const std::map<std::string, int> before = sim.TradedLots(subject.family.family, subject.family.user);
        auto result = run();
        for (const auto& [trade, lots] : sim.TradedLots(subject.family.family, subject.family.user))
            subject.traded[trade] += lots - (before.count(trade) ? before.at(trade) : 0);
        return result;
    }

    // Every execution of the program has its journal line (a line whose
    // order never reached the broker may stand beside them).
    static void ExpectJournalled(const Subject& subject)
    {
        std::map<std::string, int> journalled;
        for (const TJournalEntry& entry : TOrderJournal(subject.home->file("AutoTrade/Executions.csv")).Orders()) {
            const bool buy = entry.Order.Kind == TOrderKind::NewBuy || entry.Order.Kind == TOrderKind::CloseSell;
            journalled[entry.Order.Pair + (buy ? " buy" : " sell")] += entry.Order.Lots;
        }
        for (const auto& [trade, lots] : subject.traded)
            EXPECT_GE(journalled[trade], lots) << subject.family.broker << " " << trade;
    }

    std::vector<Subject> subjects;
    int signalsPosted = 0;
    const unsigned seed = Seed();
    std::mt19937 random{seed};
};

TEST_F(CrashSafety, ThirtyKillsAtRandomMomentsLoseNothingAndTheNextRunConverges)
{
    std::printf("[ MEASURE  ] kill seed %u (PELLAGO_KILL_SEED replays it)\n", seed);
    for (Subject& subject : subjects) {
        PrepareRun(subject);
        const RunResult first = Counted(subject, [&] { return TimedRun(subject); });
        ASSERT_EQ(first.exitCode, 0) << subject.family.broker << "\n" << first.output;
        std::printf("[ MEASURE  ] %s uncut run: %d ms\n", subject.family.family.c_str(), subject.runMs);
    }

    int kills = 0;
    int cutRuns = 0;
    for (int run = 0; run < kMostRuns && kills < kKills && !HasFailure(); ++run) {
        Subject& subject = subjects[static_cast<std::size_t>(kills) % subjects.size()];
        const ProgramHome& home = *subject.home;
        PrepareRun(subject);
        const std::set<std::string> queuedBefore = QueuedMails(home);
        const std::size_t deliveredBefore = smtp->Messages().size();
        // A moment inside the folder's last uncut run; a run that ends
        // before it becomes the new measure.
        const int killAt = std::uniform_int_distribution<int>(200, std::max(subject.runMs, 201))(random);
        const auto start = std::chrono::steady_clock::now();
        bool ended = false;
        const RunResult killed = Counted(subject, [&] {
            const auto program = home.Start();
            ended = program->waitForFinished(killAt);
            if (!ended)
                program->kill();
            const RunResult result = headless::Finish(*program, ended ? 0 : 30000);
            home.EndLeftovers();
            return result;
        });
        subject.cut = !ended && Contains(killed.output, "■ 自動売買を実行します");
        if (ended) {
            ASSERT_EQ(killed.exitCode, 0) << subject.family.broker << "\n" << killed.output;
            subject.runMs = MillisecondsSince(start);
            continue;
        }
        ++kills;
        cutRuns += subject.cut;
        SCOPED_TRACE(subject.family.broker + ": kill " + std::to_string(kills) + " at " + std::to_string(killAt) +
                     " ms");
        CheckAfterKill(home, killed.output, queuedBefore, deliveredBefore);
    }
    std::printf("[ MEASURE  ] kills survived: %d (%d inside a trade run)\n", kills, cutRuns);
    RecordProperty("kills", kills);
    ASSERT_EQ(kills, kKills);

    for (Subject& subject : subjects) {
        const std::size_t deliveredBefore = smtp->Messages().size();
        const RunResult last = Counted(subject, [&] { return TimedRun(subject); });
        ASSERT_EQ(last.exitCode, 0) << subject.family.broker << "\n" << last.output;
        ExpectJournalled(subject);
        EXPECT_EQ(subject.home->AutoTradeValue("LatestTrade"), "1");
        EXPECT_EQ(sim.NetLots(subject.family.family, subject.family.user), headless::DemoTargets())
            << subject.family.broker << "\n" << last.output << "\nexecutions: "
            << sim.Get("/_control/accounts/" + subject.family.family + "/" + subject.family.user + "/executions").body;
        EXPECT_EQ(subject.home->RecordedNetLots(), headless::DemoTargets()) << subject.family.broker;
        EXPECT_TRUE(QueuedMails(*subject.home).empty()) << subject.family.broker;
        EXPECT_GT(smtp->Messages().size(), deliveredBefore) << subject.family.broker;
    }
}

} // namespace
