// SPDX-License-Identifier: MIT
// The calendar options of the real program, run without a display beside a
// profile of its own (the program is copied into a temporary folder, where
// it keeps its ONDREL.INI).
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "servers.h"

// The functions share one folder with the program copy, its profile and its cache, and each run()
// is a separate process, so state passes between runs through those files alone. Functions that
// add calendars remove them again, because later ones count on the numbering starting at
// Calendar1.
class TestCommandLine : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_program;

    // A status of -1 means the program did not start or did not finish in time, which matches none
    // of the expected exit codes.
    struct Run {
        int status = -1;
        QString out, err;
    };

    // Runs the program once to its end and collects its exit code and both outputs as UTF-8. The
    // input becomes its standard input; withBus set to false hides the session bus, and with it
    // any Secret Service.
    Run run(const QStringList &args, const QByteArray &input = {}, bool withBus = true)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Tokyo"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (!withBus) {
            env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
            // Removing the address alone is not enough: D-Bus libraries also look for a socket
            // named "bus" in the runtime directory, so that is pointed at a folder which is not
            // there.
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("no-runtime")));
        }
        p.setProcessEnvironment(env);
        p.start(m_program, args);
        p.write(input);
        // Closes standard input once the buffered data is written, so a program reading from it
        // meets the end instead of waiting.
        p.closeWriteChannel();
        Run r;
        if (!p.waitForFinished(60000))
            return r;
        r.status = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Writes a file into the shared folder and returns its full path, or an empty string if it
    // can't be opened. The file is closed on return, before any run reads it.
    QString write(const QString &name, const QByteArray &text)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(text);
        return f.fileName();
    }

    // Read from disk at each call, since another process rewrites it. If the file can't be opened,
    // the text returned holds no section header.
    QByteArray profile() const
    {
        QFile f(m_dir.filePath(QStringLiteral("ONDREL.INI")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_program = m_dir.filePath(QStringLiteral("ondrel"));
        // QFile::copy keeps the permissions, so the copy can be executed. The program is looked up
        // relative to the test's own folder.
        QVERIFY(QFile::copy(qEnvironmentVariable("ONDREL_TEST_BIN_DIR") + QStringLiteral("/../app/ondrel"), m_program));
    }

    void eventsFromTwoCalendars()
    {
        // The first event is 10:00 to 11:00 in Tokyo. The second runs past midnight, to be split
        // between two days, and has a tab in its summary, the character that separates the
        // output's columns.
        const QString work = write(QStringLiteral("work.ics"),
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\n"
            "BEGIN:VEVENT\r\nUID:1\r\nDTSTART:20250110T010000Z\r\nDTEND:20250110T020000Z\r\nSUMMARY:会議\r\nEND:VEVENT\r\n"
            "BEGIN:VEVENT\r\nUID:2\r\nDTSTART;TZID=Asia/Tokyo:20250110T220000\r\nDTEND;TZID=Asia/Tokyo:20250111T013000\r\n"
            "SUMMARY:夜勤\tB\r\nEND:VEVENT\r\n"
            "END:VCALENDAR\r\n");
        const QString family = write(QStringLiteral("family.ics"),
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\n"
            "BEGIN:VEVENT\r\nUID:3\r\nDTSTART;VALUE=DATE:20250110\r\nDTEND;VALUE=DATE:20250112\r\nSUMMARY:旅行\r\nEND:VEVENT\r\n"
            "BEGIN:VEVENT\r\nUID:4\r\nDTSTART:20250110T010000Z\r\nDTEND:20250110T013000Z\r\nSUMMARY:電話\r\nEND:VEVENT\r\n"
            "END:VCALENDAR\r\n");
        Run r = run({"--add-calendar", work, "--name", "仕事", "--color", "#112233"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral("added Calendar1: 仕事\n"));
        QCOMPARE(run({"--add-calendar", family, "--name", "家族"}).status, 0);

        // Both ends of the range count: the 11th is listed, and the 9th has no events and so no
        // line.
        r = run({"--events", "2025-01-09", "2025-01-11"});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        // All-day events come first, then by start; at the shared start of 10:00 the event of 仕事
        // precedes that of 家族. The night shift becomes 22:00-24:00 and 00:00-01:30, and its tab is
        // printed as a space.
        QCOMPARE(r.out, QStringLiteral("2025-01-10\tall-day\t家族\t旅行\n"
                                       "2025-01-10\t10:00-11:00\t仕事\t会議\n"
                                       "2025-01-10\t10:00-10:30\t家族\t電話\n"
                                       "2025-01-10\t22:00-24:00\t仕事\t夜勤 B\n"
                                       "2025-01-11\tall-day\t家族\t旅行\n"
                                       "2025-01-11\t00:00-01:30\t仕事\t夜勤 B\n"));
        // The trip's DTEND is the 12th, which is no longer part of it, so this day is empty.
        QCOMPARE(run({"--events", "2025-01-12"}).out, QString());

        r = run({"--calendars"});
        QCOMPARE(r.status, 0);
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // The line ends with the time of the update, which varies, so its beginning is compared.
        QVERIFY(lines[0].startsWith(QStringLiteral("Calendar1\t仕事\tics\t") + work + QStringLiteral("\t-\t#112233\ton\tupdated ")));

        QCOMPARE(run({"--remove-calendar", "仕事"}).out, QStringLiteral("removed Calendar1\n"));
        // The section goes, header and all; the other calendar's stays.
        QVERIFY(!profile().contains("[Calendar1]"));
        // Removing the first calendar does not renumber the second, which can still be removed as
        // Calendar2 below.
        QVERIFY(profile().contains("[Calendar2]\r\n"));
        QCOMPARE(run({"--events", "2025-01-10"}).out, QStringLiteral("2025-01-10\tall-day\t家族\t旅行\n"
                                                                     "2025-01-10\t10:00-10:30\t家族\t電話\n"));
        QCOMPARE(run({"--remove-calendar", "Calendar2"}).status, 0);
        QCOMPARE(run({"--calendars"}).out, QString());
        QVERIFY(!profile().contains("[Calendar"));
    }

    // What --calendars tells of each source's updates is kept between runs:
    // a 304 refreshes the last update, and a failure is told in words until
    // an update works again.
    void stateBetweenRuns()
    {
        testservers::FeedServer server;
        QVERIFY(server.start());
        const QString url = server.url(QStringLiteral("/feed.ics"));
        QCOMPARE(run({"--add-calendar", url, "--name", "通知"}).status, 0);

        // The copy made long ago, as the state file tells it.
        const QString cache = m_dir.filePath(QStringLiteral("cache/ondrel"));
        QString statePath;
        for (const QString &name : QDir(cache).entryList({QStringLiteral("*.json")}, QDir::Files)) {
            QFile f(cache + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The state file is found by the URL stored in it, so the test does not depend on how
            // cache files are named.
            if (QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String("url")).toString() == url)
                statePath = f.fileName();
        }
        QVERIFY(!statePath.isEmpty());
        // Reads the file afresh each time, as every run of the program may rewrite it. An
        // unreadable file gives an empty object, whose missing values turn into empty strings.
        const auto state = [&] {
            QFile f(statePath);
            return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
        };
        QJsonObject old = state();
        old.insert(QLatin1String("updated"), QStringLiteral("2020-01-01T00:00:00Z"));
        {
            // The inner block closes the file, and so flushes it, before the program is started
            // again.
            QFile f(statePath);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QJsonDocument(old).toJson());
        }
        // Runs --calendars and returns the line of one section, or an empty string. The tab after
        // the name keeps Calendar1 from matching a Calendar10.
        const auto line = [&](const QString &calendar) {
            for (const QString &l : run({"--calendars"}).out.split(QLatin1Char('\n')))
                if (l.startsWith(calendar + QLatin1Char('\t')))
                    return l;
            return QString();
        };
        // Stored in UTC, shown in local time: midnight becomes 09:00 in Tokyo.
        QVERIFY(line(QStringLiteral("Calendar1")).endsWith(QStringLiteral("\tupdated 2020-01-01 09:00")));

        // One second of slack for a stored time in whole seconds: for a run begun at 12:00:00.700
        // the limit is 11:59:59.700, and a stored 12:00:00 still passes.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        Run r = run({"--events", "2025-01-10"});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QStringLiteral("2025-01-10\t10:00-11:00\t通知\tFeed event\n"));
        // The request carried the ETag "v1" of the first fetch. A 304 has no body, so the event
        // printed above came from the kept copy.
        QVERIFY(server.requests().contains(QStringLiteral("GET /feed.ics \"v1\" -"))); // answered 304
        const QDateTime refreshed = QDateTime::fromString(state().value(QLatin1String("updated")).toString(), Qt::ISODate);
        QVERIFY2(refreshed >= before, qPrintable(refreshed.toString(Qt::ISODate)));
        QVERIFY(!line(QStringLiteral("Calendar1")).contains(QLatin1String("2020-01-01")));

        // A source that never worked, beside it.
        {
            QFile ini(m_dir.filePath(QStringLiteral("ONDREL.INI")));
            QVERIFY(ini.open(QIODevice::Append));
            // Written straight into the profile, so the source has no earlier update and the next
            // run is its first fetch.
            ini.write(("[Calendar2]\r\nName=broken\r\nUrl=" + server.url(QStringLiteral("/broken")) + "\r\n").toUtf8());
        }
        r = run({"--events", "2025-01-10"});
        QCOMPARE(r.err, QStringLiteral("ondrel: broken: サーバーのエラーです（HTTP 500）\n"));
        QVERIFY(line(QStringLiteral("Calendar2")).endsWith(
            QStringLiteral("\tnever updated; last update failed: サーバーのエラーです（HTTP 500）")));
        // A failure is kept per source; the working feed's line must not mention it.
        QVERIFY(!line(QStringLiteral("Calendar1")).contains(QLatin1String("failed")));

        // The server gone: the copy stays, with what went wrong beside its last update.
        server.stop();
        r = run({"--events", "2025-01-10"});
        // Looked for within the text rather than compared whole, since the broken source fails in
        // the same run as well.
        QVERIFY(r.err.contains(QStringLiteral("ondrel: 通知: サーバーに接続できません; its last copy is shown\n")));
        QCOMPARE(r.out, QStringLiteral("2025-01-10\t10:00-11:00\t通知\tFeed event\n"));
        const QString first = line(QStringLiteral("Calendar1"));
        QVERIFY2(first.contains(QStringLiteral("\tupdated ")) && first.endsWith(QStringLiteral("; last update failed: サーバーに接続できません")),
                 qPrintable(first));
        QVERIFY(line(QStringLiteral("Calendar2")).endsWith(QStringLiteral("; last update failed: サーバーに接続できません")));

        QCOMPARE(run({"--remove-calendar", "通知"}).status, 0);
        QCOMPARE(run({"--remove-calendar", "broken"}).status, 0);
        // Removing a calendar also deletes its state file from the cache.
        QVERIFY(!QFile::exists(statePath));
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        // Status 2 is for arguments that are refused, status 1 for a valid request that fails, as
        // with the missing file in the last row.
        QTest::newRow("not a date") << QStringList{"--events", "2025-1-10"} << 2;
        // 2025 is not a leap year, so the text has the right form but names no day.
        QTest::newRow("no such day") << QStringList{"--events", "2025-02-29"} << 2;
        QTest::newRow("reversed") << QStringList{"--events", "2025-02-01", "2025-01-01"} << 2;
        // One day more than the longest range; tenYears() checks the other side of the limit.
        QTest::newRow("over ten years") << QStringList{"--events", "2025-01-01", "2035-01-02"} << 2;
        QTest::newRow("no date") << QStringList{"--events"} << 2;
        QTest::newRow("an unknown calendar") << QStringList{"--remove-calendar", "nothing"} << 2;
        QTest::newRow("a bad colour") << QStringList{"--add-calendar", "/x.ics", "--color", "red"} << 2;
        QTest::newRow("no such file") << QStringList{"--add-calendar", "/nonexistent/x.ics"} << 1;
    }

    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        const Run r = run(args);
        QCOMPARE(r.status, status);
        QCOMPARE(r.out, QString());
        // Exactly one line on standard error and nothing on standard output, so a script can't
        // mistake an error for a result.
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        QVERIFY(r.err.startsWith(QLatin1String("ondrel: ")));
    }

    // Ten years exactly is allowed.
    void tenYears()
    {
        QCOMPARE(run({"--events", "2025-01-01", "2035-01-01"}).status, 0);
    }

    void passwordWithoutSecretService()
    {
        // The password is given on standard input, and with the bus hidden there is nowhere to
        // keep it, so the source must not be added.
        const Run r = run({"--add-calendar", "https://cloud.example.org/dav", "--caldav", "--user", "alice"}, "secret\n", false);
        QCOMPARE(r.status, 1);
        QVERIFY(r.err.contains(QLatin1String("no Secret Service")));
        QFile ini(m_dir.filePath(QStringLiteral("ONDREL.INI")));
        // A profile that does not exist is fine here. If there is one, neither the account's
        // address nor the password may have been written to it.
        if (ini.open(QIODevice::ReadOnly)) {
            const QByteArray text = ini.readAll();
            QVERIFY(!text.contains("cloud.example.org"));
            QVERIFY(!text.contains("secret"));
        }
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
