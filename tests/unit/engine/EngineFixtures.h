/*
 * Builds the inputs of the engine tests as text and in memory: a log sink that records each line,
 * session settings and sessions over a shared InMemoryBook, and account and signal XML put
 * together from plain structs. AccountDocumentXml and SignalXml take the same list of SignalSystem
 * values. A test passes one list to both so the portfolio and the signal stay in step. Values are
 * written as given; only text passed through Escaped or Scrambled is transformed.
 */
#pragma once
// Building blocks of the engine tests: a captured log, sessions at the
// in-memory broker, and account and signal documents written as XML text.

#include "base/Angou.h"
#include "broker/TradeApiBase.h"
#include "fakes/InMemoryBroker.h"
#include "documents/XmlFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace enginetest {

struct LogCapture {
    std::vector<std::string> lines;
    // The sink captures this, so the LogCapture must outlive any session or run that holds it.
    SessionLog Sink() {
        return [this](const std::string& text) { lines.push_back(text); };
    }
    // Has needs an exact line; CountContaining counts every line that contains the part.
    bool Has(const std::string& text) const {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    int CountContaining(const std::string& part) const {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        }));
    }
};

// Lot and unit sizes go in as strings, as the settings hold them. cancel defaults to null, meaning
// no cancel flag.
inline TSessionSettings Settings(const std::string& name, LogCapture& log, const bool* cancel = nullptr) {
    TSessionSettings s;
    s.UserName = "user";
    s.Password = "pw1";
    s.AccountName = name;
    s.MinLotSize = "1";
    s.MaxLotSize = "10";
    s.AccountBaseUnitSize = "10000";
    s.AccountBaseCurrency = "JPY";
    s.OnLog = log.Sink();
    s.CancelFlag = cancel;
    return s;
}

// The book is shared, so sessions made over one book see and change the same positions.
inline TSessionPtr<InMemoryBroker> Session(std::shared_ptr<InMemoryBook> book, LogCapture& log,
                                           const std::string& name = "外為オンライン") {
    return TTradeApiBase::Create<InMemoryBroker>(Settings(name, log), book);
}

// One account of the document. Its leverages are per "PAIR/System".
struct AccountSpec {
    std::string name;
    std::string unique;
    bool counterTradeIsClose = true;
    std::string maxLot = "10";
    // This is text rather than a bool, so a test can write a value that is neither True nor False.
    std::string enabled = "True";
    std::string password = "pw1";
    std::string subPassword;  // empty: no SubPassword element
    std::string nowPassword = "Password";
    std::string virtualBalanceMode = "False";
    std::string virtualBalance = "0";
    std::string unitSize = "10000";
    std::string maxLeverage; // empty: no MaxLeverage element
    std::string lastBalance = "1000000"; // the balance the last run recorded
    std::map<std::string, std::string> leverages;
};

struct SignalSystem {
    std::string pair;
    std::string system;
    int positionCount;
    int useSystemCount;
};

// Replaces the four characters that would break element text or a double-quoted attribute;
// apostrophes pass through unchanged.
inline std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

inline std::string Scrambled(const std::string& text) { return Escaped(AngouEncodeText(text)); }

inline std::string AccountXml(const AccountSpec& a) {
    // The name, unique number, enabled flag, lot and unit sizes and balance are inserted
    // unescaped, so they must be text that is already safe in XML.
    std::string xml = "<Account Name=\"" + a.name + "\">";
    xml += "<Enabled>" + a.enabled + "</Enabled>";
    xml += "<UserName>" + Scrambled("user") + "</UserName>";
    xml += "<Password>" + Scrambled(a.password) + "</Password>";
    if (!a.subPassword.empty()) xml += "<SubPassword>" + Scrambled(a.subPassword) + "</SubPassword>";
    xml += "<NowPassword>" + a.nowPassword + "</NowPassword>";
    xml += "<LOU>" + Scrambled("://127.0.0.1/login") + "</LOU>";
    xml += "<AccountBaseCurrency>JPY</AccountBaseCurrency><AccountBaseUnitSize>" + a.unitSize + "</AccountBaseUnitSize>";
    if (!a.maxLeverage.empty()) xml += "<MaxLeverage>" + a.maxLeverage + "</MaxLeverage>";
    xml += "<MinLotSize>1</MinLotSize><MaxLotSize>" + a.maxLot + "</MaxLotSize><Slippage>3</Slippage>";
    xml += std::string("<CounterTradeIsClose>") + (a.counterTradeIsClose ? "True" : "False") +
           "</CounterTradeIsClose>";
    xml += "<AutoModelCase>False</AutoModelCase><AutoModelRatio>1</AutoModelRatio>";
    xml += "<VirtualBalanceMode>" + a.virtualBalanceMode + "</VirtualBalanceMode>";
    xml += "<VirtualBalance>" + Escaped(a.virtualBalance) + "</VirtualBalance>";
    // Apart from the balance, today's and yesterday's figures are fixed values.
    xml += "<Today><Balance>" + a.lastBalance + "</Balance><BalancePL>6</BalancePL><PL>1</PL><PositionCount>2</PositionCount></Today>";
    xml += "<Yesterday><Balance>0</Balance><BalancePL>0</BalancePL><PL>0</PL><PositionCount>0</PositionCount></Yesterday>";
    xml += "<Status><HoldPosition/><MovedPosition><Old/></MovedPosition></Status>";
    xml += "<UniqueNumber Visible=\"False\">" + a.unique + "</UniqueNumber></Account>";
    return xml;
}

// Portfolio groups and items come from the signal's systems; each account's
// leverage for a system is taken from its spec (none: no leverage element).
inline std::string AccountDocumentXml(const std::vector<AccountSpec>& accounts,
                                      const std::vector<SignalSystem>& systems) {
    // order keeps the pairs in first-seen order, since the map alone would sort them.
    std::map<std::string, std::vector<std::string>> groups;
    std::vector<std::string> order;
    for (const SignalSystem& s : systems) {
        if (!groups.count(s.pair)) order.push_back(s.pair);
        groups[s.pair].push_back(s.system);
    }
    std::string xml = "<root><AccountSummary><Today><Balance>0</Balance><BalancePL>0</BalancePL><PL>0</PL>"
                      "</Today><Yesterday/><LatestUpdate/></AccountSummary><Portfolio>";
    for (const std::string& pair : order) {
        xml += "<Group Name=\"" + pair + "\">";
        for (const std::string& system : groups[pair]) {
            // Every item is written with MaxPosi 0.
            xml += "<Item Name=\"" + system + "\" Demo=\"True\" RealModel=\"1\" DemoModel=\"1\" MaxPosi=\"0\">";
            for (const AccountSpec& a : accounts) {
                // Only accounts with a leverage for "PAIR/System" get an element, named UN plus
                // the unique number, for example <UN40002>6</UN40002>.
                auto lev = a.leverages.find(pair + "/" + system);
                if (lev != a.leverages.end())
                    xml += "<UN" + a.unique + " Visible=\"False\">" + lev->second + "</UN" + a.unique + ">";
            }
            xml += "</Item>";
        }
        xml += "</Group>";
    }
    xml += "</Portfolio><Accounts>";
    for (const AccountSpec& a : accounts) xml += AccountXml(a);
    return xml + "</Accounts></root>";
}

inline std::string SignalXml(const std::vector<SignalSystem>& systems) {
    std::string xml = "<Signal><FileName>0105.xml</FileName><HoldPositionSummary>";
    std::string open;
    // Systems of one pair must be next to each other; a pair that comes back after another pair is
    // opened as a second element.
    for (const SignalSystem& s : systems) {
        if (s.pair != open) {
            if (!open.empty()) xml += "</" + open + ">";
            xml += "<" + s.pair + ">";
            open = s.pair;
        }
        xml += "<" + s.system + " UseSystemCount=\"" + std::to_string(s.useSystemCount) +
               "\" PositionCount=\"" + std::to_string(s.positionCount) + "\"/>";
    }
    if (!open.empty()) xml += "</" + open + ">";
    // The file name is always 0105.xml, and an empty HoldPosition follows the summary.
    return xml + "</HoldPositionSummary><HoldPosition/></Signal>";
}

inline void Parse(const std::string& xml, pugi::xml_document& doc) {
    // On failure the XML text is printed. Being a fatal assertion inside a helper, it returns from
    // Parse only, not from the calling test.
    ASSERT_TRUE(ParseXmlBytes(xml, doc)) << xml;
}

} // namespace enginetest
