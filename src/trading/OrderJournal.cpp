/*
 * Keeps the CSV order journal. Each entry becomes one 12-field line, CSV-quoted and converted to
 * CP932 with a CRLF ending, and is appended through AppendDurably. The header goes in only when
 * the file is empty. NextNumber reads the file once for the highest number, then counts up in
 * memory. Entries reads the whole file back, skips lines that do not parse, and folds lines
 * sharing a number into the first one, taking the outcome and message from the last. Two tables
 * map kinds and outcomes to their texts in both directions.
 */
#include "trading/OrderJournal.h"

#include "base/AkUnit.h"
#include "base/Clock.h"
#include "base/TextCodec.h"

#include <array>
#include <filesystem>
#include <map>
#include <utility>

namespace {

// Column order must match the indices in LineOf and ParseLine; kFields is its count.
const char* const kHeader = "番号,時刻,シグナル,口座,UniqueNumber,試行,通貨ペア,売買,Lot,Ticket,結果,メッセージ";
constexpr std::size_t kFields = 12;

const std::array<std::pair<TOrderKind, const char*>, 4> kKinds = {{{TOrderKind::NewBuy, "新規買"},
                                                                   {TOrderKind::NewSell, "新規売"},
                                                                   {TOrderKind::CloseBuy, "決済(買建玉)"},
                                                                   {TOrderKind::CloseSell, "決済(売建玉)"}}};
// First-read lines put these texts in the kind and outcome columns; ParseLine recognises them by
// the kind column alone.
const char* const kFirstReadKind = "建玉(読取)";
const char* const kFirstReadOutcome = "記録";

const std::array<std::pair<TOrderOutcome, const char*>, 4> kOutcomes = {{{TOrderOutcome::Sent, "送信"},
                                                                         {TOrderOutcome::Confirmed, "成功"},
                                                                         {TOrderOutcome::Unconfirmed, "成否不明"},
                                                                         {TOrderOutcome::Failed, "失敗"}}};

// A field as CSV writes it: quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    // Example: a"b,c is written as "a""b,c".
    return "\"" + ReplaceAll(text, "\"", "\"\"") + "\"";
}

std::vector<std::string> SplitCsvLine(const std::string& line)
{
    // Starts with one field, so an empty line yields one empty field and fails the kFields check.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Inside quotes a doubled quote becomes one quote; any other quote toggles quoting and is
        // not kept.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::string LineOf(const TJournalEntry& e)
{
    const std::vector<std::string> fields = {std::to_string(e.Number), e.Time, e.Signal, e.Account, e.UniqueNumber,
                                             std::to_string(e.Attempt), e.Order.Pair,
                                             e.FirstRead ? kFirstReadKind : OrderKindText(e.Order.Kind),
                                             std::to_string(e.Order.Lots), e.Order.Ticket,
                                             e.FirstRead ? kFirstReadOutcome : OrderOutcomeText(e.Outcome), e.Message};
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i == 0 ? "" : ",") + CsvField(fields[i]);
    return line;
}

template <class Value, std::size_t N>
bool FromText(const std::array<std::pair<Value, const char*>, N>& table, const std::string& text, Value& value)
{
    for (const auto& [candidate, name] : table)
        if (text == name) {
            value = candidate;
            return true;
        }
    return false;
}

bool ParseLine(const std::string& line, TJournalEntry& e)
{
    const std::vector<std::string> f = SplitCsvLine(line);
    long long number = 0;
    long long attempt = 0;
    long long lots = 0;
    if (f.size() != kFields || !TryParseInteger(f[0], number) || !TryParseInteger(f[5], attempt) ||
        !TryParseInteger(f[8], lots))
        return false;
    e.FirstRead = f[7] == kFirstReadKind;
    // A first-read line skips both tables, and its Outcome stays at the default Sent.
    if (!e.FirstRead && (!FromText(kKinds, f[7], e.Order.Kind) || !FromText(kOutcomes, f[10], e.Outcome)))
        return false;
    e.Number = number;
    e.Time = f[1];
    e.Signal = f[2];
    e.Account = f[3];
    e.UniqueNumber = f[4];
    e.Attempt = static_cast<int>(attempt);
    e.Order.Pair = f[6];
    e.Order.Lots = static_cast<int>(lots);
    e.Order.Ticket = f[9];
    e.Message = f[11];
    return true;
}

} // namespace

std::string OrderKindText(TOrderKind kind)
{
    for (const auto& [candidate, name] : kKinds)
        if (candidate == kind)
            return name;
    // A kind missing from the table is written as empty text, which ParseLine then rejects.
    return "";
}

std::string OrderOutcomeText(TOrderOutcome outcome)
{
    for (const auto& [candidate, name] : kOutcomes)
        if (candidate == outcome)
            return name;
    return "";
}

std::string ExecutionsPath()
{
    return ProgramFolder() + "AutoTrade/Executions.csv";
}

TOrderJournal::TOrderJournal(std::string path) : path_(std::move(path)) {}

bool TOrderJournal::RecordFirstRead(TJournalEntry& entry)
{
    entry.FirstRead = true;
    return RecordSending(entry);
}

bool TOrderJournal::RecordSending(TJournalEntry& entry)
{
    // The number is given before writing, but next_ moves on only after a successful write, so a
    // failed line's number is used again.
    entry.Number = NextNumber();
    entry.Time = FormatTimeStamp(Now());
    entry.Outcome = TOrderOutcome::Sent;
    if (!Append(entry))
        return false;
    ++next_;
    return true;
}

bool TOrderJournal::RecordOutcome(const TJournalEntry& entry, TOrderOutcome outcome, const std::string& message)
{
    // The copy keeps the number, so Entries folds this line onto the sending line.
    TJournalEntry answered = entry;
    answered.Time = FormatTimeStamp(Now());
    answered.Outcome = outcome;
    answered.Message = message;
    return Append(answered);
}

bool TOrderJournal::Append(const TJournalEntry& entry)
{
    try {
        EnsureDir(std::filesystem::path(path_).parent_path().string());
        std::string bytes;
        // The header is written in the same append as the first line.
        if (FileSizeOf(path_) == 0)
            bytes = Utf8ToCp932(kHeader) + "\r\n";
        return AppendDurably(path_, bytes + Utf8ToCp932(LineOf(entry)) + "\r\n");
    } catch (...) {
        return false;
    }
}

long long TOrderJournal::NextNumber()
{
    // Read once per object. Example: lines numbered up to 7 give 8; an empty or unreadable file
    // gives 1.
    if (next_ == 0) {
        next_ = 1;
        for (const TJournalEntry& entry : Entries())
            next_ = std::max(next_, entry.Number + 1);
    }
    return next_;
}

std::vector<TJournalEntry> TOrderJournal::Orders() const
{
    std::vector<TJournalEntry> orders = Entries();
    std::erase_if(orders, [](const TJournalEntry& entry) { return entry.FirstRead; });
    return orders;
}

std::vector<TJournalEntry> TOrderJournal::Entries() const
{
    std::string bytes;
    if (!ReadFileBytes(path_, bytes))
        return {};
    std::vector<TJournalEntry> orders;
    std::map<long long, std::size_t> index;
    for (const std::string& raw : SplitLines(Cp932ToUtf8(bytes))) {
        TJournalEntry entry;
        if (!ParseLine(raw, entry))
            continue;
        const auto found = index.find(entry.Number);
        // The first line of a number keeps its place and time; later lines change only the outcome
        // and message.
        if (found == index.end()) {
            index[entry.Number] = orders.size();
            orders.push_back(entry);
        } else {
            orders[found->second].Outcome = entry.Outcome;
            orders[found->second].Message = entry.Message;
        }
    }
    return orders;
}
