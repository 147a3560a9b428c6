#include "trading/TradeGuard.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace {

// Unconfirmed orders of one pair worth weighing one by one; beyond this the
// journal cannot explain a read any more.
constexpr std::size_t kMostUnknownOrders = 12;

int DirectionOf(TOrderKind kind) { return kind == TOrderKind::NewBuy || kind == TOrderKind::CloseSell ? 1 : -1; }

// Lots a journal order opened in `direction` (1 buy, -1 sell).
long long OpenedIn(const TJournalEntry& entry, int direction)
{
    return IsOpening(entry.Order.Kind) && DirectionOf(entry.Order.Kind) == direction ? entry.Order.Lots : 0;
}

} // namespace

long long NetEffect(const TOrderRequest& order)
{
    return static_cast<long long>(DirectionOf(order.Kind)) * std::max(order.Lots, 0);
}

bool IsOpening(TOrderKind kind) { return kind == TOrderKind::NewBuy || kind == TOrderKind::NewSell; }

TCeiling ExposureCeiling(double leverageSum, double userLimit, double base, bool yenAccount, int unitSize,
                         int minLotSize, int pairs)
{
    TCeiling ceiling;
    ceiling.Leverage = std::min(std::fabs(leverageSum), kLegalLeverage);
    if (userLimit > 0)
        ceiling.Leverage = std::min(ceiling.Leverage, userLimit);
    const double unit = static_cast<double>(unitSize) * (yenAccount ? 100 : 1);
    ceiling.Lots = ceiling.Leverage * std::max(base, 0.0) / unit + static_cast<double>(pairs) * minLotSize;
    return ceiling;
}

namespace {

// What the journal tells of a pair at a read: the net lots it explains, and
// the lots it opened per direction. Unconfirmed orders count as executed
// unless the read, explained by the first read and the journal, shows which
// were; where it could tell several ways, the most opened counts.
struct TJournalView {
    long long Net = 0;
    long long OpenedBuy = 0;
    long long OpenedSell = 0;
    long long Opened(int direction) const { return direction > 0 ? OpenedBuy : OpenedSell; }
};

void Add(TJournalView& view, const TJournalEntry& entry)
{
    view.Net += NetEffect(entry.Order);
    view.OpenedBuy += OpenedIn(entry, 1);
    view.OpenedSell += OpenedIn(entry, -1);
}

TJournalView Explain(const TPairMemory& memory, long long read)
{
    TJournalView confirmed{memory.FirstRead, 0, 0};
    std::vector<const TJournalEntry*> unknown;
    for (const TJournalEntry& entry : memory.Orders) {
        if (entry.Outcome == TOrderOutcome::Confirmed)
            Add(confirmed, entry);
        else
            unknown.push_back(&entry);
    }
    TJournalView everything = confirmed;
    for (const TJournalEntry* entry : unknown)
        Add(everything, *entry);
    if (unknown.size() > kMostUnknownOrders)
        return everything;
    std::optional<TJournalView> explained;
    for (std::size_t mask = 0; mask < (std::size_t{1} << unknown.size()); ++mask) {
        TJournalView candidate = confirmed;
        for (std::size_t i = 0; i < unknown.size(); ++i)
            if (mask & (std::size_t{1} << i))
                Add(candidate, *unknown[i]);
        if (candidate.Net != read)
            continue;
        if (!explained) {
            explained = candidate;
            continue;
        }
        explained->OpenedBuy = std::max(explained->OpenedBuy, candidate.OpenedBuy);
        explained->OpenedSell = std::max(explained->OpenedSell, candidate.OpenedSell);
    }
    return explained ? *explained : everything;
}

} // namespace

long long JournalNet(const TPairMemory& memory, long long read) { return Explain(memory, read).Net; }

TOpening JudgeOpening(const TPairMemory& memory, long long read, const std::vector<TJournalEntry>& since,
                      long long target, const TOrderRequest& order)
{
    const int direction = DirectionOf(order.Kind);
    long long net = read;
    long long opened = Explain(memory, read).Opened(direction);
    for (const TJournalEntry& entry : since) {
        net += NetEffect(entry.Order);
        opened += OpenedIn(entry, direction);
    }
    // The part of the order that only takes the pair back toward flat adds
    // nothing to it: a counter trade that closes is never held back.
    const long long closing = direction * net < 0 ? std::min<long long>(order.Lots, std::llabs(net)) : 0;
    const long long adding = order.Lots - closing;
    if (adding <= 0)
        return TOpening::Allowed;
    const long long budget = std::max(0LL, direction * (target - memory.FirstRead));
    return opened + adding <= budget ? TOpening::Allowed : TOpening::BeyondBudget;
}

bool BalanceJumped(double last, double now)
{
    if (last <= 0)
        return false;
    return now > 3 * last || now < last / 3;
}

bool InOutExplains(const std::vector<TBalanceLine>& entries, const std::string& since)
{
    try {
        const TBalanceDateKey from = BalanceDateKey(since.substr(0, since.find(' ')));
        for (const TBalanceLine& entry : entries)
            if (BalanceDateKey(entry.Date) >= from)
                return true;
    } catch (const std::invalid_argument&) {
    }
    return false;
}
