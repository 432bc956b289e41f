/*
 * Checks that keepWholeOnScreen brings a window wholly inside the available area of its screen
 * when it is first shown, and leaves its place alone at later showings. One test takes positions
 * and sizes from a table, the other hides, moves and shows a window again. Both call it before
 * show() and wait for the window to be exposed before they go on.
 */
#include "gui/whole_on_screen.h"

#include <QScreen>
#include <QWidget>
#include <QtTest>

#include "support/qt_test_main.h"

using korvane::keepWholeOnScreen;

class WholeOnScreenTest : public QObject {
    Q_OBJECT

  private slots:
    void windowsOpenWhollyOnTheirScreen_data();
    void windowsOpenWhollyOnTheirScreen();
    void laterShowingsKeepWhereTheUserPutTheWindow();
};

void WholeOnScreenTest::windowsOpenWhollyOnTheirScreen_data() {
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("moves");

    QTest::newRow("fits where it is") << QPoint(40, 30) << QSize(300, 200) << false;
    QTest::newRow("beyond the bottom right") << QPoint(10000, 10000) << QSize(300, 200) << true;
    QTest::newRow("beyond the top left") << QPoint(-500, -400) << QSize(300, 200) << true;
    // Larger than the screen: made smaller.
    QTest::newRow("larger than the screen") << QPoint(0, 0) << QSize(5000, 4000) << true;
}

void WholeOnScreenTest::windowsOpenWhollyOnTheirScreen() {
    QFETCH(QPoint, position);
    QFETCH(QSize, size);
    QFETCH(bool, moves);
    QWidget window;
    window.resize(size);
    window.move(position);
    keepWholeOnScreen(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();
    QVERIFY2(available.contains(window.frameGeometry()),
             qPrintable(QString("%1,%2 %3x%4 outside %5x%6")
                            .arg(window.frameGeometry().x())
                            .arg(window.frameGeometry().y())
                            .arg(window.frameGeometry().width())
                            .arg(window.frameGeometry().height())
                            .arg(available.width())
                            .arg(available.height())));
    // A window that fits has to come back unchanged, 300x200 at 40,30. For the other rows only the
    // containment is checked, since where they land depends on the screen.
    if (!moves) {
        QCOMPARE(window.pos(), position);
        QCOMPARE(window.size(), size);
    }
}

void WholeOnScreenTest::laterShowingsKeepWhereTheUserPutTheWindow() {
    QWidget window;
    window.resize(200, 100);
    keepWholeOnScreen(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.hide();
    // Where the user (or the program) puts it afterwards is not undone.
    window.move(-50, -50);
    // The second showing is the one under test: at -50,-50 the 200x100 window hangs over the edge
    // of a screen that begins at 0,0, so a correction would change pos().
    window.show();
    QCOMPARE(window.pos(), QPoint(-50, -50));
}

KORVANE_QTEST_MAIN(WholeOnScreenTest)
#include "whole_on_screen_test.moc"
