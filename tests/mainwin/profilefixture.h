// SPDX-License-Identifier: MIT
#pragma once
// A main window on a real profile file in a fresh directory.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "core/clock.h"
#include "mainwin/calendarform.h"
#include "platform/profilefile.h"

namespace ondrel::test {

inline const QByteArray kFace = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e"; // ＭＳ Ｐゴシック in code page 932

// What a first close writes, key by key, in the order the keys are added.
inline QByteArray FirstCloseFile(int x = 0, int y = 0, int w = 320, int h = 240)
{
    return "[Position & Size Seting]\r\nIniCheckFlag=1\r\nMinimized=0\r\nWinPosX=" + QByteArray::number(x)
           + "\r\nWinPosY=" + QByteArray::number(y) + "\r\nWinPosW=" + QByteArray::number(w)
           + "\r\nWinPosH=" + QByteArray::number(h)
           + "\r\n[Option Seting]\r\nIniCheckFlag=1\r\nfontColor1=65280\r\nfontColor2=255\r\n"
             "fontColor3=8388736\r\nfontColor4=32768\r\nfontName="
           + kFace + "\r\nfontBold=0\r\n";
}

class Profile {
public:
    Profile() : path(dir.filePath(QStringLiteral("ONDREL.INI"))), store(path.toStdString()) {}

    void put(const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray bytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<TCalendarForm> open()
    {
        auto form = std::make_unique<TCalendarForm>(store, clock, path.toStdString());
        form->findChild<QTimer *>(QStringLiteral("Timer1"))->stop();
        form->ShowDayMessageFn = [](std::function<void()> closed) { closed(); };
        return form;
    }

    QTemporaryDir dir;
    QString path;
    platform::FileProfileStore store;
    core::FixedClock clock{{2024, 5, 15, 12, 0, 0}};
};

} // namespace ondrel::test
