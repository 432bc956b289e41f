// The plot window as a screen reader meets it: the real window on a real rawfile, on a
// virtual X screen, registered on an accessibility bus of the test's own
// (with_accessibility_bus.sh), and read back by a separate program through D-Bus alone
// (accessible_names.py).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QtTest>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plotter/plot_canvas.h"
#include "plotter/plot_window.h"
#include "rawfile/rawfile_writer.h"
#include "shared/engineering_text.h"
#include "support/qt_test_main.h"
#include "support/temp_folder.h"

using korvane::plotter::PlotWindow;
using korvane::testing::TempFolder;

namespace {

constexpr std::size_t kPoints = 300;

// Samples whose shortest text takes many digits, so that a value cut or rounded on its way
// to the bus shows.
double timeAt(std::size_t i) {
    return static_cast<double>(i) * (1e-3 / 533);
}
double voltageAt(std::size_t i) {
    return 499 * std::sin(static_cast<double>(i) * 0.05);
}

// A binary transient of time and v(a) written as ngspice writes it.
std::string writeTransient(const std::filesystem::path& path) {
    korvane::rawfile::BinaryRawfileWriter writer(path.string(), "test", "Wed Dec 16 01:58:03  2026",
                                                 "Transient Analysis", false,
                                                 {{"time", "time"}, {"v(a)", "voltage"}}, kPoints);
    std::vector<double> rows;
    for (std::size_t i = 0; i < kPoints; ++i) {
        rows.insert(rows.end(), {timeAt(i), voltageAt(i)});
    }
    writer.write(rows.data(), kPoints);
    writer.finish();
    return path.string();
}

// The first object the reader described that has `field` at `value` (and that role, when
// given).
std::optional<QJsonObject> described(const QJsonArray& objects, const QString& field,
                                     const QString& value, const QString& role = {}) {
    for (const QJsonValue& entry : objects) {
        const QJsonObject object = entry.toObject();
        if (object.value(field).toString() == value &&
            (role.isEmpty() || object.value("role").toString() == role)) {
            return object;
        }
    }
    return std::nullopt;
}

}  // namespace

class PlotWindowAccessibilityTest : public QObject {
    Q_OBJECT

  private slots:
    void titleReadoutAndStatusReachTheAccessibilityBus();
};

void PlotWindowAccessibilityTest::titleReadoutAndStatusReachTheAccessibilityBus() {
    TempFolder folder;
    PlotWindow window({writeTransient(folder.path() / "sine.raw"), 0, {1}});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading(), 60000);
    QTest::keyClick(window.canvas(), Qt::Key_End);
    const auto* readout = window.findChild<QPlainTextEdit*>("Cursor");
    const auto* status = window.findChild<QLineEdit*>("Status");
    QVERIFY(readout != nullptr && status != nullptr);
    const QString timeText =
        QString::fromStdString(korvane::exactEngineeringText(timeAt(kPoints - 1), "s"));
    const QString voltageText =
        QString::fromStdString(korvane::exactEngineeringText(voltageAt(kPoints - 1), "V"));
    QVERIFY2(readout->toPlainText().contains(timeText), qPrintable(readout->toPlainText()));
    QVERIFY2(readout->toPlainText().contains(voltageText), qPrintable(readout->toPlainText()));
    QVERIFY(!status->text().isEmpty());
    const QString title = QStringLiteral("Wendrak plot - sine.raw, plot 1");
    QCOMPARE(window.windowTitle(), title);

    // The window answers the reader's questions from its event loop, which runs meanwhile.
    QProcess reader;
    reader.start("/usr/bin/python3",
                 {ACCESSIBLE_NAMES, "--named", title, "--named", "Cursor", "--named", "Status",
                  "--named", "Cursor A", "--named", "Cursor B", "--named", "Measurements",
                  "--describe"});
    QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 60000);
    const QByteArray said = reader.readAllStandardOutput();
    QVERIFY2(reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0,
             (said + reader.readAllStandardError()).constData());
    QJsonParseError error;
    const QJsonArray objects = QJsonDocument::fromJson(said, &error).array();
    QVERIFY2(error.error == QJsonParseError::NoError, said.constData());

    // A window of its own, not a part of some other one.
    const auto frame = described(objects, "name", title);
    QVERIFY2(frame.has_value(), said.constData());
    QCOMPARE(frame->value("role").toString(), QStringLiteral("frame"));
    // The readout at the last sample, every digit as the window shows it.
    const auto cursor = described(objects, "name", "Cursor");
    QVERIFY2(cursor.has_value(), said.constData());
    QCOMPARE(cursor->value("text").toString(), readout->toPlainText());
    QVERIFY(cursor->value("text").toString().contains(timeText));
    QVERIFY(cursor->value("text").toString().contains(voltageText));
    const auto line = described(objects, "name", "Status");
    QVERIFY2(line.has_value(), said.constData());
    QCOMPARE(line->value("text").toString(), status->text());
    // The label is read without its mnemonic's ampersand, and the choice it labels is told
    // by it (a choice's name is its current text here).
    QVERIFY2(described(objects, "name", "X axis:", "label").has_value(), said.constData());
    const auto xAxis = described(objects, "role", "combo box");
    QVERIFY2(xAxis.has_value(), said.constData());
    QCOMPARE(xAxis->value("labelled_by").toArray(), QJsonArray{"X axis:"});
    // The cursor fields by their names, A holding the cursor's x; the table of measurements.
    const auto fieldA = described(objects, "name", "Cursor A");
    QVERIFY2(fieldA.has_value(), said.constData());
    QCOMPARE(fieldA->value("text").toString(), timeText);
    QVERIFY2(described(objects, "name", "Cursor B").has_value(), said.constData());
    const auto table = described(objects, "name", "Measurements");
    QVERIFY2(table.has_value(), said.constData());
    QCOMPARE(table->value("role").toString(), QStringLiteral("table"));
    window.close();
}

KORVANE_QTEST_MAIN(PlotWindowAccessibilityTest)
#include "plot_window_accessibility_test.moc"
