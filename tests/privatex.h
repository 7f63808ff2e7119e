// SPDX-License-Identifier: MIT
#pragma once
// A private X server for the tests that need a real one: Xvfb picks a free
// display and tells its number (-displayfd); the server ends with the object.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QtTest>

namespace ondrel::test {

class PrivateX {
public:
    // Starts Xvfb with one screen of size (e.g. "800x600x24"); display()
    // stays empty when it could not be started.
    explicit PrivateX(const QString &size)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        // -noreset: a server resets when its last client leaves, and a client
        // that connects meanwhile (a tray still starting while a probe ends)
        // is refused.
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), size, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                              QStringLiteral("-noreset")});
        if (!m_server.waitForStarted())
            return;
        QByteArray number;
        QDeadlineTimer deadline(20000); // a loaded machine starts servers slowly
        while (!number.contains('\n') && !deadline.hasExpired() && m_server.state() == QProcess::Running) {
            m_server.waitForReadyRead(200);
            number += m_server.readAllStandardOutput();
        }
        if (number.contains('\n'))
            m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    }
    ~PrivateX()
    {
        m_server.terminate();
        m_server.waitForFinished(3000);
    }

    static bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }
    const QString &display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

// Runs this test program again in a child with env (which names the display
// and tells the child which checks to run) and waits for it. True when it
// exited normally with 0; output gets what it printed.
inline bool RunSelfOn(const QProcessEnvironment &env, QByteArray &output)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForStarted()) {
        output = child.errorString().toLocal8Bit();
        return false;
    }
    const bool finished = child.waitForFinished(120000);
    output = child.readAll();
    return finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

} // namespace ondrel::test
