/*
 * Drives a broker's site through a web browser by clicking links by access key or by text, and
 * fills and submits forms. Figures are read from div texts, where a label div is followed by its
 * value div. LogOn retries the log-on form and then reads the balance figures. EnumTicket walks
 * the pair links of the position list page by page. EnumUnits walks the pair summaries and checks
 * them against the pairs the list shows. Both walks are narrowed to HeldPairs when it is not
 * empty. Orders submit the first form and then its confirmation page, each followed by two page
 * waits, and a lost answer is handed to Unconfirmed.
 */
#include "broker/LionFX.h"

#include "base/AkUnit.h"
#include "broker/AdapterText.h"

#include <array>
#include <set>

namespace {

// Pair link texts, tested in this order; the first one a link contains wins.
constexpr std::array<const char*, 6> kPairLinkTexts = {"EUR/USD", "EUR/GBP", "EUR/JPY",
                                                       "GBP/USD", "GBP/JPY", "USD/JPY"};

// A position list ends where the site offers no "next" link. A site that never
// stops offering one must not hold an unattended run forever.
constexpr int kMaxListPages = 500;

// For example, "eur/jpy" becomes "EURJPY". Ticket and unit pair codes use this form.
std::string WithoutSlash(const std::string& pair) { return ToUpperAscii(ReplaceAll(pair, "/", "")); }

// A size such as "10枚" as its text "10".
std::string SizeText(const std::string& value) { return Trim(ReplaceAll(value, "枚", "")); }

} // namespace

TLionFXAPI::TLionFXAPI(const TSessionSettings& settings) : TTradeApiBase(settings) {}

// --- Log-on and log-off ------------------------------------------------------

bool TLionFXAPI::LogOn(const std::string& user, const std::string& password) {
    DetailLog("■■ LogOn In");
    // Without a browser, log-on fails at once and no attempt is made.
    if (!WebBrowser) return false;
    try {
        bool loggedOn = false;
        // Allows up to RetryLimit + 10 attempts, for example 13 when RetryLimit is 3. Each attempt
        // reloads LoginURL. A cancel or a failed navigation ends the whole log-on.
        for (int attempt = 1; attempt <= RetryLimit + 10 && !loggedOn; ++attempt) {
            if (CancelRequested()) return false;
            Log("ログインを試みます … " + std::to_string(attempt) + "回目");
            ReportCookies();
            if (!NavigateTo(LoginURL)) return false;
            const AttemptOutcome outcome = TryLogOnForm(user, password);
            if (outcome == AttemptOutcome::Failed) return false;
            loggedOn = outcome == AttemptOutcome::LoggedOn;
        }
        if (!loggedOn) return false;

        Log("ログイン成功。口座情報を取得します");
        // Access key 1 leads to the page whose divs hold the balance figures. The log-on result is
        // that of the final access key 0 click.
        if (!ClickLinkByAccessKey(1)) return false;
        ReadAccountFigures();
        const bool result = ClickLinkByAccessKey(0);
        DetailLog("■■ LogOn Out");
        return result;
    } catch (...) {
        return false;
    }
}

// Returns Failed only when a page wait fails. It returns LoggedOn when access key 5 can be
// clicked, and NextAttempt otherwise.
TLionFXAPI::AttemptOutcome TLionFXAPI::TryLogOnForm(const std::string& user, const std::string& password) {
    bool formFound = true;
    try {
        // Any throw while filling or submitting the form is taken to mean the log-on form is not
        // on the page.
        WebBrowser->SetValue(WebBrowser->ElementByNameOrId("id"), user);
        WebBrowser->SetValue(WebBrowser->ElementByNameOrId("password"), password);
        ClickFirstFormSubmit();
    } catch (...) {
        formFound = false;
    }
    if (!formFound) {
        // Not the log-on form: still logged on from before, or the site
        // ended the session. Either way, start over from the log-on page.
        if (!WaitIE(true)) return AttemptOutcome::Failed;
        // If neither log-off nor a Login.do link can be clicked, the method goes on to treat the
        // current page as the answer to a log-on.
        if (LogOff() || ClickLink("", "Login.do", true, false, false)) return AttemptOutcome::NextAttempt;
    }
    if (!WaitIE(true)) return AttemptOutcome::Failed;
    // The menu key 5 exists only for a logged-on user.
    if (ClickLinkByAccessKey(5)) return AttemptOutcome::LoggedOn;
    // A refused log-on leaves no log-off link: the page may stay as it is.
    LogOff();
    if (!WaitIE(false)) return AttemptOutcome::Failed;
    return AttemptOutcome::NextAttempt;
}

// Only writes the cookies for LoginURL to the detail log. A failure to read them is logged and
// ignored.
void TLionFXAPI::ReportCookies() {
    std::string cookies;
    try {
        cookies = WebBrowser->CookiesFor(LoginURL);
    } catch (...) {
        DetailLog("■failed to get buffer size.");
        return;
    }
    DetailLog(cookies.empty() ? "■cookie is not set for this site." : cookies);
}

// Balance is read from the div after "証拠金預託額" and BalancePL from the div after "有効証拠金額". The scan
// stops at the latter, and either field keeps its old value when its label is absent.
void TLionFXAPI::ReadAccountFigures() {
    const std::vector<std::string> divs = DivTexts();
    for (size_t i = 0; i + 1 < divs.size(); ++i) {
        if (divs[i].find("証拠金預託額") != std::string::npos) {
            Balance = static_cast<double>(WholeNumber(divs[i + 1]));
        } else if (divs[i].find("有効証拠金額") != std::string::npos) {
            BalancePL = static_cast<double>(WholeNumber(divs[i + 1]));
            break;
        }
    }
}

bool TLionFXAPI::LogOff() {
    // The access key 0 click's result is ignored. LogOff reports only whether the log-out link was
    // clicked.
    ClickLinkByAccessKey(0);
    return ClickLinkByText("ﾛｸﾞｱｳﾄ", false);
}

// --- Page reading --------------------------------------------------------------

std::vector<std::string> TLionFXAPI::DivTexts() {
    // Holds the texts of every div in page order. The readers pair index i as the label with i + 1
    // as its value.
    std::vector<std::string> texts;
    for (ElementHandle div : WebBrowser->ElementsByTag("div")) texts.push_back(WebBrowser->InnerText(div));
    return texts;
}

// Each anchor adds at most one pair, the first in kPairLinkTexts that its text contains. Pairs
// keep page order, and two links for the same pair add it twice.
std::vector<std::string> TLionFXAPI::CollectPairLinks() {
    std::vector<std::string> pairs;
    for (ElementHandle anchor : WebBrowser->ElementsByTag("a")) {
        const std::string text = WebBrowser->InnerText(anchor);
        for (const char* pair : kPairLinkTexts)
            if (text.find(pair) != std::string::npos) {
                pairs.push_back(pair);
                break;
            }
    }
    return pairs;
}

// An empty HeldPairs means visiting every listed pair rather than none. EnumUnits and PlaceOrder
// add entries.
void TLionFXAPI::UpdateAllPairsFlag() { HeldPairs.AllPairs = HeldPairs.Count() == 0; }

bool TLionFXAPI::Visits(const std::string& pairLink) const {
    return HeldPairs.AllPairs || HeldPairs.Contains(pairLink);
}

// --- Positions -------------------------------------------------------------------

bool TLionFXAPI::EnumTicket(TTicketArray& tickets) {
    DetailLog("■■ EnumTicket In");
    // tickets is cleared first. On a failure it may still hold the rows read before that point.
    tickets.clear();
    try {
        ClickLinkByAccessKey(0);
        if (!ClickLinkByAccessKey(3) || !ClickLinkByAccessKey(2)) return false;
        const std::vector<std::string> pairs = CollectPairLinks();
        UpdateAllPairsFlag();
        for (const std::string& pair : pairs) {
            if (!Visits(pair)) continue;
            if (!ClickLinkByText(pair, false)) return false;
            int pages = 0;
            // After each page is read, access key 2 is tried as the next page, and the list ends
            // when it cannot be clicked. kMaxListPages bounds each pair.
            do {
                if (++pages > kMaxListPages) {
                    LogListWithoutEnd();
                    return false;
                }
                ReadTicketsOfPage(pair, tickets);
                // Logs only the latest ticket read, once per page.
                if (!tickets.empty()) Log("[EnumTicket] " + TicketLine(tickets.back()));
            } while (ClickLinkByAccessKey(2));
            if (!ClickLinkByAccessKey(1)) return false;
        }
        const bool result = ClickLinkByAccessKey(0);
        DetailLog("■■ EnumTicket Out");
        return result;
    } catch (...) {
        return false;
    }
}

// Each "約定日時" label starts a new ticket whose id is the execution-time text. The side, price and
// remaining-size labels that follow fill that ticket until the next execution time. A side text
// other than "買" makes the ticket a sell.
void TLionFXAPI::ReadTicketsOfPage(const std::string& pairLink, TTicketArray& tickets) {
    const std::vector<std::string> divs = DivTexts();
    for (size_t i = 0; i + 1 < divs.size(); ++i) {
        const std::string& label = divs[i];
        const std::string& value = divs[i + 1];
        if (label.find("約定日時") != std::string::npos) {
            TTicket ticket;
            ticket.Ticket = value;
            ticket.Pair = WithoutSlash(pairLink);
            tickets.push_back(ticket);
        } else if (tickets.empty()) {
            // A figure before any execution time belongs to no position.
            continue;
        } else if (label.find("売買") != std::string::npos) {
            tickets.back().IsBuy = EqualsNoCase(value, "買");
        } else if (label.find("約定価格") != std::string::npos) {
            tickets.back().OpenRate = Trim(value);
        } else if (label.find("残数量") != std::string::npos) {
            // For example, "10枚" is stored as "10".
            tickets.back().Units = SizeText(value);
        }
    }
}

// units is cleared first. Only pairs with a non-zero net are pushed, and each of them is also
// added to HeldPairs.
bool TLionFXAPI::EnumUnits(TUnitSizeArray& units) {
    DetailLog("■■ EnumUnits In");
    units.clear();
    try {
        ClickLinkByAccessKey(0);
        if (!ClickLinkByAccessKey(5) || !ClickLinkByAccessKey(2)) return false;
        const std::vector<std::string> pairs = CollectPairLinks();
        UpdateAllPairsFlag();
        std::set<std::string> summarized; // pair links whose summary shows lots
        for (const std::string& pair : pairs) {
            if (CancelRequested()) return false;
            if (!Visits(pair)) continue;
            if (!ClickLinkByText(pair, false)) return false;
            int sum = 0;
            bool holds = false;
            if (!SumOfSummaryPage(pair, sum, holds)) return false;
            const std::string code = WithoutSlash(pair);
            Log("[EnumUnits] " + code + " = " + std::to_string(sum) + " Lot");
            // With buy 2 and sell 2 the sum is 0, so the pair is not reported. It still counts as
            // holding for the cross-check.
            if (sum != 0) {
                units.push_back(TUnitSize{sum, code});
                HeldPairs.Add(pair);
            }
            if (holds) summarized.insert(pair);
            if (!ClickLinkByAccessKey(2)) return false;
        }
        if (!ClickLinkByAccessKey(0) || !ListShowsPairs(summarized)) return false;
        DetailLog("■■ EnumUnits Out");
        return true;
    } catch (...) {
        return false;
    }
}

// The pairs linked on the position list must match the set whose summaries showed lots; duplicates
// collapse in the set. On a mismatch, FailRead gets both lists, for example "EUR/USD USD/JPY",
// with "なし" for an empty set.
bool TLionFXAPI::ListShowsPairs(const std::set<std::string>& summarized) {
    if (!ClickLinkByAccessKey(3) || !ClickLinkByAccessKey(2)) return false;
    const std::vector<std::string> links = CollectPairLinks();
    const std::set<std::string> listed(links.begin(), links.end());
    if (!ClickLinkByAccessKey(0)) return false;
    if (listed == summarized) return true;
    const auto names = [](const std::set<std::string>& pairs) {
        std::string text;
        for (const std::string& pair : pairs) text += (text.empty() ? "" : " ") + pair;
        return text.empty() ? std::string("なし") : text;
    };
    return FailRead("建玉ｻﾏﾘｰで建玉のある通貨ペア(" + names(summarized) + ")と建玉一覧の通貨ペア(" + names(listed) +
                    ")が一致しません");
}

// Every div containing "数量" is a size label, and its next div is the size. A label with "買" counts
// as buy, and any other as sell: buy 5 and sell 2 give 3. holds is only ever set, so the caller
// passes it in as false.
bool TLionFXAPI::SumOfSummaryPage(const std::string& pairLink, int& sum, bool& holds) {
    const std::vector<std::string> divs = DivTexts();
    long long net = 0;
    bool buyShown = false;
    bool sellShown = false;
    for (size_t i = 0; i + 1 < divs.size(); ++i) {
        if (divs[i].find("数量") == std::string::npos) continue;
        const long long lots = WholeNumber(SizeText(divs[i + 1]));
        const bool buy = divs[i].find("買") != std::string::npos;
        net += buy ? lots : -lots;
        holds = holds || lots != 0;
        (buy ? buyShown : sellShown) = true;
    }
    // A relabelled page would read as flat and the target be opened again.
    if (!buyShown || !sellShown)
        return FailRead("建玉ｻﾏﾘｰ(" + pairLink + ")に買数量と売数量の表示が見つかりません");
    // The BrowserError is caught by EnumUnits, which then returns false.
    if (net > INT32_MAX || net < INT32_MIN) throw BrowserError("net lots out of range");
    sum = static_cast<int>(net);
    return true;
}

// The pair is compared in slash-free form, ignoring case, so "usdjpy" can be listed.
bool TLionFXAPI::CanList(const std::string& pair) const {
    for (const char* link : kPairLinkTexts)
        if (EqualsNoCase(WithoutSlash(link), pair)) return true;
    return false;
}

// --- Orders ----------------------------------------------------------------------

void TLionFXAPI::ClickFirstFormSubmit() { WebBrowser->Click(FormField(FirstForm(), "submit")); }

// The side is chosen by checking the tradeSignAsString field whose value is "B" for a buy or "S"
// for a sell, ignoring case.
void TLionFXAPI::FillOrderForm(const std::string& pair, bool buy, const std::string& lotText) {
    const ElementHandle form = FirstForm();
    const std::string side = buy ? "B" : "S";
    WebBrowser->SetValue(FormField(form, "comCode"), ToUpperAscii(pair));
    bool sideChecked = false;
    for (ElementHandle field : WebBrowser->FormFields(form)) {
        if (WebBrowser->Attribute(field, "name") != "tradeSignAsString" ||
            !EqualsNoCase(WebBrowser->Value(field), side))
            continue;
        WebBrowser->SetChecked(field, true);
        sideChecked = true;
        break;
    }
    // Submitting with the form's preset side could trade the wrong way.
    if (!sideChecked) throw BrowserError("no side " + side + " on the order form");
    WebBrowser->SetValue(FormField(form, "straddlingAsString"), "0");
    WebBrowser->SetValue(FormField(form, "oexcSignAsString"), "00");
    WebBrowser->SetValue(FormField(form, "orderCount"), lotText);
    WebBrowser->Click(FormField(form, "submit"));
}

// The second wait runs only when the first one succeeds.
bool TLionFXAPI::WaitTwice() { return WaitIE(true) && WaitIE(true); }

// holding, moved and the tag are not used. A lots value of 0 takes its size from
// ComputeLots(ratio). A failed navigation returns false before any order is sent. A throw while
// ordering goes to RecoverFromOrderError, whose result is ignored.
bool TLionFXAPI::OpenPosition(const std::string& pair, bool buy, int lots, pugi::xml_node, pugi::xml_node,
                              const std::string&, double ratio) {
    DetailLog("■■ OpenPosition In");
    try {
        ClickLinkByAccessKey(0);
        if (!ClickLinkByAccessKey(3) || !ClickLinkByAccessKey(1) || !ClickLinkByAccessKey(1)) return false;
    } catch (...) {
        return false;
    }
    bool result = false;
    try {
        const std::string lotText = lots == 0 ? ComputeLots(ratio) : std::to_string(lots);
        result = PlaceOrder(pair, buy, lotText);
    } catch (...) {
        RecoverFromOrderError();
        return false;
    }
    DetailLog("■■ OpenPosition Out");
    return result;
}

// The pair is added to HeldPairs once the first submit is answered and before the confirmation.
// That way the next reads visit it even if the confirmation's outcome is lost.
bool TLionFXAPI::PlaceOrder(const std::string& pair, bool buy, const std::string& lotText) {
    FillOrderForm(pair, buy, lotText);
    if (!WaitTwice()) return Unconfirmed();
    HeldPairs.Add(pair);
    ClickFirstFormSubmit(); // the confirmation page
    if (!WaitTwice()) return Unconfirmed();
    // A Login.do link after the confirmation means the session ended. OrderOutcomeUnknown is set
    // and the method logs on again.
    if (ClickLink("", "Login.do", true, false, false)) {
        // The site ended the session under the order: whether it went
        // through is unknown until the positions are read again.
        Log("再ログインを要求されました。再ログインします");
        OrderOutcomeUnknown = true;
        LogOnAndCheck();
        return false;
    }
    return ClickLinkByAccessKey(0);
}

bool TLionFXAPI::RecoverFromOrderError() {
    try {
        // The page before may answer a form; it is not sent again.
        WebBrowser->GoBack();
        // When the wait fails and AnswerLost is not set, recovery still goes on to click access
        // key 0.
        if (!WaitIE(true) && AnswerLost) return Unconfirmed();
        ClickLinkByAccessKey(0);
        return true;
    } catch (...) {
        // Nothing more to try; the order's outcome is left to the next read.
        DetailLog("注文画面からの復帰に失敗しました");
        return false;
    }
}

// The lot count is ignored, and the whole ticket's position is closed.
bool TLionFXAPI::ClosePosition(const TTicket& ticket, int) {
    DetailLog("■■ ClosePosition In");
    Log("[ClosePosi] " + TicketLine(ticket));
    try {
        ClickLinkByAccessKey(0);
        if (!ClickLinkByAccessKey(3) || !ClickLinkByAccessKey(2)) return false;
        if (!ClickLinkByText(WithSlash(ticket.Pair), false)) return false;
        const SearchOutcome found = OpenCloseFormOf(ticket);
        if (found == SearchOutcome::Failed) return false;
        if (found == SearchOutcome::NotFound) {
            Log("error! Ticket=" + ticket.Ticket +
                "を決済しようとしましたが、ポジション一覧の最終ページまで行ってもTicketが見当たりません. "
                "このTicketのClose処理は中止します");
            return false;
        }
        if (!ConfirmClose()) return false;
        const bool result = ClickLinkByAccessKey(0);
        DetailLog("■■ ClosePosition Out");
        return result;
    } catch (...) {
        LogUnexpectedError();
        return false;
    }
}

// Returns Found after clicking a "決済" link on the page where a "約定日時" div is followed by one
// containing the ticket text. NotFound means the last page was reached without a match. Failed
// means the page limit was hit or the click failed.
TLionFXAPI::SearchOutcome TLionFXAPI::OpenCloseFormOf(const TTicket& ticket) {
    // An empty ticket text would match the first position of any page.
    if (ticket.Ticket.empty()) return SearchOutcome::NotFound;
    int pages = 0;
    do {
        if (++pages > kMaxListPages) {
            LogListWithoutEnd();
            return SearchOutcome::Failed;
        }
        const std::vector<std::string> divs = DivTexts();
        for (size_t i = 0; i + 1 < divs.size(); ++i) {
            if (divs[i].find("約定日時") == std::string::npos ||
                divs[i + 1].find(ticket.Ticket) == std::string::npos)
                continue;
            return ClickLinkByText("決済", true) ? SearchOutcome::Found : SearchOutcome::Failed;
        }
    } while (ClickLinkByAccessKey(2));
    return SearchOutcome::NotFound;
}

void TLionFXAPI::LogListWithoutEnd() {
    Log("error! ポジション一覧のページが終わりません (" + std::to_string(kMaxListPages) + "ページ)");
}

// The result is true when both submits are answered. Otherwise it is the result of Unconfirmed.
bool TLionFXAPI::ConfirmClose() {
    const ElementHandle form = FirstForm();
    WebBrowser->SetValue(FormField(form, "oexcSignAsString"), "00");
    WebBrowser->Click(FormField(form, "submit"));
    if (!WaitTwice()) return Unconfirmed();
    ClickFirstFormSubmit(); // the confirmation page
    return WaitTwice() || Unconfirmed();
}
