#pragma once

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <clocale>
#include <cstdio>
#include <string_view>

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

// The same main for a test of what the user's locale must not change: the toolkit takes the
// locale from the environment, which names this one (the German one has a decimal comma), as
// it does on a user's machine. A locale the system lacks fails the test at once.
#define KORVANE_QTEST_MAIN_IN_LOCALE(TestClass, localeName)                                       \
    int main(int argc, char* argv[]) {                                                            \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {                                     \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                              \
        }                                                                                         \
        qputenv("LC_ALL", localeName);                                                            \
        QApplication application(argc, argv);                                                     \
        if (std::setlocale(LC_NUMERIC, nullptr) != std::string_view(localeName)) {                \
            std::fprintf(stderr, "the locale %s is missing: run scripts/setup.sh\n", localeName); \
            return 1;                                                                             \
        }                                                                                         \
        TestClass test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                   \
    }
