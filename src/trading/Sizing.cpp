/*
 * Turns a signal's position counts into target lots for one account. ComputeTargets walks the
 * signal's pairs in order. For each pair, PairSum adds up positions × leverage ÷ slots over the
 * pair's systems. That sum is multiplied by the sizing base (balance plus virtual funds), divided
 * by 100 for yen accounts and by AccountBaseUnitSize, then rounded to a multiple of MinLotSize.
 * FindPortfolioLeverage reads the account's leverage element and, when it is missing or empty,
 * writes it into the document. LeverageSum and SizingBaseOf feed the exposure ceiling without
 * logging.
 */
#include "trading/Sizing.h"

#include "base/AkUnit.h"
#include "documents/AccountDocument.h"
#include "documents/DocumentNodes.h"
#include "documents/DocumentValues.h"
#include "documents/SignalDocument.h"

#include <cmath>
#include <limits>

namespace {

// With AutoModelCase on, the leverage is AutoModelRatio times the item's RealModel or DemoModel
// attribute, chosen by realMode: a ratio of 0.5 and RealModel "4" give 2.
double ModelCaseLeverage(pugi::xml_node item, pugi::xml_node account, bool realMode)
{
    const char* model = realMode ? "RealModel" : "DemoModel";
    return ChildDecimal(account, "AutoModelRatio") * ParseDecimal(AttributeValue(item, model), model);
}

// Guards the divisors below: a MinLotSize or AccountBaseUnitSize of zero or less throws rather
// than dividing by zero or flipping the sign of every target.
std::int32_t PositiveInt32(pugi::xml_node parent, const std::string& name)
{
    const std::int32_t value = ChildInt32(parent, name);
    if (value <= 0) throw DocumentValueError(name + " must be positive, not " + std::to_string(value));
    return value;
}

// Throws where VirtualFunds gives none, so a non-numeric VirtualBalance ends the run. With the
// mode off the funds are 0 and the base is the balance alone.
double SizingBase(pugi::xml_node account, double balance, const TradeLogFunction& log)
{
    const std::optional<double> funds = VirtualFunds(account, log);
    if (!funds) throw DocumentValueError("VirtualBalance of " + AccountName(account) + " is not a number");
    return *funds + balance;
}

// Rounds once, to a whole multiple of the order step.
std::int32_t RoundToStep(double lots, std::int32_t minLotSize)
{
    // 2350 lots at a step of 1000 are 2.35 steps, rounded to a whole count and multiplied back by
    // the step.
    const double steps = lots / minLotSize;
    // The range is checked on steps × step before the cast, so the conversion to int32 cannot
    // overflow; NaN and infinity throw here too.
    if (!std::isfinite(steps) || std::fabs(steps) * minLotSize > std::numeric_limits<std::int32_t>::max())
        throw DocumentValueError("target of " + FormatDecimal(lots) + " lots is out of range");
    return static_cast<std::int32_t>(RoundHalfAway(steps) * minLotSize);
}

// Each system adds positions × leverage ÷ slots: 3 positions at leverage 2 over 6 slots add 1.0. A
// system with no portfolio item is logged and adds nothing.
double PairSum(pugi::xml_node account, pugi::xml_node portfolio, pugi::xml_node pair, size_t index,
               bool realMode, const TradeLogFunction& log)
{
    double sum = 0;
    const std::string pairCode = SignalName(pair);
    for (pugi::xml_node system : SignalSystems(pair)) {
        const std::string systemName = SignalName(system);
        TPortfolioLeverage found = FindPortfolioLeverage(portfolio, pairCode, systemName, account, realMode, log);
        if (!found.Found) {
            log("[" + AccountName(account) + "] [" + std::to_string(index) + "] Portfolio = " + systemName +
                "は無効に設定されているので、スルーします");
            continue;
        }
        const std::int32_t slots = UseSystemCountOf(system);
        if (slots <= 0)
            throw DocumentValueError("UseSystemCount of " + systemName + " is " + std::to_string(slots));
        sum += PositionCountOf(system) * found.Leverage / slots;
    }
    return sum;
}

// The leverage of a portfolio item for the account; 0 without one.
double ItemLeverage(pugi::xml_node item, pugi::xml_node account, bool realMode)
{
    // Only a leverage element holding text counts. An empty one gives 0 even in model-case mode,
    // and with model case on, the element's own number is ignored.
    pugi::xml_node leverage = item.child(LeverageElementName(account).c_str());
    if (!IsTextElement(leverage)) return 0;
    if (ChildBoolean(account, "AutoModelCase")) return ModelCaseLeverage(item, account, realMode);
    return ParseDecimal(NodeText(leverage), leverage.name());
}

} // namespace

// Found is true whenever the item exists, even at leverage 0; only a missing item makes PairSum
// skip the system.
TPortfolioLeverage FindPortfolioLeverage(pugi::xml_node portfolio, const std::string& pair,
                                         const std::string& system, pugi::xml_node account, bool realMode,
                                         const TradeLogFunction& log)
{
    TPortfolioLeverage result;
    pugi::xml_node item = FindPortfolioItem(portfolio, pair, system);
    if (!item) return result;
    result.Found = true;
    pugi::xml_node leverage = ChildNode(item, LeverageElementName(account));
    if (IsTextElement(leverage)) {
        result.Leverage = ItemLeverage(item, account, realMode);
    } else {
        // The result stays 0, and the element is written as a hidden "0", so sizing changes the
        // account document it is given.
        MarkHidden(leverage);
        SetNodeText(leverage, "0");
    }
    log("[" + AccountName(account) + "] [" + pair + "] " + system + " = " + FormatDecimal(result.Leverage) + "倍");
    return result;
}

std::optional<double> VirtualFunds(pugi::xml_node account, const TradeLogFunction& log)
{
    // Mode off gives 0.0 rather than none; only the on mode with unparsable text gives none.
    if (!ChildBoolean(account, "VirtualBalanceMode")) return 0.0;
    const std::string text = ChildValue(account, "VirtualBalance");
    double funds = 0;
    if (TryParseDecimal(text, funds)) return funds;
    log("[" + AccountName(account) + "] Error! 仮想資金の差額(VirtualBalance) '" + text +
        "' が数値ではないため、この口座の取引を見送ります。「モデルケース・仮想資金」タブで差額を入力し直してください");
    return std::nullopt;
}

// Absolute values are summed, so a negative leverage still counts toward the exposure. Unlike
// FindPortfolioLeverage, nothing is written to the document.
double LeverageSum(pugi::xml_node account, pugi::xml_node portfolio, bool realMode)
{
    double sum = 0;
    for (pugi::xml_node group : PortfolioGroups(portfolio))
        for (pugi::xml_node item : PortfolioItems(group)) {
            // An item whose leverage does not read can size nothing: the
            // sizing fails on it wherever a signal uses it.
            try {
                sum += std::fabs(ItemLeverage(item, account, realMode));
            } catch (const DocumentValueError&) {
            }
        }
    return sum;
}

double SizingBaseOf(pugi::xml_node account, double balance)
{
    // The log line is discarded, but a non-numeric VirtualBalance still throws.
    return SizingBase(account, balance, [](const std::string&) {});
}

// A pair summing 1.0 on a base of 1,000,000 in a yen account gives 10,000; with
// AccountBaseUnitSize 1 and MinLotSize 1000 the target is 10,000. Cancellation is checked only
// between pairs, so a pair in progress finishes.
bool ComputeTargets(pugi::xml_node account, pugi::xml_node portfolio, pugi::xml_node holdPositionSummary,
                    double balance, bool realMode, const bool& cancelRequested, const TradeLogFunction& log,
                    TUnitSizeArray& targets)
{
    targets.clear();
    // Validated before the loop, so a bad step throws even when the signal has no pairs.
    const std::int32_t minLotSize = PositiveInt32(account, "MinLotSize");
    const std::vector<pugi::xml_node> pairs = SignalPairs(holdPositionSummary);
    for (size_t n = 0; n < pairs.size(); ++n) {
        if (cancelRequested) return false;
        const double sum = PairSum(account, portfolio, pairs[n], n, realMode, log);
        double value = sum * SizingBase(account, balance, log);
        if (IsYenAccount(account)) value /= 100;
        value /= PositiveInt32(account, "AccountBaseUnitSize");
        targets.push_back(TUnitSize{RoundToStep(value, minLotSize), SignalName(pairs[n])});
    }
    return true;
}
