#include "trading/TradeGuard.h"

#include <algorithm>
#include <cmath>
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

TOpening JudgeOpening(const TPairMemory& memory, long long read, const std::vector<TJournalEntry>& since,
                      long long target, const TOrderRequest& order)
{
    const int direction = DirectionOf(order.Kind);
    long long confirmedNet = memory.FirstRead;
    long long opened = 0;
    long long openedUnknown = 0;
    std::vector<const TJournalEntry*> unknown;
    for (const TJournalEntry& entry : memory.Orders) {
        if (entry.Outcome != TOrderOutcome::Confirmed) {
            unknown.push_back(&entry);
            openedUnknown += OpenedIn(entry, direction);
            continue;
        }
        confirmedNet += NetEffect(entry.Order);
        opened += OpenedIn(entry, direction);
    }
    // Unconfirmed orders count as sent, unless a read that the journal
    // explains shows which of them were executed; where it could tell
    // several ways, the most opened counts.
    if (unknown.size() <= kMostUnknownOrders) {
        bool explained = false;
        long long openedExplained = 0;
        for (std::size_t mask = 0; mask < (std::size_t{1} << unknown.size()); ++mask) {
            long long net = confirmedNet;
            long long openedHere = 0;
            for (std::size_t i = 0; i < unknown.size(); ++i)
                if (mask & (std::size_t{1} << i)) {
                    net += NetEffect(unknown[i]->Order);
                    openedHere += OpenedIn(*unknown[i], direction);
                }
            if (net != read)
                continue;
            openedExplained = explained ? std::max(openedExplained, openedHere) : openedHere;
            explained = true;
        }
        if (explained)
            openedUnknown = openedExplained;
    }
    opened += openedUnknown;
    for (const TJournalEntry& entry : since)
        opened += OpenedIn(entry, direction);
    const long long budget = std::max(0LL, direction * (target - memory.FirstRead));
    return opened + order.Lots <= budget ? TOpening::Allowed : TOpening::BeyondBudget;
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
