// Memo1 mirrors the activity log; the display modes and LogMinTimer; the
// status bar banner.

#include "GuiTest.h"

#include "app/ui/RadioGroup.h"

#include <QPlainTextEdit>
#include <QSplitter>
#include <QTimer>

using namespace guitest;

namespace {

// Joins every line of ActivityMemo with '\n' into one string, the same form
// QPlainTextEdit::toPlainText gives, so Memo1 can be compared with the whole log at once.
QString ActivityText()
{
    QStringList lines;
    for (const std::string& line : ActivityMemo().lines())
        lines << QString::fromStdString(line);
    return lines.join(u'\n');
}

} // namespace

class LogViewTest : public WindowTest {
    Q_OBJECT

private slots:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void memoShowsEveryChangeOfTheActivityLog()
    {
        // The "\r\n" splits this message into two log lines, "a" and "b", which must both land at
        // the end of the log and in Memo1.
        AddLog("a\r\nb");
        QCOMPARE(MemoTexts().mid(MemoTexts().size() - 2), (QStringList{"a", "b"}));
        QCOMPARE(window_->Memo1->toPlainText(), ActivityText());

        // Three identical messages end up with a last line that contains " ～ "; Memo1 must follow
        // that change of an existing line, not only appended ones, and a later plain message must
        // still keep both equal.
        for (int tick = 0; tick < 3; ++tick)
            CollapseRepeatedLog("Market Close.");
        QCOMPARE(window_->Memo1->toPlainText(), ActivityText());
        QVERIFY(window_->Memo1->toPlainText().section(u'\n', -1).contains(QStringLiteral(" ～ ")));

        AddLog("after");
        QCOMPARE(window_->Memo1->toPlainText(), ActivityText());
    }

    void fullMemoIsCutBackInTheWindowToo()
    {
        // Tops the log up to 5000 lines, counting from what it already holds, so the next message
        // crosses the limit; Memo1 must then hold 999 blocks and still equal the log text.
        for (int i = static_cast<int>(ActivityMemo().lines().size()); i < 5000; ++i)
            AddLog("line " + std::to_string(i));
        AddLog("one more");
        QCOMPARE(window_->Memo1->document()->blockCount(), 999);
        QCOMPARE(window_->Memo1->toPlainText(), ActivityText());
    }

    void everyMessageResetsTheStatusBarBanner()
    {
        // A status text set by hand must give way to the starting banner as soon as any message is
        // logged.
        const QString banner = window_->StatusText();
        QVERIFY(!banner.isEmpty());
        window_->SetStatusText(QStringLiteral("2010/01/05 7:03:21 // 新しいシグナルはありません"));
        AddLog("message");
        QCOMPARE(window_->StatusText(), banner);
    }

    void maximisedLogTakesThePlaceOfTheStatusPages()
    {
        // Item 1 hides Panel3 and leaves Memo1 as the only view; item 0 shows both again.
        window_->RadioGroup1->setItemIndex(1);
        QVERIFY(window_->Panel3->isHidden());
        QVERIFY(!window_->Memo1->isHidden());
        window_->RadioGroup1->setItemIndex(0);
        QVERIFY(!window_->Panel3->isHidden());
        QVERIFY(!window_->Memo1->isHidden());
    }

    void logShownOnlyWhileMessagesArrive()
    {
        // In mode 2 Memo1 stays hidden until a message arrives, then LogMinTimer runs for 3000 ms.
        window_->RadioGroup1->setItemIndex(2);
        QVERIFY(window_->Memo1->isHidden());
        AddLog("message");
        QVERIFY(!window_->Memo1->isHidden());
        QVERIFY(window_->LogMinTimer->isActive());
        QCOMPARE(window_->LogMinTimer->interval(), 3000);
        // Waits until more than 1 s of the 3 s has passed, so a restart by the next message shows
        // as a jump back above 2500 ms.
        QTRY_VERIFY_WITH_TIMEOUT(window_->LogMinTimer->remainingTime() < 2000, 3000);
        AddLog("another message"); // restarts the 3 s
        QVERIFY(window_->LogMinTimer->remainingTime() > 2500);
        QVERIFY(!window_->Memo1->isHidden());
        // With no further messages the timer runs out, Memo1 hides and Panel3 shows again.
        QTRY_VERIFY_WITH_TIMEOUT(window_->Memo1->isHidden(), 4000);
        QVERIFY(!window_->Panel3->isHidden());
    }

    void memoHeightIsRememberedForTheAlwaysShownMode()
    {
        window_->show();
        // The window must be exposed so the splitter sizes turn into real widget heights.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        window_->Splitter1->setSizes({0, 300, 150});
        const int height = window_->Memo1->height();
        window_->RadioGroup1->setItemIndex(1);
        // Leaving the always-shown mode saves Memo1's height, and returning to it restores that
        // height.
        QCOMPARE(window_->SavedLogHeight(), height);
        window_->RadioGroup1->setItemIndex(0);
        QTRY_COMPARE(window_->Memo1->height(), height);
    }
};

PELLAGO_GUI_TEST_MAIN(LogViewTest)
#include "LogViewTest.moc"
