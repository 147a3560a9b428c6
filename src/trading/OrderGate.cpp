/*
 * Puts every order of one account's attempt through a journal and two checks. Begin takes a
 * snapshot: this signal's, account's and unique number's earlier journal lines, the server read
 * summed per upper-cased pair, the targets and the ceiling. It also writes a first-read line for
 * each target pair that has none yet. BeforeOrder checks an opening order against the plan
 * (JudgeOpening) and the ceiling, then writes its sending line. AfterOrder writes the outcome and
 * adds the order to since_, which later checks count. A refusal sticks: once refusal_ is set,
 * every later order is refused. Without Begin, only the journalling is done.
 */
#include "trading/OrderGate.h"

#include "base/AkUnit.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

namespace {

// Upper-case keys, so "usdjpy" and "USDJPY" share one entry in every map.
std::string Key(const std::string& pair) { return ToUpperAscii(pair); }

// Rounds to one decimal, half away from zero: 2.46 becomes 24.6, then 25, then "2.5 Lot".
std::string Lots(double lots) { return FormatDecimal(static_cast<double>(RoundHalfAway(lots * 10)) / 10) + " Lot"; }

// The lines of one signal and account.
bool SameRun(const TJournalEntry& entry, const TJournalEntry& origin)
{
    // Attempt is not compared, so lines from earlier attempts under the same signal count as this
    // run's.
    return entry.Signal == origin.Signal && entry.Account == origin.Account &&
           entry.UniqueNumber == origin.UniqueNumber;
}

} // namespace

TOrderGate::TOrderGate(TOrderJournal& journal, TJournalEntry origin, Log log)
    : journal_(journal), origin_(std::move(origin)), log_(std::move(log))
{
}

bool TOrderGate::Begin(const TUnitSizeArray& read, const TUnitSizeArray& targets, const TCeiling& ceiling)
{
    begun_ = true;
    ceiling_ = ceiling;
    // Every Begin starts again from the journal; orders recorded after an earlier Begin return
    // through before_.
    since_.clear();
    before_.clear();
    for (const TJournalEntry& entry : journal_.Entries())
        if (SameRun(entry, origin_))
            before_.push_back(entry);
    read_.clear();
    for (const TUnitSize& held : read)
        read_[Key(held.Pair)] += held.Lots;
    targets_.clear();
    for (const TUnitSize& target : targets) {
        targets_[Key(target.Pair)] = target.Lots;
        // The first read is kept once per pair and signal: a later attempt finds the earlier line
        // and does not replace the original figure.
        const bool noted = std::any_of(before_.begin(), before_.end(), [&](const TJournalEntry& entry) {
            return entry.FirstRead && Key(entry.Order.Pair) == Key(target.Pair);
        });
        if (noted)
            continue;
        TJournalEntry first = origin_;
        first.Order.Pair = Key(target.Pair);
        first.Order.Lots = static_cast<int>(Held(target.Pair));
        // On a failed write, Begin stops; later pairs get no first-read line, and the caller sends
        // no order.
        if (!journal_.RecordFirstRead(first))
            return false;
        before_.push_back(first);
    }
    return true;
}

bool TOrderGate::BeforeOrder(const TOrderRequest& request)
{
    if (!refusal_.empty())
        return false;
    // Only opening orders face the plan and the ceiling; closing orders still need their journal
    // line.
    if (IsOpening(request.Kind) && (!AllowedByPlan(request) || !WithinCeiling(request)))
        return false;
    pending_ = origin_;
    pending_.Order = request;
    // RecordSending gives pending_ its number, and AfterOrder reuses that number for the outcome
    // line.
    if (!journal_.RecordSending(pending_)) {
        log_("Error! 注文記録(Executions.csv)に書き込めないため、" + request.Pair + " の注文を送りません");
        return false;
    }
    return true;
}

void TOrderGate::AfterOrder(const TOrderRequest&, TOrderOutcome outcome)
{
    // A lost outcome line leaves the order as sent without an answer, which
    // is what a reader must assume anyway.
    journal_.RecordOutcome(pending_, outcome);
    pending_.Outcome = outcome;
    since_.push_back(pending_);
}

bool TOrderGate::AllowedByPlan(const TOrderRequest& request)
{
    // An adjustment that never read (a session used on its own) has no plan to keep.
    if (!begun_)
        return true;
    const std::string pair = Key(request.Pair);
    std::vector<TJournalEntry> since;
    // Only this pair's orders since Begin are passed to JudgeOpening.
    for (const TJournalEntry& entry : since_)
        if (Key(entry.Order.Pair) == pair)
            since.push_back(entry);
    const auto target = targets_.find(pair);
    const TOpening verdict =
        JudgeOpening(MemoryOf(pair), read_[pair], since, target == targets_.end() ? 0 : target->second, request);
    if (verdict == TOpening::Allowed)
        return true;
    return Refuse("建玉を確認できないため新規注文を止めました",
                  pair + " の建玉を確認できないため、これ以上の新規注文を行いません(このシグナルで必要な新規注文は"
                         "すでに送っています。次のシグナルまでこの通貨ペアの新規注文は行いません)");
}

bool TOrderGate::WithinCeiling(const TOrderRequest& request)
{
    if (!begun_)
        return true;
    // Every pair at its larger exposure: as read now, or as the journal
    // says where it cannot explain the read.
    std::map<std::string, long long> now = read_;
    // `now`: the read plus the net effect of every order sent since Begin.
    for (const TJournalEntry& entry : since_)
        now[Key(entry.Order.Pair)] += NetEffect(entry.Order);
    // The journal speaks only for the pairs whose first read it holds.
    std::map<std::string, long long> journalled;
    // The journal's figure is built for target pairs only, from their first read and earlier
    // orders, then moved on by the orders sent since.
    for (const auto& [pair, target] : targets_)
        journalled[pair] = JournalNet(MemoryOf(pair), Held(pair));
    for (const TJournalEntry& entry : since_)
        if (journalled.count(Key(entry.Order.Pair)))
            journalled[Key(entry.Order.Pair)] += NetEffect(entry.Order);
    const std::string pair = Key(request.Pair);
    const long long effect = NetEffect(request);
    std::set<std::string> pairs = {pair};
    for (const auto* book : {&now, &journalled})
        for (const auto& [held, lots] : *book)
            pairs.insert(held);
    double total = 0;
    for (const std::string& held : pairs) {
        const long long shift = held == pair ? effect : 0;
        // Example: ceiling 10, read USDJPY 4 and EURUSD -3, journal USDJPY 6, request a buy of 2
        // USDJPY. USDJPY gives max(6, 8) = 8 and EURUSD gives 3, for a total of 11, so the order
        // is refused. operator[] counts a pair missing from one map as 0.
        total += static_cast<double>(std::max(std::llabs(now[held] + shift), std::llabs(journalled[held] + shift)));
    }
    if (total <= ceiling_.Lots)
        return true;
    return Refuse("建玉の上限を超えるため注文を止めました",
                  pair + " " + (effect > 0 ? "買" : "売") + " " + std::to_string(request.Lots) + " Lot の後の建玉合計 " +
                      Lots(total) + " が上限 " + Lots(ceiling_.Lots) + " (資産のレバレッジ " +
                      FormatDecimal(ceiling_.Leverage) + " 倍まで)を " + Lots(total - ceiling_.Lots) +
                      " 超えるため、この注文を送りません");
}

bool TOrderGate::Refuse(const std::string& subject, const std::string& why)
{
    // BeforeOrder returns early once refusal_ is set, so the first refusal is the one kept.
    refusal_ = why;
    refusalSubject_ = subject;
    log_("[重要] Error! " + why);
    return false;
}

TPairMemory TOrderGate::MemoryOf(const std::string& pair) const
{
    TPairMemory memory;
    bool firstSeen = false;
    // Orders are gathered from every matching line, including those before the first read; only
    // the first first-read line gives FirstRead.
    for (const TJournalEntry& entry : before_) {
        if (Key(entry.Order.Pair) != pair)
            continue;
        if (!entry.FirstRead)
            memory.Orders.push_back(entry);
        else if (!firstSeen)
            memory.FirstRead = entry.Order.Lots;
        firstSeen = firstSeen || entry.FirstRead;
    }
    return memory;
}

long long TOrderGate::Held(const std::string& pair) const
{
    const auto found = read_.find(Key(pair));
    return found == read_.end() ? 0 : found->second;
}
