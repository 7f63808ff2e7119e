// SPDX-License-Identifier: MIT
#include <QStringEncoder>
#include <QtTest>

#include <climits>
#include <random>

#include "core/inifile.h"
#include "core/settings.h"
#include "core/sjis.h"

using namespace ondrel::core;

namespace {

std::string bytes(const QByteArray &a) { return std::string(a.constData(), std::size_t(a.size())); }
QByteArray qbytes(std::string_view s) { return QByteArray(s.data(), qsizetype(s.size())); }

// Reads the expected file as raw bytes; opening it in text mode could change the line ends that
// the tests compare. A file that cannot be opened ends the whole run, since the data functions
// also build their rows from it.
QByteArray readGolden(const char *name)
{
    QFile f(QStringLiteral(ONDREL_TEST_DATA "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", name);
    return f.readAll();
}

// Looks at the raw text, past the typed readers. No value means the key is missing, while an empty
// string means it is there with nothing after the '='. The result is a copy, so later writes to
// the store do not affect it.
std::optional<std::string> stored(const MemoryProfileStore &store, const char *section, const char *k)
{
    const auto v = ini::lookup(store.text(), section, k);
    return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
}

// NationalHoliday is left out and checked by the tests that concern it. A failed QCOMPARE leaves
// only this helper: the test is marked as failed, but its caller goes on with the next statement.
void compareSettings(const Settings &a, const Settings &b)
{
    QCOMPARE(a.Left, b.Left);
    QCOMPARE(a.Top, b.Top);
    QCOMPARE(a.Width, b.Width);
    QCOMPARE(a.Height, b.Height);
    QCOMPARE(a.font.fontColor1, b.font.fontColor1);
    QCOMPARE(a.font.fontColor2, b.font.fontColor2);
    QCOMPARE(a.font.fontColor3, b.font.fontColor3);
    QCOMPARE(a.font.fontColor4, b.font.fontColor4);
    QCOMPARE(QString::fromStdString(a.font.fontName), QString::fromStdString(b.font.fontName));
    QCOMPARE(a.font.fontBold, b.font.fontBold);
    QCOMPARE(a.MessageBeep, b.MessageBeep);
    QCOMPARE(a.ShowToday, b.ShowToday);
}

} // namespace

// The tests run the settings through the program's life against a store in memory: the marker
// written at the first start, the load, single toggles, and the write at close. Results are
// checked twice, as raw text in the file and as values loaded again. The remaining tests feed
// damaged, huge or oddly spaced profiles and check that loading gives usable values and that
// saving keeps what it does not own.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void intText_data();
    void intText();
    void firstStartAndFirstClose();
    void iniCheckFlag_data();
    void iniCheckFlag();
    void placementRoundTrip_data();
    void placementRoundTrip();
    void fontOptionsRoundTrip();
    void toggles_data();
    void toggles();
    void minimized();
    void loadSaveChangesNothing_data();
    void loadSaveChangesNothing();
    void deferredWrites();
    void faceNames_data();
    void faceNames();
    void junkProfile_data();
    void junkProfile();
    void absurdNumbers_data();
    void absurdNumbers();
};

void TestSettings::intText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("zero") << 0 << QByteArray("0");
    QTest::newRow("positive") << 320 << QByteArray("320");
    QTest::newRow("negative") << -12 << QByteArray("-12");
    // INT_MIN has no positive counterpart in an int, so a conversion that negates first and then
    // prints digits would overflow here.
    QTest::newRow("INT_MIN") << INT_MIN << QByteArray("-2147483648");
    QTest::newRow("INT_MAX") << INT_MAX << QByteArray("2147483647");
}

void TestSettings::intText()
{
    QFETCH(int, value);
    QFETCH(QByteArray, text);
    QCOMPARE(qbytes(IntText(value)), text);
}

// Follows a profile from nothing to the first close. The order of calls matters, because new keys
// are appended as they are written and the golden files fix their sequence.
void TestSettings::firstStartAndFirstClose()
{
    MemoryProfileStore store;
    EnsureIniCheckFlag(store);
    QCOMPARE(qbytes(store.text()), readGolden("first_start.ini"));

    const Settings s = LoadSettings(store);
    compareSettings(s, Settings{});
    // The defaults are also spelled out as numbers: comparing with Settings{} alone would still
    // pass if a default were changed by accident.
    QCOMPARE(s.Left, 0);
    QCOMPARE(s.Top, 0);
    QCOMPARE(s.Width, 320);
    QCOMPARE(s.Height, 240);
    QCOMPARE(s.font.fontColor1, Color(65280));
    QCOMPARE(s.font.fontColor2, Color(255));
    QCOMPARE(s.font.fontColor3, Color(8388736));
    QCOMPARE(s.font.fontColor4, Color(32768));
    QCOMPARE(QString::fromStdString(s.font.fontName), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(s.font.fontBold, 0);
    QCOMPARE(s.MessageBeep, 0);
    QCOMPARE(s.ShowToday, 0);
    QCOMPARE(s.NationalHoliday, 1); // the national holidays are on from the first start
    QVERIFY(ReadNationalHoliday(store));
    QCOMPARE(qbytes(store.text()), readGolden("first_start.ini")); // reading writes nothing

    // The close: "Minimized" first, then the settings; no toggles.
    WriteMinimized(store, 0);
    SaveSettings(store, s);
    QCOMPARE(qbytes(store.text()), readGolden("first_close.ini"));
    // The toggles are written when they are flipped, not at the close, so their keys stay missing
    // until then.
    QVERIFY(!stored(store, key::kOptSection, key::kMessageBeep));
    QVERIFY(!stored(store, key::kOptSection, key::kShowToday));
    QVERIFY(!stored(store, key::kOptSection, key::kNationalHoliday));

    // The second start finds the marker and writes nothing.
    const int before = store.writes();
    EnsureIniCheckFlag(store);
    QCOMPARE(store.writes(), before);
}

// The marker counts as set when the low 16 bits of the number are not zero. 65536 is 0x10000,
// whose low half is 0, so it is written again; 131073 is 0x20001, whose low half is 1, so it
// stays.
void TestSettings::iniCheckFlag_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("rewritten");
    QTest::newRow("1 is left alone") << QByteArray("1") << false;
    QTest::newRow("2 is left alone") << QByteArray("2") << false;
    QTest::newRow("65536: low 16 bits zero") << QByteArray("65536") << true;
    QTest::newRow("0xFFFF0000: low 16 bits zero") << QByteArray("4294901760") << true;
    QTest::newRow("-65536: low 16 bits zero") << QByteArray("-65536") << true;
    QTest::newRow("131073: low bits 1") << QByteArray("131073") << false;
    QTest::newRow("0") << QByteArray("0") << true;
    QTest::newRow("empty value") << QByteArray("") << true;
    // Text that does not start with a number reads as 0, and so counts as no marker.
    QTest::newRow("not a number") << QByteArray("yes") << true;
}

void TestSettings::iniCheckFlag()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, rewritten);
    const std::string text = "[Position & Size Seting]\r\nIniCheckFlag=" + bytes(value) + "\r\n";
    MemoryProfileStore store(text);
    EnsureIniCheckFlag(store);
    if (!rewritten) {
        // The marker in the position section decides alone: the option section has none here, and
        // it is still not added.
        QCOMPARE(qbytes(store.text()), qbytes(text));
        return;
    }
    // When the marker is rewritten it goes into both sections; the existing key is replaced in
    // place and the missing section appended.
    QCOMPARE(qbytes(store.text()),
             QByteArray("[Position & Size Seting]\r\nIniCheckFlag=1\r\n[Option Seting]\r\nIniCheckFlag=1\r\n"));
}

void TestSettings::placementRoundTrip_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("partly off the left and top edges") << -100 << -5 << 640 << 480;
    // Position and size are stored as given, with no limits applied: a zero width and the ends of
    // the int range come back unchanged.
    QTest::newRow("extremes") << INT_MIN << INT_MAX << 0 << 1;
    QTest::newRow("defaults") << 0 << 0 << 320 << 240;
}

void TestSettings::placementRoundTrip()
{
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);
    QFETCH(int, height);

    MemoryProfileStore store;
    Settings s;
    s.Left = left;
    s.Top = top;
    s.Width = width;
    s.Height = height;
    SaveSettings(store, s);
    // The raw text is checked as well, since a matching error in writing and reading would cancel
    // out in the round trip.
    QCOMPARE(qbytes(*stored(store, key::kPosSection, key::kWinPosX)), QByteArray::number(left));
    QCOMPARE(qbytes(*stored(store, key::kPosSection, key::kWinPosY)), QByteArray::number(top));
    compareSettings(LoadSettings(store), s);
}

void TestSettings::fontOptionsRoundTrip()
{
    MemoryProfileStore store;
    Settings s;
    s.font.fontColor1 = 0x80000005; // system colour "window"
    s.font.fontColor2 = 0x1FFFFFFF; // no colour
    s.font.fontColor3 = 0x00FF0000;
    s.font.fontColor4 = 0;
    s.font.fontName = "ＭＳ Ｐ明朝";
    s.font.fontBold = 1;
    SaveSettings(store, s);

    // Colours are unsigned but stored as signed decimals: 0x80000005 is 2147483653, and less 2^32
    // that is -2147483643. Loading has to turn the negative number back into the same 32 bits.
    QCOMPARE(qbytes(*stored(store, key::kOptSection, key::kFontColor1)), QByteArray("-2147483643"));
    QCOMPARE(qbytes(*stored(store, key::kOptSection, key::kFontColor2)), QByteArray("536870911"));
    // The name is UTF-8 in Settings and is converted only on its way to the file.
    QCOMPARE(qbytes(*stored(store, key::kOptSection, key::kFontName)),
             QByteArray("\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9")); // code page 932 in the file
    QCOMPARE(qbytes(*stored(store, key::kOptSection, key::kFontBold)), QByteArray("1"));
    compareSettings(LoadSettings(store), s);
}

// A toggle is on for any number other than 0. A missing key gives the default, which is off for
// MessageBeep and ShowToday but on for NationalHoliday.
void TestSettings::toggles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("beepOn");
    QTest::addColumn<bool>("showOn");
    QTest::addColumn<bool>("nationalOn");
    QTest::newRow("missing: off, national holidays on") << QByteArray("") << false << false << true;
    QTest::newRow("MessageBeep 5 is on") << QByteArray("[Option Seting]\r\nMessageBeep=5\r\n") << true << false << true;
    // The start-up marker with this value would count as unset; the toggles look at the whole
    // number.
    QTest::newRow("65536 is on: all 32 bits count") << QByteArray("[Option Seting]\r\nShowToday=65536\r\n") << false << true << true;
    QTest::newRow("-1 is on") << QByteArray("[Option Seting]\r\nMessageBeep=-1\r\nShowToday=-1\r\nNationalHoliday=-1\r\n") << true << true << true;
    QTest::newRow("0 is off") << QByteArray("[Option Seting]\r\nMessageBeep=0\r\nShowToday=0\r\nNationalHoliday=0\r\n") << false << false << false;
    // An empty value must not read as 0 here, or the holidays would be switched off without the
    // user having asked for it.
    QTest::newRow("empty NationalHoliday counts as missing") << QByteArray("[Option Seting]\r\nNationalHoliday=\r\n") << false << false << true;
}

void TestSettings::toggles()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, beepOn);
    QFETCH(bool, showOn);
    QFETCH(bool, nationalOn);
    MemoryProfileStore store(bytes(text));
    const Settings s = LoadSettings(store);
    QCOMPARE(s.MessageBeep != 0, beepOn);
    QCOMPARE(s.ShowToday != 0, showOn);
    QCOMPARE(s.NationalHoliday != 0, nationalOn);
    // The separate reader has to agree with LoadSettings, including on the default.
    QCOMPARE(ReadNationalHoliday(store), nationalOn);

    // Flipping writes the opposite as "1" or "0".
    WriteToggle(store, key::kMessageBeep, beepOn ? 0 : 1);
    // Any value other than 0 is stored as "1", so the 5 must not appear in the file.
    WriteToggle(store, key::kShowToday, showOn ? 0 : 5);
    QCOMPARE(qbytes(*stored(store, key::kOptSection, key::kMessageBeep)), QByteArray(beepOn ? "0" : "1"));
    QCOMPARE(qbytes(*stored(store, key::kOptSection, key::kShowToday)), QByteArray(showOn ? "0" : "1"));
    const Settings after = LoadSettings(store);
    QCOMPARE(after.MessageBeep != 0, !beepOn);
    QCOMPARE(after.ShowToday != 0, !showOn);
    WriteToggle(store, key::kNationalHoliday, nationalOn ? 0 : 1);
    QCOMPARE(qbytes(*stored(store, key::kOptSection, key::kNationalHoliday)), QByteArray(nationalOn ? "0" : "1"));
    QCOMPARE(ReadNationalHoliday(store), !nationalOn);
}

void TestSettings::minimized()
{
    MemoryProfileStore store;
    QCOMPARE(ReadMinimized(store), 0);
    WriteMinimized(store, 1);
    QCOMPARE(qbytes(*stored(store, key::kPosSection, key::kMinimized)), QByteArray("1"));
    QCOMPARE(ReadMinimized(store), 1);
    WriteMinimized(store, 0);
    QCOMPARE(ReadMinimized(store), 0);
    // Replaces the whole profile, so the keys written above are gone.
    store.setText("[Position & Size Seting]\r\nMinimized=7\r\n");
    // The number is tested for not being zero and need not be 1.
    QVERIFY(ReadMinimized(store) != 0);
    // SaveSettings leaves it alone.
    SaveSettings(store, Settings{});
    QCOMPARE(qbytes(*stored(store, key::kPosSection, key::kMinimized)), QByteArray("7"));
}

// A start followed by a close, with no setting changed, must leave the file identical to the byte.
// The rows vary what a hand-edited file may contain: line ends, blanks around '=', the case of
// names, comment lines, other sections and the encoding.
void TestSettings::loadSaveChangesNothing_data()
{
    QTest::addColumn<QByteArray>("text");
    const QByteArray close = readGolden("first_close.ini");
    QTest::newRow("as the program writes it") << close;
    // replace() alters the array it is called on, so each variant is made from a temporary copy
    // and close stays as it was.
    QTest::newRow("LF line ends") << QByteArray(close).replace("\r\n", "\n");
    QTest::newRow("CR line ends") << QByteArray(close).replace("\r\n", "\r");
    QByteArray spaced = close;
    // The values differ from the defaults too, so a load that missed these spellings would write 0
    // back and be caught.
    spaced.replace("WinPosX=0", "  winposx =  -40").replace("fontBold=0", "fontBold\t= 1");
    spaced.prepend("; by hand\r\n");
    spaced.append("[Month5]\r\n5=11 \x83\x5c\r\n");
    QTest::newRow("hand-spaced keys, ';' lines, schedule") << spaced;
    // The same in Unicode: the face comes back as it was read.
    const QString unicode = QStringLiteral("\uFEFF") + QString::fromStdString(sjis::toUtf8(bytes(spaced)));
    QTest::newRow("UTF-8 with its mark") << unicode.toUtf8();
    // The mark is already in the text, and the encoder adds no second one by default.
    QStringEncoder utf16(QStringConverter::Utf16LE);
    QTest::newRow("UTF-16 with its mark") << QByteArray(utf16.encode(unicode));
}

void TestSettings::loadSaveChangesNothing()
{
    QFETCH(QByteArray, text);
    MemoryProfileStore store(bytes(text));
    EnsureIniCheckFlag(store);
    const Settings s = LoadSettings(store);
    // The minimized state is not part of Settings, so it is read separately and handed back.
    WriteAtClose(store, ReadMinimized(store), s);
    QCOMPARE(qbytes(store.text()), text);
}

// A settings write that fails (the file held by another copy) is tried again
// with the next one, and the close writes what is still owed.
void TestSettings::deferredWrites()
{
    class BusyStore : public MemoryProfileStore {
    public:
        using MemoryProfileStore::MemoryProfileStore;
        // Attempts are counted even when they fail. While busy is set, the && stops before the
        // base is called, so nothing reaches the text.
        bool writeMany(const std::vector<ProfileWrite> &writes) override
        {
            ++batches;
            return !busy && MemoryProfileStore::writeMany(writes);
        }
        bool busy = true;
        int batches = 0;
    };
    BusyStore store(readGolden("first_close.ini").toStdString());
    // The result is false because the file was not written, but the value is not lost: the store
    // holds it for the next attempt.
    QVERIFY(!WriteToggle(store, key::kMessageBeep, 1));
    QVERIFY(!WriteToggle(store, key::kShowToday, 1));
    QVERIFY(!WriteToggle(store, key::kShowToday, 0)); // takes the place of the one before
    QVERIFY(store.hasDeferredWrites());
    // A deferred value is not in the profile's text until a write succeeds.
    QVERIFY(!stored(store, key::kOptSection, key::kMessageBeep));

    store.busy = false;
    Settings s = LoadSettings(store);
    s.Left = 77;
    QVERIFY(WriteAtClose(store, 1, s));
    // Three toggles and one close make four. The owed values travel in the same batch as the
    // settings, not in batches of their own.
    QCOMPARE(store.batches, 4); // one change each time, the close included
    QVERIFY(!store.hasDeferredWrites());
    QCOMPARE(qbytes(*stored(store, key::kOptSection, key::kMessageBeep)), QByteArray("1"));
    // The later 0 has won over the earlier 1, so only the newest value of a key is owed.
    QCOMPARE(qbytes(*stored(store, key::kOptSection, key::kShowToday)), QByteArray("0"));
    QCOMPARE(qbytes(*stored(store, key::kPosSection, key::kMinimized)), QByteArray("1"));
    QCOMPARE(qbytes(*stored(store, key::kPosSection, key::kWinPosX)), QByteArray("77"));

    // Nothing is kept once it has been written, and a refused write never is.
    QVERIFY(!store.writeSettings({{"S", "a=b", "1"}}));
    QVERIFY(!store.hasDeferredWrites());
}

// A face name is either written, cut if it is too long, or not written at all, in which case the
// one already in the file remains. It is not stored with characters replaced, since that would
// name a different font.
void TestSettings::faceNames_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("readBack"); // what the next start reads

    const QString kept = QStringLiteral("ＭＳ Ｐゴシック");
    QTest::newRow("Japanese face") << QStringLiteral("ＭＳ Ｐ明朝") << true << QStringLiteral("ＭＳ Ｐ明朝");
    QTest::newRow("Latin face") << QStringLiteral("Noto Sans CJK JP") << true << QStringLiteral("Noto Sans CJK JP");
    QTest::newRow("empty face") << QString() << true << QString();
    QTest::newRow("brackets, '=' and ';' are plain text") << QStringLiteral("a]b=c;[d]") << true << QStringLiteral("a]b=c;[d]");
    QTest::newRow("no code page 932 form: stored face kept") << QStringLiteral("나눔고딕") << false << kept;
    // The whole name is rejected here, whereas a schedule comment only has its line breaks
    // removed.
    QTest::newRow("line break: stored face kept") << QStringLiteral("Evil\r\n[Month5]\r\n5=11 x") << false << kept;
    QTest::newRow("10 000 characters: cut to 254 bytes") << QString(10000, QLatin1Char('x')) << true
                                                         << QString(254, QLatin1Char('x'));
    // 1 + 126 * 2 = 253 bytes; the next character would end at 255, so the cut comes before it.
    QTest::newRow("double-byte cut at a character") << (QStringLiteral("x") + QString(200, QChar(0x30A2))) << true
                                                    << (QStringLiteral("x") + QString(126, QChar(0x30A2)));
}

void TestSettings::faceNames()
{
    QFETCH(QString, face);
    QFETCH(bool, written);
    QFETCH(QString, readBack);

    MemoryProfileStore store(bytes(readGolden("first_close.ini")));
    Settings s = LoadSettings(store);
    s.font.fontName = face.toStdString();
    // The bold flag is changed along with the name, to show that a rejected name does not hold
    // back the rest of the save.
    s.font.fontBold = 1;
    SaveSettings(store, s);

    const Settings back = LoadSettings(store);
    QCOMPARE(QString::fromStdString(back.font.fontName), readBack);
    QCOMPARE(back.font.fontBold, 1); // the keys after it are written all the same
    // The text after the line break in the rejected name must not have become a schedule entry.
    QVERIFY(!ini::lookup(store.text(), "Month5", "5"));
    if (written) {
        // Whatever is written reads back whole.
        const auto v = stored(store, key::kOptSection, key::kFontName);
        // The value is already cut in the file, not just when it is read.
        QVERIFY(v->size() <= kProfileBufferSize - 1);
        QCOMPARE(QString::fromStdString(sjis::toUtf8(*v)), readBack);
    }
}

void TestSettings::junkProfile_data()
{
    QTest::addColumn<QByteArray>("junk");

    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    // The distribution works on int because the standard does not allow character types here; the
    // result is narrowed afterwards.
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray binary(1 << 16, '\0');
    for (char &c : binary)
        c = char(byte(rng));
    QTest::newRow("binary bytes") << binary;
    QTest::newRow("NUL bytes") << QByteArray(4096, '\0');
    // The section line lacks its closing bracket and the other lines have no '=', so none of them
    // may count as a section or a setting, though the names are real.
    QTest::newRow("lines without '='") << QByteArray("WinPosX\r\nfontName ＭＳ\r\n[Option Seting\r\nMessageBeep 1\r\n").repeated(50);
    // 0x83 is the first byte of a double-byte character in code page 932. Here it stands directly
    // before a bracket, an '=' or a line end, where a scanner that skips in pairs could run past
    // the line.
    QTest::newRow("lone lead bytes at line ends") << QByteArray("[\x83]\r\n\x83=\x83\r\n\x83\n\x83\r").repeated(100);
    // The names are those of real settings, but without a section above them they must not be
    // found.
    QTest::newRow("keys outside any section") << QByteArray("WinPosX=5\r\nfontColor1=7\r\n");

    // 5 MB of lines of every kind, binary among them.
    QByteArray big;
    big.reserve(5 << 20);
    const char *kinds[] = {"[S%1]\r\n", "k%1=%1\r\n", "; %1\r\n", "no equals %1\n", "[open %1\r", "\r\n%1"};
    int i = 0;
    while (big.size() < (5 << 20)) {
        big += QString::fromLatin1(kinds[i % 6]).arg(i).toLatin1();
        // Adds 200 to 499 binary bytes every 97 lines. As 97 and 6 share no factor, the insertions
        // follow each kind of line in turn.
        if (i % 97 == 0)
            big += binary.left(200 + i % 300);
        ++i;
    }
    QTest::newRow("5 MB") << big;
}

void TestSettings::junkProfile()
{
    QFETCH(QByteArray, junk);
    MemoryProfileStore store(bytes(junk));
    EnsureIniCheckFlag(store);
    const Settings s = LoadSettings(store);
    // The junk holds none of the settings sections (binary bytes could only
    // spell one by a chance far below any run), so every value is a default.
    compareSettings(s, Settings{});

    SaveSettings(store, s);
    compareSettings(LoadSettings(store), s);
    // Whatever the saves add comes after the junk, so the original bytes must still be the
    // beginning of the file.
    QCOMPARE(qbytes(store.text()).left(junk.size()), junk); // the junk itself is kept
}

// Numbers too long for 32 bits are not rejected or held at the limit: the digits accumulate modulo
// 2^32 and the result is taken as signed.
void TestSettings::absurdNumbers_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("20 digits wrap") << QByteArray("99999999999999999999") << 1661992959;
    // One below INT_MIN wraps round to the other end of the range.
    QTest::newRow("below INT_MIN wraps") << QByteArray("-2147483649") << INT_MAX;
    QTest::newRow("digits then junk") << QByteArray("12\xff\x00" "34") << 12;
    // The expected value is built with the same rule, digit by digit. It is unsigned because
    // overflow there is defined to wrap, while in an int it would be undefined.
    uint32_t nines = 0; // a megabyte of 9s, modulo 2^32
    for (int i = 0; i < (1 << 20); ++i)
        nines = nines * 10u + 9u;
    QTest::newRow("a megabyte of digits") << QByteArray(1 << 20, '9') << int(nines);
}

void TestSettings::absurdNumbers()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    // The same digits go into a position, a size and a colour, so that all three are shown to use
    // the same conversion.
    const std::string text = "[Position & Size Seting]\r\nWinPosX=" + bytes(value) + "\r\nWinPosW=" + bytes(value)
                             + "\r\n[Option Seting]\r\nfontColor1=" + bytes(value) + "\r\n";
    MemoryProfileStore store(text);
    const Settings s = LoadSettings(store);
    QCOMPARE(s.Left, expected);
    // Even a senseless width is loaded as it stands; LoadSettings does not correct it.
    QCOMPARE(s.Width, expected);
    QCOMPARE(s.font.fontColor1, Color(uint32_t(expected)));
    // The keys that are missing beside the absurd ones still give their defaults.
    QCOMPARE(s.Top, 0);
    QCOMPARE(s.Height, kDefaultHeight);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
