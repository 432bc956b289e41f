#pragma once

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <clocale>

// One main for the widget tests: the offscreen platform unless another is set, and a
// fixed locale so that no test depends on the machine it runs on.
#define KORVANE_QTEST_MAIN(TestClass)                                         \
    int main(int argc, char* argv[]) {                                        \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {                 \
            qputenv("QT_QPA_PLATFORM", "offscreen");                          \
        }                                                                     \
        QLocale::setDefault(QLocale::c());                                    \
        QApplication application(argc, argv);                                 \
        std::setlocale(LC_ALL, "C"); /* the toolkit took the environment's */ \
        TestClass test;                                                       \
        return QTest::qExec(&test, argc, argv);                               \
    }
