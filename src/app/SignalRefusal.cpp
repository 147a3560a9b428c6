/*
 * Checks a received signal file before trading and, when it is defective, refuses it and tells the
 * user once per version of the file. The identity of the last refused file is kept in a
 * function-local static. If the same unchanged file comes back, only a detail line is logged. A
 * changed or different defective file is announced again in the activity log, and by mail when
 * asked. ShownSignalPath shortens paths for these messages and for other callers.
 */
#include "app/SignalRefusal.h"

#include "app/NoticeMail.h"
#include "base/AkUnit.h"
#include "base/Log.h"
#include "documents/SignalDocument.h"

#include <filesystem>
#include <system_error>

namespace {

// The file as it is now: a re-sent signal under the same name differs in
// size or time, and is judged again.
std::string FileIdentity(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    const auto time = std::filesystem::last_write_time(path, error);
    // An example identity is "path|size|ticks", so a file rewritten under the same name with a new
    // size or write time gets a new identity.
    return path + "|" + std::to_string(size) + "|" + std::to_string(time.time_since_epoch().count());
}

std::string DefectText(const std::string& path, SignalDefect defect)
{
    switch (defect) {
    case SignalDefect::Unreadable:
        return "XMLとして読み込めません";
    case SignalDefect::NoHoldPositionSummary:
        return "ポジション情報(HoldPositionSummary)がありません";
    default: {
        pugi::xml_document signal;
        LoadSignalDocument(path, signal);
        // Other defects are slot rule breaches: the document is loaded again and the breach text
        // comes from its HoldPositionSummary.
        return FirstSlotRuleBreach(HoldPositionSummaryOf(signal));
    }
    }
}

void Announce(const std::string& path, SignalDefect defect, bool mailReports)
{
    const std::string line = "■ [重要] 受信したシグナル " + ShownSignalPath(path) + " は" + DefectText(path, defect) +
                             "。誤った売買を防ぐため自動売買を行わず、ポジションはそのままにします";
    const std::string next = "次に正しいシグナルを受信した時点で、自動的に自動売買を行います";
    AddLog(line);
    AddLog(next);
    // The mail carries the same two lines joined by CR LF.
    if (mailReports)
        QueueNoticeMail("シグナルに異常があるため自動売買を見送りました", line + "\r\n" + next);
}

} // namespace

bool RefuseBrokenSignal(const std::string& path, bool mailReports)
{
    // Only the latest refused identity is remembered. A good signal in between does not clear it,
    // so returning to the same unchanged broken file stays quiet.
    static std::string lastRefused;
    const SignalDefect defect = InspectSignalFile(path);
    if (defect == SignalDefect::None)
        return false;
    const std::string identity = FileIdentity(path);
    if (identity == lastRefused) {
        AddDetailLog("異常なシグナル " + path + " は引き続き自動売買に使いません");
        return true;
    }
    lastRefused = identity;
    Announce(path, defect, mailReports);
    return true;
}

std::string ShownSignalPath(const std::string& path)
{
    std::string shown = std::filesystem::path(path).generic_string();
    // ProgramFolder ends with '/', so "/opt/p/AutoTrade/SignalLog/x.xml" with folder "/opt/p/"
    // shows as "AutoTrade/SignalLog/x.xml". Paths outside the folder are shown whole.
    if (shown.rfind(ProgramFolder(), 0) == 0)
        shown.erase(0, ProgramFolder().size());
    return shown;
}
