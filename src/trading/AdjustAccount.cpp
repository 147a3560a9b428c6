// Bringing one logged-on account to the signal: read its net lots, compute
// the targets, order the differences pair by pair, then have the adapter
// check every single position and save the account document.

#include "trading/TradeAPI.h"

#include "base/AkUnit.h"
#include "trading/Sizing.h"
#include "documents/AccountDocument.h"
#include "documents/DocumentNodes.h"
#include "documents/DocumentValues.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Save rounds in SaveAccountDocument; each round writes the document twice.
constexpr int kSaveTries = 10;
// Between orders the broker's site gets time to settle; the window stays live.
constexpr int kPauseAfterOrder = 100;

std::string Num(long long n) { return std::to_string(n); }
std::string Side(bool buy) { return buy ? "Buy" : "Sell"; }

// Pairs match case-insensitively; the pointer points into `server` and stays valid only while that
// array is unchanged.
const TUnitSize* FindServerLots(const TUnitSizeArray& server, const std::string& pair) {
    auto it = std::find_if(server.begin(), server.end(),
                           [&](const TUnitSize& u) { return EqualsNoCase(u.Pair, pair); });
    return it == server.end() ? nullptr : &*it;
}

void RemoveChildren(pugi::xml_node node) {
    while (node.first_child()) node.remove_child(node.first_child());
}

} // namespace

bool TTradeAPI::AdjustAccount(TTradeApiBase& api, pugi::xml_document& accounts,
                              const std::string& accountPath, pugi::xml_node account,
                              pugi::xml_node signalSummary) {
    const std::string name = AccountName(account);
    const std::string tag = "[" + name + "] ";
    AddTradeLog(tag + "実際の取引処理を開始します");
    pugi::xml_node portfolio = PortfolioElement(accounts);
    pugi::xml_node holding = ChildPath(account, {"Status", "HoldPosition"});
    pugi::xml_node moved = ChildPath(account, {"Status", "MovedPosition"});
    // Emptied first, so MovedPosition holds only what this run's orders move.
    RemoveChildren(moved);

    TUnitSizeArray server;
    if (!api.EnumUnits(server)) {
        // A set ReadFailure is taken as already explained, so only a failure without a reason is
        // logged here.
        if (api.ReadFailure.empty())
            AddTradeLog(tag + "EnumUnitsで何らかのエラーが発生しました。このアカウントを一旦スルーします");
        return false;
    }
    if (Cancelled()) {
        LogCancel();
        return false;
    }
    TUnitSizeArray targets;
    const TradeLogFunction log = [this](const std::string& text) { AddTradeLog(text); };
    // A false result from ComputeTargets is handled as a cancel.
    if (!ComputeTargets(account, portfolio, signalSummary, api.Balance, RealMode, CancelFlag, log,
                        targets)) {
        LogCancel();
        return false;
    }

    // Unlistable pairs are dropped before Begin, so the gate notes first reads and targets only
    // for pairs that will be traded.
    KeepListablePairs(api, name, targets);
    // The gate is optional: without it there is no journal, plan check or ceiling. Begin fails
    // only when the journal cannot be written, and then no order goes out.
    if (Gate && !Gate->Begin(server, targets, CeilingOf(account, portfolio, api.Balance, targets.size()))) {
        AddTradeLog(tag + "Error! 注文記録(Executions.csv)に書き込めないため、この口座では注文を行いません");
        return false;
    }
    AddTradeLog(tag + "シグナルに従ってポジションを調整します");
    for (const TUnitSize& target : targets) {
        if (Cancelled()) {
            LogCancel();
            return false;
        }
        // A read failure or a gate refusal ends the account at once: EnumTicketEx and the save
        // below are skipped and false is returned.
        if (!api.ReadFailure.empty() || (Gate && !Gate->Refusal().empty())) return false;
        AdjustPair(api, account, target, server, holding, moved);
    }

    AddTradeLog(tag + "==========");
    AddTradeLog(tag + "シグナルによるポジション調整を終了しました");
    AddTradeLog(tag + "最後に、サーバー上のポジションとシグナルとが一致しているか、個々のポジションから確認します");
    AddTradeLog(tag + "またその時、対象外の通貨でポジションを発見した場合、手仕舞いします");
    // The final check against single positions; a pair held outside the targets is closed here, as
    // the log lines above say.
    const bool matches = api.EnumTicketEx(holding, signalSummary, targets);
    if (matches)
        AddTradeLog(tag + "[重要] " + name + "のLot数は、シグナル指示とサーバー上とが【完全に一致】しています");
    else
        AddTradeLog(tag + "[重要] " + name + "のLot数は、シグナル指示とサーバー上とに【ズレがあります】");
    const bool saved = SaveAccountDocument(accounts, accountPath, name);
    AddTradeLog(tag + "この口座の処理を終えます");
    // The document is saved even on a mismatch; success needs both the match and the save.
    return matches && saved;
}

void TTradeAPI::KeepListablePairs(const TTradeApiBase& api, const std::string& name, TUnitSizeArray& targets) {
    std::erase_if(targets, [&](const TUnitSize& target) {
        if (api.CanList(target.Pair)) return false;
        AddTradeLog("[" + name + "] " + target.Pair +
                    " はこの証券会社の建玉画面で確認できない通貨ペアのため、この口座では取引しません");
        return true;
    });
}

void TTradeAPI::AdjustPair(TTradeApiBase& api, pugi::xml_node account, const TUnitSize& target,
                           const TUnitSizeArray& server, pugi::xml_node holding,
                           pugi::xml_node moved) {
    const std::string tag = "[" + AccountName(account) + "] ";
    const std::string& pair = target.Pair;
    AddTradeLog(tag + "==========");
    long long diff = target.Lots;
    if (const TUnitSize* onServer = FindServerLots(server, pair)) {
        AddTradeLog(tag + pair + " ServerLots = " + Num(onServer->Lots) + " Lot");
        // Example: target 3 and server -2 give diff 5, a buy of 5 lots; target -1 and server 2
        // give diff -3, a sell of 3.
        diff = static_cast<long long>(target.Lots) - onServer->Lots;
    } else {
        AddTradeLog(tag + pair + " のServerLotsはありません。ServerLots = 0として処理を進めます");
    }
    // A zero diff counts as a buy, but it returns before any order is placed.
    const bool buy = diff >= 0;
    const long long amount = std::llabs(diff);
    AddTradeLog(tag + pair + " SignalLots = " + Num(target.Lots) + " Lot");
    if (amount == 0) {
        AddTradeLog(tag + pair + " のServerとSignalのLot数は一致しています。次の通貨へ進みます");
        return;
    }
    // CounterTradeIsClose true sends new orders in chunks; otherwise the adapter's FixPosition
    // moves the net position. Either way the amount is narrowed to int.
    if (IsTrueText(ChildValue(account, "CounterTradeIsClose")))
        OpenInChunks(api, account, pair, buy, static_cast<int>(amount), holding, moved);
    else
        FixByAdapter(api, account, target, buy, static_cast<int>(amount), holding, moved);
    AddTradeLog(tag + pair + " のトレードを終えました。次の通貨へ進みます");
}

void TTradeAPI::OpenInChunks(TTradeApiBase& api, pugi::xml_node account, const std::string& pair,
                             bool buy, int amount, pugi::xml_node holding, pugi::xml_node moved) {
    const std::string tag = "[" + AccountName(account) + "] ";
    const std::string side = Side(buy);
    AddTradeLog(tag + "新規に、" + pair + " 合計 " + Num(amount) + "Lotを " + side + "Open します");
    while (amount > 0) {
        // Re-read on each pass. Example: MaxLotSize 4 and amount 10 send 4, 4, then 2.
        const int maxLots = ChildInt32(account, "MaxLotSize");
        // An order size below one lot would never finish the amount.
        if (maxLots < 1) {
            AddTradeLog(tag + pair + " Error! MaxLotSize = " + Num(maxLots) +
                        " では発注できません。口座設定を確認してください");
            return;
        }
        const int chunk = std::min(maxLots, amount);
        AddTradeLog(tag + pair + " " + Num(chunk) + " Lotを " + side + "Open");
        // An order with an unknown outcome ends this pair; the final EnumTicketEx check decides
        // whether the account matches.
        if (!api.SendOpen(pair, buy, chunk, holding, moved, "MergePosition")) {
            AddTradeLog(tag + pair + " " + Num(chunk) + " Lotの " + side +
                        "Openの成否が不明。念のためこの通貨の処理を抜けます（後に実行するEnumTicketExをパスすれば問題ありません)");
            return;
        }
        AddTradeLog(tag + pair + " " + Num(chunk) + " Lotの " + side + "Open に成功");
        PumpMessages(kPauseAfterOrder);
        amount -= chunk;
    }
}

void TTradeAPI::FixByAdapter(TTradeApiBase& api, pugi::xml_node account, const TUnitSize& target,
                             bool buy, int amount, pugi::xml_node holding, pugi::xml_node moved) {
    const std::string tag = "[" + AccountName(account) + "] ";
    const std::string& pair = target.Pair;
    AddTradeLog(tag + "新規に、" + Side(buy) + "方向へ合計 " + Num(amount) + " Lot " +
                "ポジションを動かし、ServerLotsとSignalLotsを一致させます");
    const int maxLots = ChildInt32(account, "MaxLotSize");
    if (!api.FixPosition(pair, buy, holding, moved, maxLots, amount)) {
        AddTradeLog(tag + "[FixPosition] " + pair + " " + Num(amount) +
                    " Lotの部分決済および新規発注の成否が不明。念のためこの通貨の処理を抜けます（後に実行するEnumTicketExをパスすれば問題ありません)");
        return;
    }
    // The log shows the target position (side and size), not the amount that was moved.
    AddTradeLog(tag + "[FixPosition] " + pair + " で、" + Side(target.Lots >= 0) + " " +
                Num(std::llabs(static_cast<long long>(target.Lots))) + " Lotに調整する事に成功");
    PumpMessages(kPauseAfterOrder);
}

bool TTradeAPI::SaveAccountDocument(const pugi::xml_document& accounts,
                                    const std::string& accountPath, const std::string& name) {
    const std::string tag = "[" + name + "] ";
    const std::string of = "/" + Num(kSaveTries) + ")";
    // Both writes of a round must succeed. Example: the first write succeeds and the second fails,
    // so round k+1 starts; after ten failed rounds the method returns false.
    for (int k = 1; k <= kSaveTries; ++k) {
        PumpMessages(10);
        bool saved = ::SaveAccountDocument(accounts, accountPath);
        PumpMessages(50);
        saved = saved && ::SaveAccountDocument(accounts, accountPath);
        PumpMessages(5);
        if (saved) {
            AddTradeLog(tag + "[重要] " + name + "の口座情報を保存しました(" + Num(k) + of);
            return true;
        }
        AddTradeLog(tag + name + "の口座情報の取得に失敗しました。リトライします(" + Num(k) + of);
    }
    AddTradeLog(tag + "[重要] Error! " + name + "の口座情報の取得に失敗しました。次回再度取得します");
    return false;
}
