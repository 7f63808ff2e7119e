// SPDX-License-Identifier: MIT
#pragma once
// Qt's offscreen platform emulates a window frame and pushes a window placed
// at the screen's corner in by its margins; a real window manager puts the
// client area where it is asked. Tests of stored window positions run on an
// offscreen platform without that emulation.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

namespace ondrel::test {

// Returns the configuration file written, to be removed once the platform read it.
inline QString UseOffscreenWithoutFrames()
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return {};
    const QString config = QDir::temp().filePath(
        QStringLiteral("ondrel-offscreen-%1.json").arg(QCoreApplication::applicationPid()));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    // One screen, as the default offscreen platform has, without frames.
    file.write("{ \"windowFrameMargins\": false,\n"
               "  \"screens\": [ { \"name\": \"OFFSCREEN\", \"x\": 0, \"y\": 0,"
               " \"width\": 1280, \"height\": 800, \"logicalDpi\": 96, \"logicalBaseDpi\": 96,"
               " \"dpr\": 1 } ] }\n");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    return config;
}

} // namespace ondrel::test

#define ONDREL_FRAMELESS_TEST_MAIN(TestObject)                                                    \
    int main(int argc, char *argv[])                                                              \
    {                                                                                             \
        const QString config = ondrel::test::UseOffscreenWithoutFrames();                         \
        QApplication app(argc, argv);                                                             \
        if (!config.isEmpty())                                                                    \
            QFile::remove(config);                                                                \
        TestObject tc;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                \
        return QTest::qExec(&tc, argc, argv);                                                     \
    }
