/*
 * Holds the session steps every adapter shares: start-up, the log-on check, order recording,
 * recovery after a lost answer, account figures and lot sizing. Start runs only once the adapter
 * is built, so the virtual LogOn reaches the adapter; LogOnAndCheck then decides Active from the
 * Balance and BalancePL that LogOn read. SendOpen and SendClose pass through SendRecorded, which
 * refuses after a read failure, asks the recorder first and reports the outcome from the send's
 * result and OrderOutcomeUnknown, which Unconfirmed sets.
 */
#include "broker/TradeApiBase.h"

#include "base/AkUnit.h"
#include "broker/SessionTimings.h"
#include "documents/DocumentNodes.h"

#include <cmath>

void TSessionCloser::operator()(TTradeApiBase* session) const {
    if (!session) return;
    // Close runs while the adapter is still whole, so its own LogOff is called before delete tears
    // it down.
    session->Close();
    delete session;
}

TTradeApiBase::TTradeApiBase(const TSessionSettings& settings)
    : OnLog(settings.OnLog),
      OnDetailLog(settings.OnDetailLog),
      OnReloading(settings.OnReloading),
      UserName(settings.UserName),
      Password(settings.Password),
      SubPassword(settings.SubPassword),
      Slippage(settings.Slippage),
      LoginURL(settings.LoginURL),
      AccountName(settings.AccountName),
      Browsers(settings.Browsers),
      Host(settings.Host),
      Proxy(settings.Proxy),
      CancelFlag(settings.CancelFlag),
      Orders(settings.Orders),
      MinLotText(settings.MinLotSize),
      MaxLotText(settings.MaxLotSize),
      UnitSizeText(settings.AccountBaseUnitSize),
      Currency(settings.AccountBaseCurrency) {
    const TSessionTimings timings = DefaultSessionTimings();
    WaitTimeoutSeconds = timings.WaitTimeoutSeconds;
    SettleMilliseconds = timings.SettleMilliseconds;
}

TTradeApiBase::~TTradeApiBase() = default;

void TTradeApiBase::Start() {
    try {
        // A session without a factory skips the browser; a failed OpenBrowser leaves Active false.
        if (Browsers && !OpenBrowser()) return;
        if (!ConvertNumericSettings()) {
            DetailLog("口座設定の数値を読めません。この口座は使用できません");
            return;
        }
        LogOnAndCheck();
    } catch (...) {
        Active = false;
    }
}

bool TTradeApiBase::ConvertNumericSettings() {
    long long minLots = 0;
    long long maxLots = 0;
    long long unit = 0;
    if (!TryParseInteger(MinLotText, minLots) || !TryParseInteger(MaxLotText, maxLots) ||
        !TryParseInteger(UnitSizeText, unit))
        return false;
    // A lot of no currency units would make every lot conversion divide by 0.
    if (unit <= 0 || unit > INT32_MAX || minLots > INT32_MAX || maxLots > INT32_MAX) return false;
    MinLotSize = static_cast<int>(minLots);
    MaxLotSize = static_cast<int>(maxLots);
    UnitSize = static_cast<int>(unit);
    const bool yen = EqualsNoCase(Currency, "JPY");
    // PLDigits 0 rounds profit to whole yen; -2 gives UpdateAccountInfo a scale of 100, i.e.
    // hundredths.
    PLDigits = yen ? 0 : -2;
    // With JPY and UnitSize 10000 a lot is worth 1,000,000, so LotFactor is 1/1,000,000; other
    // currencies use 1/UnitSize.
    LotFactor = yen ? 1.0 / (UnitSize * 100.0) : 1.0 / UnitSize;
    return true;
}

bool TTradeApiBase::LogOnAndCheck() {
    // Reset so only figures read by this log-on count.
    Balance = 0;
    BalancePL = 0;
    try {
        Active = LogOn(UserName, Password);
    } catch (...) {
        Active = false;
    }
    if (CancelRequested()) {
        Log("[Cancel] 処理を中断します...");
        return false;
    }
    // The figures decide, not LogOn's result: zero Balance or BalancePL leaves the session
    // inactive.
    Active = Balance != 0 && BalancePL != 0;
    if (Active) {
        Log("口座資産 = " + FormatMoney(FormatDecimal(Balance), "JPY", false));
        Log("評価資産 = " + FormatMoney(FormatDecimal(BalancePL), "JPY", false));
    } else {
        Log("口座情報が取得できないか、あるいは資産残高が0円です。この口座の処理を抜けます");
    }
    return Active;
}

bool TTradeApiBase::SendOpen(const std::string& pair, bool buy, int lots, pugi::xml_node holding,
                             pugi::xml_node moved, const std::string& tag) {
    const TOrderRequest request{pair, buy ? TOrderKind::NewBuy : TOrderKind::NewSell, lots, ""};
    return SendRecorded(request, [&] { return OpenPosition(pair, buy, lots, holding, moved, tag, 0); });
}

bool TTradeApiBase::SendClose(const TTicket& ticket, int lots) {
    // The record names the lots a whole close takes where the ticket says.
    long long units = 0;
    // A whole close (-1) is recorded with the ticket's size, e.g. Units "-3" gives 3; unreadable
    // Units keep -1.
    const int recorded = lots >= 0 ? lots : TryParseInteger(ticket.Units, units) ? static_cast<int>(std::llabs(units)) : -1;
    const TOrderRequest request{ticket.Pair, ticket.IsBuy ? TOrderKind::CloseBuy : TOrderKind::CloseSell, recorded,
                                ticket.Ticket};
    return SendRecorded(request, [&] { return ClosePosition(ticket, lots); });
}

bool TTradeApiBase::CanList(const std::string&) const { return true; }

bool TTradeApiBase::FailRead(const std::string& disagreement) {
    // Only the first disagreement is kept; later ones are logged only.
    if (ReadFailure.empty()) ReadFailure = disagreement;
    Log("[重要] Error! " + disagreement + "。画面の表示が変わった可能性があるため、この口座では注文を行いません");
    return false;
}

bool TTradeApiBase::SendRecorded(const TOrderRequest& request, const std::function<bool()>& send) {
    if (!ReadFailure.empty()) {
        Log(request.Pair + " の注文は、建玉を正しく読み取れないため送りません");
        return false;
    }
    // The recorder says why it refused.
    if (Orders && !Orders->BeforeOrder(request)) return false;
    // Cleared so a flag from an earlier order cannot mark this one Unconfirmed.
    OrderOutcomeUnknown = false;
    const bool sent = send();
    if (Orders)
        Orders->AfterOrder(request, sent                  ? TOrderOutcome::Confirmed
                                    : OrderOutcomeUnknown ? TOrderOutcome::Unconfirmed
                                                          : TOrderOutcome::Failed);
    return sent;
}

bool TTradeApiBase::Unconfirmed() {
    OrderOutcomeUnknown = true;
    // Without a lost answer the browser still has a way on, so no new log-on is made.
    if (!AnswerLost) return false;
    Log("送信の応答が失われたため、再ログインして続けます");
    // A successful log-on or a cancel request ends the recovery.
    if (LogOnAndCheck() || CancelRequested()) return false;
    // A site may refuse the first log-on while it ends the dropped session;
    // one more try, and no more, keeps the account for the day.
    Log("応答が失われた後の再ログインに失敗しました。もう一度だけ試みます");
    LogOnAndCheck();
    return false;
}

void TTradeApiBase::Close() {
    try {
        // Errors from LogOff are swallowed so the browser is still released and Active cleared.
        if (Active) LogOff();
    } catch (...) {
    }
    Active = false;
    WebBrowser.reset();
}

bool TTradeApiBase::UpdateAccountInfo(pugi::xml_node accountDay) {
    // Without figures nothing is written and the day counts as updated.
    if (Balance == 0 || BalancePL == 0) return true;
    try {
        const double scale = std::pow(10.0, -PLDigits);
        // For a non-yen account with Balance 1,000,000 and BalancePL 1,000,123.456 the scale is
        // 100: 12345.6 rounds to 12346, giving PL 123.46.
        const double pl = static_cast<double>(RoundHalfAway((BalancePL - Balance) * scale)) / scale;
        SetChildValue(accountDay, "Balance", FormatDecimal(Balance));
        SetChildValue(accountDay, "BalancePL", FormatDecimal(BalancePL));
        SetChildValue(accountDay, "PL", FormatDecimal(pl));
        return true;
    } catch (...) {
        return false;
    }
}

std::string TTradeApiBase::ComputeLots(double ratio) const {
    // With BalancePL 1,000,000, ratio 1 and LotFactor 1/1,000,000 this gives 1, then clamped to
    // MinLotSize..MaxLotSize.
    long long lots = RoundHalfAway(BalancePL * ratio * LotFactor);
    if (lots < MinLotSize) lots = MinLotSize;
    if (lots > MaxLotSize) lots = MaxLotSize;
    return std::to_string(lots);
}

void TTradeApiBase::Log(const std::string& text) const {
    try {
        // Failures inside the log callback are swallowed so logging never breaks an operation.
        if (OnLog) OnLog("[" + AccountName + "] " + text);
    } catch (...) {
    }
}

void TTradeApiBase::DetailLog(const std::string& text) const {
    try {
        if (OnDetailLog) OnDetailLog("[" + AccountName + "] " + text);
    } catch (...) {
    }
}

// No flag means no cancel can be requested.
bool TTradeApiBase::CancelRequested() const { return CancelFlag && *CancelFlag; }

void TTradeApiBase::PauseAfterFixOrder() { PumpMessages(100); }
