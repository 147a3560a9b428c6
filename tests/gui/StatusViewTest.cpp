// The status view in the real browser engine: pages replace only the body,
// charts come from the program's own renderer, special links act instead of
// navigating, and the in/out grid writes what the user typed.

#include "GuiTest.h"

#include "reporting/ui/StatusPages.h"
#include "reporting/ui/StatusView.h"
#include "support/StatusFixtures.h"

#include <QAction>
#include <QCheckBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

using namespace guitest;
using statusfixture::Account;
using statusfixture::System;

namespace {

// The value of a script run beside the page's own (whose scripts are off).
QVariant Evaluate(QWebEngineView* view, const QString& script)
{
    QVariant result;
    bool done = false;
    // Runs in ApplicationWorld, apart from the page's own scripts; the answer comes back through a
    // callback, so the event loop is spun for up to 10 s, and on time-out a warning is printed and
    // an empty QVariant returned, which makes the caller's comparison fail instead of hang.
    view->page()->runJavaScript(
        script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
            result = value;
            done = true;
        });
    if (!QTest::qWaitFor([&] { return done; }, 10000)) qWarning("script did not answer: %s", qPrintable(script));
    return result;
}

QString BodyText(QWebEngineView* view)
{
    // Before a page has loaded, document.body can be null; the script then gives an empty string,
    // so callers can simply poll until the text appears.
    return Evaluate(view, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
}

} // namespace

class StatusViewTest : public WindowTest {
    Q_OBJECT

private slots:
    void init()
    {
        openWindow();
        // A fixed size and an exposed window let the engine lay out the page and load its images.
        window_->resize(900, 700);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() { closeWindow(); }

    void mainPageKeepsTheHeadAndShowsChartsDrawnByTheProgram()
    {
        statusfixture::Program program(home_->dir.path());
        // One account and one pair with 40 history lines give the main page something to chart.
        program.WriteAccounts({Account{}}, {{"USDJPY", "Breakout", 1, 2, {{"1", "2"}}}});
        program.WriteHistory(statusfixture::HistoryText(40));
        QWebEngineView* view = window_->WebBrowser1;
        window_->Status().DrawMainStatusPage();
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(view).contains(QStringLiteral("口座ステータス一覧")), 10000);
        // The first style sheet still has its 23 rules after the body has been drawn.
        QCOMPARE(Evaluate(view, QStringLiteral("document.styleSheets[0].cssRules.length")).toInt(), 23);
        // Every chart arrives at the size its request asked for.
        const QString loaded = QStringLiteral(
            "Array.from(document.images).filter(i => i.complete && "
            "i.naturalWidth == /chs=(\\d+)x/.exec(i.src)[1]).length");
        // The script reads the width from the chs= parameter of each image's URL; an image asking
        // for chs=300x150 counts only once it has loaded at 300 px wide, and four must do so.
        QTRY_COMPARE_WITH_TIMEOUT(Evaluate(view, loaded).toInt(), 4, 10000);
    }

    void specialLinksActInsteadOfNavigating()
    {
        QWebEngineView* view = window_->WebBrowser1;
        // Every special link is clicked from a script, and the page's URL must stay at this
        // address afterwards, which shows that no navigation took place.
        const QUrl document(QStringLiteral("pellago://charts/"));
        window_->PageControl1->setCurrentIndex(3);
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(view).contains(QStringLiteral("ユーザー設定")), 10000);

        // The Mail_Tab link switches PageControl1 to tab 4, whose settings page is then drawn.
        Evaluate(view, QStringLiteral("document.querySelector('a[href=\"Mail_Tab\"]').click()"));
        QTRY_COMPARE(window_->PageControl1->currentIndex(), 4);
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(view).contains(QStringLiteral("メール設定")), 10000);
        QCOMPARE(view->page()->url(), document);

        // The SendTrouble link on the help page must trigger the send_log action exactly once.
        QSignalSpy report(window_->send_log, &QAction::triggered);
        window_->Status().DrawHelpPage(THelpPage::FunctionCheck);
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(view).contains(QStringLiteral("機能チェックについて")), 10000);
        Evaluate(view, QStringLiteral("document.querySelector('a[href=\"SendTrouble\"]').click()"));
        QTRY_COMPARE(report.count(), 1);
        QCOMPARE(view->page()->url(), document);

        // A link out of the program goes to the desktop's browser.
        statusfixture::Program program(home_->dir.path());
        program.WriteAccounts({Account{}}, {});
        QList<QUrl> opened;
        // The opener is swapped for a recorder, so the target=_blank link's URL is caught without
        // starting a desktop browser.
        window_->Status().View().SetExternalOpener([&](const QUrl& url) { opened << url; });
        window_->Status().DrawInOutPage();
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(view).contains(QStringLiteral("使い方の詳細はこちら")), 10000);
        Evaluate(view, QStringLiteral("document.querySelector('a[target=_blank]').click()"));
        QTRY_COMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:9/inout.html"))});
        QCOMPARE(view->page()->url(), document);
    }

    void settingsTabsShowTheirOwnHelpOpenedAtTheTop()
    {
        QWebEngineView* view = window_->WebBrowser1;
        // Button14 opens the settings; each tab of PageControl2 draws its own help.
        window_->Button14->click();
        window_->PageControl2->setCurrentIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(view).contains(QStringLiteral("機能チェックについて")), 10000);
        // The body is stretched to 5000 px because a page shorter than the view cannot scroll;
        // scrollY must then leave 0 before the tab changes.
        Evaluate(view, QStringLiteral("document.body.style.minHeight = '5000px'; window.scrollTo(0, 3000);"));
        QTRY_VERIFY_WITH_TIMEOUT(Evaluate(view, QStringLiteral("window.scrollY")).toInt() > 0, 10000);

        window_->PageControl2->setCurrentIndex(3);
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(view).contains(QStringLiteral("その他の設定について")), 10000);
        // Tab 3's help must replace tab 1's text and start back at the top.
        QVERIFY(!BodyText(view).contains(QStringLiteral("機能チェックについて")));
        QTRY_COMPARE_WITH_TIMEOUT(Evaluate(view, QStringLiteral("window.scrollY")).toInt(), 0, 10000);
    }

    void modelCaseTabShowsTheVirtualFundsPageAndLocksAnAccountWithoutFunds()
    {
        statusfixture::Program program(home_->dir.path());
        Account empty;
        // A balance of "0" is the account without funds.
        empty.balance = "0";
        program.WriteAccounts({empty}, {});
        // Counts the visible top-level message boxes, that is, the notices on screen.
        auto notices = [] {
            int count = 0;
            for (QWidget* widget : QApplication::topLevelWidgets())
                count += qobject_cast<QMessageBox*>(widget) && widget->isVisible();
            return count;
        };
        window_->Button14->click();
        window_->PageControl2->setCurrentIndex(2);
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(window_->WebBrowser1).contains(QStringLiteral("LionFX 仮想資金ステータス")),
                                 10000);
        // On the virtual funds tab CheckBox23 is locked for this account and CheckBox29 stays
        // usable, with one notice shown.
        QVERIFY(!window_->CheckBox23->isEnabled());
        QVERIFY(window_->CheckBox29->isEnabled());
        QCOMPARE(notices(), 1);
        // A redraw must not raise the notice again; the count is held at 1 for 200 ms after the
        // timer has fired.
        window_->DrawHtmlTimer->start(); // as the tab's edits ask for a redraw
        QTRY_VERIFY(!window_->DrawHtmlTimer->isActive());
        QVERIFY(testsupport::HoldsFor([&] { return notices() == 1; }, 200));
    }

    void inOutGridWritesWhatWasTypedAndKeepsWhatItCannotShow()
    {
        statusfixture::Program program(home_->dir.path());
        program.WriteAccounts({Account{}}, {});
        // Three daily snapshots in 2009 give the grid one row each, so rowCount is 3; the 2008
        // entry already in InOut.csv has no row.
        for (const auto& [day, amount] : {std::pair{"1101", 100}, {"1102", 100}, {"1103", 150}})
            program.WriteSnapshot("2009", day, amount);
        ExtractAccountBalance();
        program.Write("AutoTrade/AccountLog/InOut.csv", "2008/1/1, 7\r\n");
        window_->Button14->click();
        QTableWidget* grid = window_->StringGrid1;
        QCOMPARE(grid->rowCount(), 3);

        grid->setFocus();
        // Row 1 is 2009/11/2 and column 2 is the in/out amount.
        grid->setCurrentCell(1, 2);
        // The letter and the trailing minus are refused, leaving "-50".
        QTest::keyClicks(grid, QStringLiteral("-5x0-"));
        QCOMPARE(grid->item(1, 2)->text(), QStringLiteral("-50"));
        grid->setCurrentCell(1, 1);
        QTest::keyClicks(grid, QStringLiteral("9"));
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("100")); // only the in/out column takes keys
        QTest::keyClick(grid, Qt::Key_Return);

        // The 2008 line the grid cannot show is kept ahead of the typed amount.
        const std::string expected = "2008/1/1, 7\r\n2009/11/2, -50\r\n";
        QCOMPARE(QString::fromStdString(testsupport::ReadFileBytes(InOutCsvPath())), QString::fromStdString(expected));
        QCOMPARE(testsupport::ReadFileBytes(BalanceWithInOutCsvPath()),
                 std::string("2009/11/1, 50\r\n2009/11/2, 50\r\n2009/11/3, 150\r\n"));

        // The file is emptied, so the check after Button15 proves that closing writes the grid's
        // list again.
        program.Write("AutoTrade/AccountLog/InOut.csv", "");
        window_->Button15->click();
        QCOMPARE(testsupport::ReadFileBytes(InOutCsvPath()), expected); // closing writes the list once more
    }
};

PELLAGO_GUI_TEST_MAIN(StatusViewTest)
#include "StatusViewTest.moc"
