/*
 * Keeps every simulated account, the price board and the id and sequence counters behind one
 * mutex. Each public method takes that lock once and then works through private helpers (Find,
 * Open, Close, Record) that assume it is held. Orders and closes first advance the pair's price,
 * then execute at the new rate and append an Execution per fill. Every change ends with Changed,
 * which hands a full snapshot to the persist callback. Snapshot and Restore carry that same state
 * back and forth as JSON.
 */
#include "Broker.h"

#include "BrokerJson.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace sim {

namespace {

// Executions kept per account: enough to inspect a run, bounded for the file.
constexpr size_t kExecutionsKept = 2000;
// Margin the sites ask for an open position: 4 % of its value (leverage 25).
constexpr double kMarginRate = 0.04;

// Wall-clock seconds since the epoch, used as the clock when the constructor gets none.
long long SystemSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Raises Invalid for text the price board cannot read as a pair, so callers need no optional
// check.
std::string RequirePair(const std::string& text)
{
    auto pair = PriceBoard::NormalizePair(text);
    if (!pair)
        throw BrokerError(BrokerError::Kind::Invalid, "not a currency pair: " + text);
    return *pair;
}

void RequireLots(int lots)
{
    if (lots <= 0)
        throw BrokerError(BrokerError::Kind::Invalid, "lots must be positive");
}

} // namespace

// localtime_r writes into a local struct tm, so concurrent callers do not share its result; the
// formatted text is 19 characters and fits the 32-byte buffer.
std::string LocalTimeText(long long seconds)
{
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local);
    return buffer;
}

// An empty Clock falls back to SystemSeconds, so a test can pass a fixed clock and production code
// can pass nothing.
Broker::Broker(Clock clock) : clock_(clock ? std::move(clock) : Clock(SystemSeconds)) {}

// The callback is invoked by Changed while mutex_ is held, so it must not call back into this
// Broker.
void Broker::SetPersist(Persist persist)
{
    std::lock_guard lock(mutex_);
    persist_ = std::move(persist);
}

// Redefining a family replaces its rules wholesale; accounts already stored keep whatever they
// were built with.
void Broker::DefineFamily(const std::string& family, const FamilyRules& rules)
{
    std::lock_guard lock(mutex_);
    families_[family] = rules;
}

FamilyRules Broker::RulesOf(const std::string& family) const
{
    std::lock_guard lock(mutex_);
    auto it = families_.find(family);
    return it == families_.end() ? FamilyRules{} : it->second;
}

// Takes no lock: every caller must already hold mutex_. A miss raises NotFound with the
// "family/id" key in its message.
Account& Broker::Find(const std::string& family, const std::string& id)
{
    auto it = accounts_.find(Key(family, id));
    if (it == accounts_.end())
        throw BrokerError(BrokerError::Kind::NotFound, "no account " + Key(family, id));
    return it->second;
}

const Account& Broker::Find(const std::string& family, const std::string& id) const
{
    // Reuses the non-const lookup; the cast only drops const on this object and does not change
    // the locking rule.
    return const_cast<Broker*>(this)->Find(family, id);
}

// Raises the position-id and execution-sequence counters past anything the account brings with it,
// so later opens never reuse one of its ids. For example, positions 4 and 9 make the next id at
// least 10.
void Broker::PutAccount(Account account)
{
    if (account.family.empty() || account.id.empty())
        throw BrokerError(BrokerError::Kind::Invalid, "an account needs a family and an id");
    std::lock_guard lock(mutex_);
    for (const Position& position : account.positions)
        nextPositionId_ = std::max(nextPositionId_, position.id + 1);
    for (const Execution& execution : account.executions)
        nextExecutionSeq_ = std::max(nextExecutionSeq_, execution.seq + 1);
    accounts_[Key(account.family, account.id)] = std::move(account);
    Changed();
}

// Find is called only for its NotFound raise; erase alone would silently ignore a missing account.
void Broker::RemoveAccount(const std::string& family, const std::string& id)
{
    std::lock_guard lock(mutex_);
    Find(family, id);
    accounts_.erase(Key(family, id));
    Changed();
}

// Returns a copy, so the caller can read it after the lock is released.
Account Broker::GetAccount(const std::string& family, const std::string& id) const
{
    std::lock_guard lock(mutex_);
    return Find(family, id);
}

std::vector<Account> Broker::Accounts() const
{
    std::lock_guard lock(mutex_);
    std::vector<Account> result;
    for (const auto& entry : accounts_)
        result.push_back(entry.second);
    return result;
}

// An unknown account yields false rather than NotFound, so a log-on check cannot tell a wrong id
// from a wrong password.
bool Broker::CheckPassword(const std::string& family, const std::string& id, const std::string& password) const
{
    std::lock_guard lock(mutex_);
    auto it = accounts_.find(Key(family, id));
    return it != accounts_.end() && it->second.password == password;
}

void Broker::Transfer(const std::string& family, const std::string& id, double amount)
{
    std::lock_guard lock(mutex_);
    Account& account = Find(family, id);
    // The isfinite test rejects NaN and infinities. With a deposit of 100, -100 leaves 0 and is
    // accepted, while -150 would leave -50 and is refused.
    if (!std::isfinite(amount) || account.deposit + amount < 0)
        throw BrokerError(BrokerError::Kind::Invalid, "a transfer must leave the deposit at zero or more");
    account.deposit += amount;
    Changed();
}

void Broker::ExpirePassword(const std::string& family, const std::string& id)
{
    std::lock_guard lock(mutex_);
    Find(family, id).passwordExpired = true;
    Changed();
}

void Broker::ChangePassword(const std::string& family, const std::string& id, const std::string& password)
{
    std::lock_guard lock(mutex_);
    Account& account = Find(family, id);
    // An empty password is refused along with a repeat of the current one. The expiry flag is
    // cleared only when the change succeeds.
    if (password.empty() || password == account.password)
        throw BrokerError(BrokerError::Kind::Invalid, "the new password must differ from the one in force");
    account.password = password;
    account.passwordExpired = false;
    Changed();
}

// Raises Invalid when the board has no rate for the pair. Several callers call it only for that
// check.
double Broker::RateOf(const std::string& pair) const
{
    auto rate = prices_.Get(pair);
    if (!rate)
        throw BrokerError(BrokerError::Kind::Invalid, "no market in " + pair);
    return *rate;
}

// JPY amounts round to whole units and every other currency to cents: 1234.6 JPY becomes 1235, and
// 12.346 USD becomes 12.35.
double Broker::RoundMoney(const Account& account, double amount) const
{
    double scale = account.currency == "JPY" ? 1.0 : 100.0;
    return std::round(amount * scale) / scale;
}

// The profit is computed in the pair's quote currency (characters from the fourth on, "USD" in
// "EURUSD") and then converted. For example, a buy of 2 lots at 1.1000 with a unitSize of 10000,
// valued at 1.1050, gives 0.005 × 20000 = 100 USD. When no conversion path exists, the result is
// 0.
double Broker::ProfitOf(const Account& account, const Position& position, int lots, double rate) const
{
    double units = static_cast<double>(lots) * account.unitSize;
    double inQuote = (rate - position.rate) * units * (position.buy ? 1 : -1);
    auto converted = prices_.Convert(inQuote, position.pair.substr(3), account.currency);
    return converted ? *converted : 0.0;
}

std::optional<Position> Broker::FindPosition(const std::string& family, const std::string& id,
                                             const std::string& idText) const
{
    std::lock_guard lock(mutex_);
    for (const Position& position : Find(family, id).positions)
        if (std::to_string(position.id) == idText)
            return position;
    return std::nullopt;
}

Figures Broker::FiguresOf(const std::string& family, const std::string& id) const
{
    std::lock_guard lock(mutex_);
    const Account& account = Find(family, id);
    double open = 0;
    double margin = 0;
    for (const Position& position : account.positions) {
        auto rate = prices_.Get(position.pair);
        // A position whose pair has no rate counts toward neither the profit nor the margin.
        if (!rate)
            continue;
        open += ProfitOf(account, position, position.lots, *rate);
        // Margin is the position's value in quote currency, converted and multiplied by
        // kMarginRate. For example, 1 lot of 10000 units at 1.1 is 11000 USD, which needs 440 USD.
        // The deposit is reported unrounded, while the other three figures go through RoundMoney.
        double value = static_cast<double>(position.lots) * account.unitSize * *rate;
        margin += prices_.Convert(value, position.pair.substr(3), account.currency).value_or(0) * kMarginRate;
    }
    Figures figures;
    figures.deposit = account.deposit;
    figures.unrealized = RoundMoney(account, open);
    figures.valuation = RoundMoney(account, account.deposit + open);
    figures.margin = RoundMoney(account, margin);
    return figures;
}

std::map<std::string, int> Broker::NetLots(const std::string& family, const std::string& id) const
{
    std::lock_guard lock(mutex_);
    std::map<std::string, int> net;
    for (const Position& position : Find(family, id).positions)
        net[position.pair] += position.buy ? position.lots : -position.lots;
    // Pairs that net to exactly zero, such as buy 1 and sell 1, are dropped from the result.
    std::erase_if(net, [](const auto& entry) { return entry.second == 0; });
    return net;
}

long long Broker::NextExecutionTime()
{
    // Sites that name positions by their execution time need every time to
    // be different, so two executions never share a second.
    lastExecutionTime_ = std::max(clock_(), lastExecutionTime_ + 1);
    return lastExecutionTime_;
}

// With the ExecutionTime style, the ticket is the open time as local text, which NextExecutionTime
// keeps distinct per execution. Any other style uses the numeric position id.
std::string Broker::TicketText(const Account& account, long long id, long long time) const
{
    return account.ticketStyle == TicketStyle::ExecutionTime ? LocalTimeText(time) : std::to_string(id);
}

// Sequence numbers are global across accounts. executionCount keeps growing even when old
// executions are trimmed away.
Execution Broker::Record(Account& account, Execution execution)
{
    execution.seq = nextExecutionSeq_++;
    ++account.executionCount;
    account.executions.push_back(execution);
    // Only the newest kExecutionsKept entries are kept: at 2001 entries, the oldest one is erased.
    if (account.executions.size() > kExecutionsKept)
        account.executions.erase(account.executions.begin(),
                                 account.executions.end() - static_cast<long>(kExecutionsKept));
    return execution;
}

// Draws a fresh position id and a distinct execution time, then records a matching "open"
// execution.
Position Broker::Open(Account& account, const std::string& pair, bool buy, int lots, double rate)
{
    Position position;
    position.id = nextPositionId_++;
    position.openedAt = NextExecutionTime();
    position.ticket = TicketText(account, position.id, position.openedAt);
    position.pair = pair;
    position.buy = buy;
    position.lots = lots;
    position.rate = rate;
    // Appending keeps the positions in execution order, which PlaceOrder relies on to close the
    // oldest first.
    account.positions.push_back(position);

    Execution execution;
    execution.time = position.openedAt;
    execution.kind = "open";
    execution.pair = pair;
    execution.buy = buy;
    execution.lots = lots;
    execution.rate = rate;
    execution.positionId = position.id;
    Record(account, execution);
    return position;
}

// index must be valid, and mutex_ must be held.
Execution Broker::Close(Account& account, size_t index, int lots, double rate)
{
    Position& position = account.positions[index];
    // A lots value of zero or less, or one at least the position's size, closes everything.
    // Closing 5 of 3 lots closes 3; closing 2 of 3 lots leaves 1.
    int closed = (lots <= 0 || lots >= position.lots) ? position.lots : lots;
    double realized = RoundMoney(account, ProfitOf(account, position, closed, rate));
    account.deposit = RoundMoney(account, account.deposit + realized);

    // The execution is filled from the position before the erase below, because the reference is
    // invalid afterwards. A close is recorded as the opposite side of the position.
    Execution execution;
    execution.time = NextExecutionTime();
    execution.kind = "close";
    execution.pair = position.pair;
    execution.buy = !position.buy;
    execution.lots = closed;
    execution.rate = rate;
    execution.positionId = position.id;
    execution.realized = realized;

    position.lots -= closed;
    if (position.lots == 0)
        account.positions.erase(account.positions.begin() + static_cast<long>(index));
    return Record(account, execution);
}

// Pair and lot checks run before the lock, so bad input is refused without touching state.
OrderResult Broker::PlaceOrder(const std::string& family, const std::string& id, const std::string& pairText,
                               bool buy, int lots, bool straddle)
{
    std::string pair = RequirePair(pairText);
    RequireLots(lots);
    std::lock_guard lock(mutex_);
    Account& account = Find(family, id);
    // The rate is checked first, so an unknown pair raises Invalid before Step is asked to move
    // it.
    RateOf(pair);
    prices_.Step(pair);
    double rate = RateOf(pair);

    OrderResult result;
    int remaining = lots;
    if (account.counterTradeCloses && !straddle) {
        // Oldest first: positions are kept in execution order.
        size_t index = 0;
        while (remaining > 0 && index < account.positions.size()) {
            const Position& position = account.positions[index];
            if (position.pair != pair || position.buy == buy) {
                ++index;
                continue;
            }
            // The size is read before Close, which may erase the position and invalidate the
            // reference. Example: holding buys of 2 then 3 lots, a sell of 4 closes the first one
            // wholly (the index stays at 0, now the second buy), then closes 2 of the 3 lots and
            // moves on with nothing left. A sell of 6 closes both and opens a sell of 1.
            int size = position.lots;
            result.executions.push_back(Close(account, index, remaining, rate));
            if (remaining < size)
                ++index; // partly closed: it stays where it is
            remaining -= std::min(remaining, size);
        }
    }
    if (remaining > 0) {
        result.opened = Open(account, pair, buy, remaining, rate);
        // Open has just recorded its execution, and trimming only removes from the front, so
        // back() is that execution.
        result.executions.push_back(account.executions.back());
    }
    Changed();
    return result;
}

// Raises NotFound for an unknown position id. The market is stepped before the rate is read, as in
// PlaceOrder.
Execution Broker::ClosePosition(const std::string& family, const std::string& id, long long positionId, int lots)
{
    std::lock_guard lock(mutex_);
    Account& account = Find(family, id);
    auto it = std::find_if(account.positions.begin(), account.positions.end(),
                           [&](const Position& p) { return p.id == positionId; });
    if (it == account.positions.end())
        throw BrokerError(BrokerError::Kind::NotFound, "no position " + std::to_string(positionId));
    prices_.Step(it->pair);
    Execution execution = Close(account, static_cast<size_t>(it - account.positions.begin()), lots, RateOf(it->pair));
    Changed();
    return execution;
}

std::vector<Position> Broker::SetPositions(const std::string& family, const std::string& id,
                                           const std::vector<PositionSpec>& specs)
{
    std::lock_guard lock(mutex_);
    Account& account = Find(family, id);
    std::vector<std::string> pairs;
    // Every spec is checked before anything is cleared, so one bad spec leaves the old positions
    // in place.
    for (const PositionSpec& spec : specs) {
        pairs.push_back(RequirePair(spec.pair));
        RequireLots(spec.lots);
        RateOf(pairs.back());
    }
    account.positions.clear();
    for (size_t i = 0; i < specs.size(); ++i) {
        // A positive spec rate is rounded by the board and used as given; zero or less takes the
        // current market rate. The market is not stepped here.
        double rate = specs[i].rate > 0 ? PriceBoard::RoundRate(pairs[i], specs[i].rate) : RateOf(pairs[i]);
        Open(account, pairs[i], specs[i].buy, specs[i].lots, rate);
    }
    Changed();
    return account.positions;
}

Position Broker::AddPosition(const std::string& family, const std::string& id, const PositionSpec& spec)
{
    std::string pair = RequirePair(spec.pair);
    RequireLots(spec.lots);
    std::lock_guard lock(mutex_);
    Account& account = Find(family, id);
    // The same rate rule applies as in SetPositions. No market step and no counter-trade closing
    // happen here.
    double rate = spec.rate > 0 ? PriceBoard::RoundRate(pair, spec.rate) : RateOf(pair);
    Position position = Open(account, pair, spec.buy, spec.lots, rate);
    Changed();
    return position;
}

void Broker::SetPrice(const std::string& pairText, double rate)
{
    std::string pair = RequirePair(pairText);
    // Written as !(rate > 0) so that NaN is refused as well as zero and negatives.
    if (!(rate > 0) || !std::isfinite(rate))
        throw BrokerError(BrokerError::Kind::Invalid, "a rate must be positive");
    std::lock_guard lock(mutex_);
    prices_.Set(pair, rate);
    Changed();
}

std::optional<double> Broker::Price(const std::string& pair) const
{
    std::lock_guard lock(mutex_);
    return prices_.Get(pair);
}

std::vector<std::pair<std::string, double>> Broker::Prices() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, double>> result;
    for (const std::string& pair : prices_.Pairs())
        result.emplace_back(pair, *prices_.Get(pair));
    return result;
}

void Broker::SetPricesMoving(bool moving)
{
    std::lock_guard lock(mutex_);
    prices_.SetMoving(moving);
    Changed();
}

// Requires mutex_ to be held; Snapshot and Changed take care of that.
Json Broker::SnapshotLocked() const
{
    Json snapshot = Json::object();
    Json accounts = Json::array();
    for (const auto& entry : accounts_)
        accounts.push_back(AccountToJson(entry.second, true));
    snapshot["accounts"] = accounts;
    Json prices = Json::object();
    for (const std::string& pair : prices_.Pairs())
        prices[pair] = *prices_.Get(pair);
    snapshot["prices"] = prices;
    snapshot["pricesMoving"] = prices_.Moving();
    snapshot["nextPositionId"] = nextPositionId_;
    snapshot["nextExecutionSeq"] = nextExecutionSeq_;
    snapshot["lastExecutionTime"] = lastExecutionTime_;
    return snapshot;
}

Json Broker::Snapshot() const
{
    std::lock_guard lock(mutex_);
    return SnapshotLocked();
}

void Broker::Restore(const Json& snapshot)
{
    // The whole snapshot is parsed into locals before the lock is taken, so a JsonError leaves the
    // current state untouched.
    std::map<std::string, Account> accounts;
    for (const Json& item : ArrayField(snapshot, "accounts")) {
        Account account = AccountFromJson(item, FamilyRules{}, true);
        accounts[Key(account.family, account.id)] = std::move(account);
    }
    PriceBoard prices;
    for (const auto& [pair, rate] : ObjectField(snapshot, "prices").items())
        prices.Set(pair, NumberValue(rate));
    prices.SetMoving(BoolField(snapshot, "pricesMoving", true));

    std::lock_guard lock(mutex_);
    accounts_ = std::move(accounts);
    prices_ = prices;
    nextPositionId_ = IntegerField(snapshot, "nextPositionId", 1);
    nextExecutionSeq_ = IntegerField(snapshot, "nextExecutionSeq", 1);
    lastExecutionTime_ = IntegerField(snapshot, "lastExecutionTime", 0);
    // nextPositionId_ is raised past every restored position, even if the stored counter is lower.
    for (const auto& entry : accounts_)
        for (const Position& position : entry.second.positions)
            nextPositionId_ = std::max(nextPositionId_, position.id + 1);
}

// Drops the accounts and the prices only; the id, sequence and time counters keep counting.
void Broker::Reset()
{
    std::lock_guard lock(mutex_);
    accounts_.clear();
    prices_ = PriceBoard();
    Changed();
}

// Does nothing until SetPersist has installed a callback.
void Broker::Changed()
{
    if (persist_)
        persist_(SnapshotLocked());
}

} // namespace sim
