// The trade run at window level: the window leaves the tray and shows the
// activity log for the run, the newest signal file is traded on every
// enabled account, and whatever happens the window is put back as it was.

#include "app/ui/PellagoUnit1.h"

#include "app/SignalRefusal.h"
#include "base/AkUnit.h"
#include "base/Log.h"
#include "app/ui/MailWiring.h"
#include "app/ui/HomePcWiring.h"
#include "app/ui/RadioGroup.h"
#include "app/ui/TrayIcon.h"
#include "app/NoticeMail.h"
#include "app/ui/WindowSessions.h"
#include "broker/DialogWatchdog.h"
#include "trading/RunUpdateAccount.h"
#include "trading/SignalFiles.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <exception>

namespace {

// The RadioGroup1 index selected while a run is in progress.
constexpr int kActivityLogMode = 1;

// "■ 最新のシグナル AutoTrade/SignalLog/2025/0105.xmlを元に": where the file
// lies, relative to the program folder, then its name.
std::string SignalFileLine(const std::string& signalPath)
{
    return "■ 最新のシグナル " + ShownSignalPath(signalPath) + "を元に";
}

} // namespace

TradeRunResult TPellagoForm::RunAutoTrade(bool byHand)
{
    TrayIcon& tray = homePc_->Tray();
    // The window is sent back to the tray at the end only when it was there at the start.
    const bool leftTray = tray.InTray();
    if (leftTray)
        tray.FromTray();
    // The log mode in use is saved before the switch so it can be restored afterwards.
    const int logMode = RadioGroup1->itemIndex();
    // A run started by hand goes through LockForRun, which also takes the mode. An unattended run
    // only switches the radio selection.
    if (byHand)
        LockForRun(false, kActivityLogMode);
    else
        RadioGroup1->setItemIndex(kActivityLogMode);

    TradeRunResult result = TradeRunResult::Failed;
    // Any exception is logged and the result stays Failed, so the window is still restored below.
    try {
        result = TradeNewestSignal();
    } catch (const std::exception& error) {
        AddDetailLog(std::string("■■RunAutoTrade Error! ") + error.what());
    } catch (...) {
        AddDetailLog("■■RunAutoTrade Error!");
    }

    if (byHand)
        LockForRun(true, logMode);
    else
        RadioGroup1->setItemIndex(logMode);
    // The HTML drawing timer is started again after every run, whatever the result.
    DrawHtmlTimer->start();
    if (leftTray)
        tray.ToTray();
    return result;
}

TradeRunResult TPellagoForm::TradeNewestSignal()
{
    const std::string signalPath = LatestSignalFile();
    if (signalPath.empty()) {
        AddLog("まだシグナルを一度も受信していませんので、自動売買はできません");
        return TradeRunResult::NoSignal;
    }
    // A refused signal returns before the "newest signal" lines are logged, so the refusal
    // messages stand alone.
    if (RefuseBrokenSignal(signalPath, CheckBox1->isChecked()))
        return TradeRunResult::SignalRefused;
    AddLog(SignalFileLine(signalPath));
    AddLog("■ 自動売買を実行します");

    // The sessions object lives until this method returns, which covers the whole RunUpdateAccount
    // call that uses its Environment.
    const WindowSessions sessions(*this, true);
    TRunUpdateAccountSetup setup;
    setup.CancelFlag = &CancelRequested;
    // When CheckBox10 is checked, the run is not in real mode.
    setup.RealMode = !CheckBox10->isChecked();
    setup.Sessions = sessions.Environment();
    setup.ActivityLog = [](const std::string& text) { AddLog(text); };
    setup.DetailLog = [](const std::string& text) { AddDetailLog(text); };
    setup.ShowCancelButton = [this](bool shown) {
        CancelButton->setEnabled(shown);
        CancelButton->setVisible(shown);
        if (shown)
            CancelButton->raise();
    };
    setup.ResetWatchdogClicks = [] { ProgramDialogWatchdog().ResetAttempts(); };
    // Reports always go to the mail sink, while notices are queued only when CheckBox1 (mail) is
    // checked.
    setup.ReportMail = Mail().ReportSink();
    if (CheckBox1->isChecked())
        setup.Notice = [](const std::string& subject, const std::string& body) { QueueNoticeMail(subject, body); };
    return RunUpdateAccount(signalPath, AccountXmlPath, setup) ? TradeRunResult::Done : TradeRunResult::Failed;
}
