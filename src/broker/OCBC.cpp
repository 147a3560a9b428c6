/*
 * Walks the OCBC site through the base session's browser helpers: log-on with retries and a
 * password swap, reading the account figures, listing positions from the settlement list, closing
 * one ticket and opening a new order. Nearly every walk starts by following "メニューへ" and ends by
 * following it again, so an operation that does not get back to the menu reports false. Pages are
 * read as body source lines matched by their Japanese labels, and an order-number line ends each
 * position's group of lines. Fixing a position is the base's close-then-open, paced by a 100 ms
 * sleep after each order.
 */
#include "broker/OCBC.h"

#include "base/AkUnit.h"
#include "broker/AdapterText.h"

#include <chrono>
#include <thread>

namespace {

// A line's order number as the settlement list writes it: "注文番号:123 <a ...".
std::string OrderNumberOf(const std::string& line) { return Trim(TextBetween(line, "注文番号:", "<")); }

// The value of a query field in a link target, up to the next field.
std::string QueryValue(const std::string& href, const std::string& field) {
    const auto at = href.find(field + "=");
    if (at == std::string::npos) return "";
    const std::string rest = href.substr(at + field.size() + 1);
    // The value runs to the next "&" or "#", or to the end: for "...?pbangou=42&x=1" and field
    // "pbangou" the rest is "42&x=1" and the value is "42".
    return rest.substr(0, rest.find_first_of("&#"));
}

} // namespace

TOCBCBaseAPI::TOCBCBaseAPI(const TSessionSettings& settings) : TTradeApiBase(settings) {}

// --- Log-on and log-off ------------------------------------------------------

bool TOCBCBaseAPI::LogOn(const std::string& user, const std::string& password) {
    DetailLog("■■ LogOn In");
    if (!WebBrowser) return false;
    try {
        // Starts true so the first toggle makes attempt 1 use the password in force.
        bool useAlternate = true;
        bool loggedOn = false;
        // Ends at RetryLimit attempts (5 unless changed) or at the first successful log-on.
        for (int attempt = 1; attempt <= RetryLimit && !loggedOn; ++attempt) {
            if (CancelRequested()) return false;
            // Attempts 1, 3 and 5 use the password in force, 2 and 4 the alternate one.
            useAlternate = !useAlternate;
            // Without a SubPassword the even attempts also use the password in force.
            const bool alternate = useAlternate && !SubPassword.empty();
            Log("ログインを試みます … " + std::to_string(attempt) + "回目");
            const AttemptOutcome outcome = TryLogOn(user, alternate ? SubPassword : password);
            // Failed (a page that did not load, or a password change that could not be made) ends
            // every further attempt.
            if (outcome == AttemptOutcome::Failed) return false;
            loggedOn = outcome == AttemptOutcome::LoggedOn;
            // Only a log-on with the alternate password means the roles swap;
            // without one the password in force was used all along.
            if (loggedOn) PasswordChanged = alternate;
        }
        if (!loggedOn) return false;

        Log("ログイン成功。口座情報を取得します");
        // Fills Balance and BalancePL, which LogOnAndCheck requires to be non-zero for the session
        // to become active.
        ReadAccountFigures();
        const bool result = ClickLinkByText("メニューへ", true);
        DetailLog("■■ LogOn Out");
        return result;
    } catch (...) {
        return false;
    }
}

TOCBCBaseAPI::AttemptOutcome TOCBCBaseAPI::TryLogOn(const std::string& user, const std::string& password) {
    if (!NavigateTo(LoginURL)) return AttemptOutcome::Failed;
    WebBrowser->SetValue(WebBrowser->ElementByNameOrId("loginId"), user);
    WebBrowser->SetValue(WebBrowser->ElementByNameOrId("password"), password);
    if (!SubmitFirstForm()) return AttemptOutcome::Failed;
    // The account-status link shows only after a log-on, and clicking it loads the page that
    // ReadAccountFigures reads next.
    if (ClickLinkByText("口座状況", false)) return AttemptOutcome::LoggedOn;
    // After the change the SubPassword is the password in force, and the next attempt's toggle
    // decides whether it is tried.
    if (WebBrowser->BodyInnerHtml().find("パスワード変更画面へ") != std::string::npos)
        return InstallSubPassword() ? AttemptOutcome::NextAttempt : AttemptOutcome::Failed;
    // Any other page counts as a refused log-on: the session is logged off and the next attempt
    // reloads the log-on page.
    LogOff();
    return AttemptOutcome::NextAttempt;
}

bool TOCBCBaseAPI::InstallSubPassword() {
    if (SubPassword.empty()) {
        // An empty new password is refused by the site: every further attempt would be doomed.
        Log("パスワードの変更を求められましたが、SubPasswordが空白のため変更できません。"
            "口座タブの「SubPassword」に第二のパスワードを設定してください");
        return false;
    }
    Log("Passwordの有効期限がのこりわずかのため、Passwordを変更します(SubPasswordと入れ替えます)");
    // Leaves the prompt page for the change form whose fields are filled next.
    if (!SubmitFirstForm()) return false;
    WebBrowser->SetValue(WebBrowser->ElementByNameOrId("newPassword"), SubPassword);
    WebBrowser->SetValue(WebBrowser->ElementByNameOrId("newPasswordConfirm"), SubPassword);
    WebBrowser->SubmitForm(FirstForm());
    // Set before the wait, so the swap is recorded even when the answer page then fails to load.
    PasswordChanged = true;
    if (!WaitIE(true)) return false;
    return SubmitFirstForm(); // the confirmation
}

bool TOCBCBaseAPI::SubmitFirstForm() {
    WebBrowser->SubmitForm(FirstForm());
    return WaitIE(true);
}

void TOCBCBaseAPI::ReadAccountFigures() {
    for (const std::string& line : BodyLines()) {
        if (line.find("(1)口座資産") != std::string::npos)
            Balance = static_cast<double>(WholeNumber(TextBetween(line, ">", "<")));
        else if (line.find("(2)評価損益") != std::string::npos)
            BalancePL = static_cast<double>(WholeNumber(TextBetween(line, ">", "<"))) + Balance;
    }
}

bool TOCBCBaseAPI::LogOff() {
    // Its result is ignored: the log-out link is looked for on whatever page this leaves.
    ClickLinkByText("メニューへ", true);
    return ClickLinkByText("ログアウト", false);
}

// --- Positions -------------------------------------------------------------------

bool TOCBCBaseAPI::EnumTicket(TTicketArray& tickets) {
    DetailLog("■■ EnumTicket In");
    tickets.clear();
    try {
        ClickLinkByText("メニューへ", true);
        if (!ClickLinkByText("決済", false)) return false;
        // A position's lines name only what differs from the one above; its
        // side and size line is its own.
        std::string pair, rate, size;
        bool buy = true;
        bool sized = false;
        bool saysEmpty = false;
        for (const std::string& line : BodyLines()) {
            // Remembered for the whole page so an empty result can be told from a list whose rows
            // went unread.
            saysEmpty = saysEmpty || line.find("保有建玉はありません") != std::string::npos;
            if (line.find("通貨ペア") != std::string::npos) pair = TextBetween(line, "通貨ペア:", "<");
            if (line.find("約定R") != std::string::npos) rate = TextBetween(line, "約定R:", "<");
            if (line.find("買:") != std::string::npos) {
                size = TextBetween(line, "買:", "<");
                buy = true;
                sized = true;
            }
            if (line.find("売:") != std::string::npos) {
                // A sell's size keeps a leading "-" in Units; only the logged copy drops it.
                size = "-" + TextBetween(line, "売:", "<");
                buy = false;
                sized = true;
            }
            if (line.find("注文番号:") != std::string::npos) {
                // Each order number needs a side and size line of its own since the previous
                // ticket; otherwise the whole read fails rather than reuse the previous size.
                if (!sized) {
                    tickets.clear();
                    return FailRead("決済の建玉一覧で注文番号 " + OrderNumberOf(line) + " の売買と数量が読み取れません");
                }
                sized = false;
                // The pair loses its slash and is upper-cased, so "eur/usd" becomes "EURUSD".
                TTicket ticket{OrderNumberOf(line), Trim(size), ToUpperAscii(ReplaceAll(pair, "/", "")), Trim(rate),
                               buy};
                tickets.push_back(ticket);
                TTicket shown = ticket;
                shown.Units = ReplaceAll(shown.Units, "-", "");
                Log("[EnumTicket] " + TicketLine(shown));
            }
        }
        // A list that lost its rows must not pass for an empty book.
        if (tickets.empty() && !saysEmpty)
            return FailRead("決済の建玉一覧から建玉が読み取れず、「保有建玉はありません」の表示もありません");
        DetailLog("■■ EnumTicket Out");
        return true;
    } catch (...) {
        tickets.clear();
        return false;
    }
}

bool TOCBCBaseAPI::OpenPositionPage(const TTicket& ticket) {
    // The order number must equal the ticket: "12" is part of "112" too.
    std::string number;
    for (const std::string& line : BodyLines())
        if (line.find("注文番号") != std::string::npos && !ticket.Ticket.empty() &&
            EqualsNoCase(OrderNumberOf(line), ticket.Ticket)) {
            // The position's key is the pbangou value in the same line, up to the closing quote of
            // the link target.
            number = TextBetween(line, "pbangou=", "\"");
            break;
        }
    if (number.empty()) {
        DetailLog("注文番号 " + ticket.Ticket + " の建玉が決済一覧にありません");
        return false;
    }
    // Exact comparison of the pbangou value keeps "12" from matching a link for "123".
    return ClickMatchingLink("決済 & pbangou=" + number, [&](ElementHandle anchor) {
        return WebBrowser->InnerHtml(anchor).find("決済") != std::string::npos &&
               QueryValue(WebBrowser->Href(anchor), "pbangou") == number;
    });
}

bool TOCBCBaseAPI::ClosePosition(const TTicket& ticket, int lots) {
    DetailLog("■■ ClosePosition In");
    Log("[ClosePosi] " + TicketLine(ticket));
    try {
        ClickLinkByText("メニューへ", true);
        if (!ClickLinkByText("決済", false)) return false;
        if (!OpenPositionPage(ticket)) return false;
        // The second "決済" link, on the position's own page, opens the close form.
        if (!ClickLinkByText("決済", false) || !WaitIE(true)) return false;
        const ElementHandle form = FirstForm();
        // With -1 the size stays as the site filled it: the whole position.
        if (lots > 0) WebBrowser->SetValue(FormField(form, "suuryou"), std::to_string(lots));
        WebBrowser->SetValue(FormField(form, "kyoyouSlip"), Slippage);
        WebBrowser->Click(FormField(form, "submit"));
        // The form went out but its answer page did not load: the close may have happened.
        if (!WaitIE(true)) return Unconfirmed();
        // The answer of a close leads back to the menu; a page without that
        // way (the site ended the session under the close) confirms nothing.
        const bool result = ClickLinkByText("メニューへ", true);
        DetailLog("■■ ClosePosition Out");
        Log(result ? "[ClosePosi] 正常終了 = True" : "[ClosePosi] 決済の結果を確認できませんでした");
        return result;
    } catch (...) {
        LogUnexpectedError();
        return false;
    }
}

// --- Orders ----------------------------------------------------------------------

void TOCBCBaseAPI::FillOrderForm(bool buy, const std::string& lotText) {
    WebBrowser->SetValue(WebBrowser->ElementByNameOrId("suuryou"), lotText);
    WebBrowser->SetValue(WebBrowser->ElementByNameOrId("kyoyouSlip"), Slippage);
    // The side is chosen by radio value: "2" for buy, "1" for sell.
    WebBrowser->SetChecked(NamedWithValue("baibaiKubun", buy ? "2" : "1"), true);
    WebBrowser->Click(FormField(FirstForm(), "submit"));
}

bool TOCBCBaseAPI::OpenPosition(const std::string& pair, bool buy, int lots, pugi::xml_node, pugi::xml_node,
                                const std::string&, double ratio) {
    DetailLog("■■ OpenPosition In");
    try {
        ClickLinkByText("メニューへ", true);
        if (!ClickLinkByText("注文", false) || !ClickLink("新規注文", pair, true, false, false)) return false;
        // With lots 0 the size comes from the balance and ratio by ComputeLots.
        const std::string lotText = lots == 0 ? ComputeLots(ratio) : std::to_string(lots);
        DetailLog("発注直前.(WaitIEを呼び出し、状況をHideAddさせる)");
        // Its result is not checked; only the wait after the form is sent decides the outcome.
        WaitIE(false);
        FillOrderForm(buy, lotText);
        // An answer that never loaded leaves the order possibly executed, so the outcome becomes
        // unknown.
        if (!WaitIE(true)) return Unconfirmed();
        const bool result = ClickLinkByText("メニューへ", true);
        DetailLog("■■ OpenPosition Out");
        return result;
    } catch (...) {
        return false;
    }
}

bool TOCBCBaseAPI::FixPosition(const std::string& pair, bool buy, pugi::xml_node holding, pugi::xml_node moved,
                               int maxLotsPerOrder, int lots) {
    return FixPositionByCloseThenOpen(pair, buy, holding, moved, maxLotsPerOrder, lots);
}

// A plain sleep replaces the base's message pumping between fix orders.
void TOCBCBaseAPI::PauseAfterFixOrder() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }
