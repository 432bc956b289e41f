// A one-line field too narrow for its text tells the whole text in its tooltip, in a real
// QLineEdit on the offscreen platform, framed or not, with or without a hint of its own.
#include "gui/whole_line_tip.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>
#include <QtTest>

#include "support/qt_test_main.h"

using korvane::wholeLineTip;

namespace {

// Much wider than the 200 pixels that the cut rows and the event test give the field, so these
// cases don't hang on the exact font.
const QString kLong = QStringLiteral(
    "A to B spans over 1048576 samples read from the file: only min, max and pk-pk are "
    "measured there");

}  // namespace

class WholeLineTipTest : public QObject {
    Q_OBJECT

  private slots:
    void theWholeTextWhereItIsCut_data();
    void theWholeTextWhereItIsCut();
    void aToolTipEventShowsIt();
};

// The expected tip follows from two things: whether the text is cut and whether there is a hint.
// An uncut text leaves the hint as it is, a cut one without a hint gives the text, and a cut one
// with the hint "Status" gives the text, a blank line and "Status".
void WholeLineTipTest::theWholeTextWhereItIsCut_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("frame");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("tip");
    QTest::newRow("fits") << QStringLiteral("2 vectors") << 400 << false << QString() << QString();
    QTest::newRow("fits, with a hint")
        << QStringLiteral("2 vectors") << 400 << true << QStringLiteral("Status") << "Status";
    QTest::newRow("cut") << kLong << 200 << false << QString() << kLong;
    QTest::newRow("cut, framed") << kLong << 200 << true << QString() << kLong;
    QTest::newRow("cut, with a hint")
        << kLong << 200 << false << QStringLiteral("Status") << kLong + "\n\nStatus";
    // Empty text needs no room, so even 50 pixels cut nothing and the tip stays empty.
    QTest::newRow("empty") << QString() << 50 << false << QString() << QString();
}

void WholeLineTipTest::theWholeTextWhereItIsCut() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(bool, frame);
    QFETCH(QString, hint);
    QFETCH(QString, tip);
    QLineEdit field;
    field.setReadOnly(true);
    field.setFrame(frame);
    field.setToolTip(hint);
    field.setText(text);
    field.setFixedWidth(width);
    field.show();
    // The width that counts is that of the field as laid out, so the tip is asked for once the
    // window is really there.
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QCOMPARE(wholeLineTip(field), tip);
    // Just wide enough for the whole: no more than the hint.
    field.setFixedWidth(field.fontMetrics().horizontalAdvance(text) + 40);
    QCOMPARE(wholeLineTip(field), hint);
}

void WholeLineTipTest::aToolTipEventShowsIt() {
    QLineEdit field;
    field.setText(kLong);
    field.setFixedWidth(200);
    korvane::tipWholeLine(&field);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    // Sent straight to the field, so the test needs no resting mouse and no tooltip delay.
    QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), field.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&field, &event);
    QTRY_COMPARE(QToolTip::text(), kLong);
}

KORVANE_QTEST_MAIN(WholeLineTipTest)
#include "whole_line_tip_test.moc"
