// SPDX-License-Identifier: MIT
// The command line: what answers and ends, what starts the calendar, what
// is refused; and the display check made before Qt is.

#include <QtTest>

#include <cstdio>
#include <unistd.h>

#include <map>

#include "app/cmdline.h"
#include "app/display.h"

using namespace ondrel;

namespace {

// Drives the program's command line as plain function calls: words go in, and a CommandLineResult
// comes back that says whether to run, with which status, and what to print. The tables feed
// argument lists to parse(), ParseHolidayYears() and NoDisplayMessage(), and the tests compare
// what these give back. Printed() joins a result's fixed text with what it streams, so a row need
// not know which way an option prints. The last tests pass results through EmitResult() to real
// stdio streams, working and broken. words() puts the program name in front, as argv has it.
std::vector<std::string> words(const QStringList &list)
{
    std::vector<std::string> out{"ondrel"};
    for (const QString &w : list)
        out.push_back(w.toStdString());
    return out;
}

} // namespace

// QtTest pairs a slot with its table by name: parse_data() runs first, then parse() once for each
// row. Rename both together, or the test runs without its rows.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void helpTellsTheRules();
    void optionWithArguments_data();
    void optionWithArguments();
    void display_data();
    void display();
    void parseYears_data();
    void parseYears();
    void parseErrors_data();
    void parseErrors();
    void failedWriteIsAnError_data();
    void failedWriteIsAnError();
    void allYearsAreStreamed();
};

void TestCommandLine::parse_data()
{
    // A cell's type must match its column's. QtTest turns a plain string literal into a QString by
    // reading it as UTF-8, which is why "" and the Japanese names can stand here unwrapped.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("run");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // start of standard output
    QTest::addColumn<QString>("err"); // all of standard error

    QTest::newRow("nothing") << QStringList{} << true << 0 << "" << "";
    QTest::newRow("--version") << QStringList{"--version"} << false << 0 << "ondrel 1.2.3\n" << "";
    QTest::newRow("-V") << QStringList{"-V"} << false << 0 << "ondrel 1.2.3\n" << "";
    QTest::newRow("--help") << QStringList{"--help"} << false << 0 << "Usage: ondrel [OPTION]...\n" << "";
    // The whole line is judged before anything is printed: the valid -h yields no help once a
    // later word is wrong.
    QTest::newRow("-h before a bad one") << QStringList{"-h", "--nonsense"} << false << 2 << ""
                                         << "ondrel: unknown option '--nonsense' (see 'ondrel --help')\n";
    // Two that each act and end: neither is done.
    QTest::newRow("--version then --help") << QStringList{"--version", "--help"} << false << 2 << ""
        << "ondrel: options '--version' and '--help' cannot be used together (see 'ondrel --help')\n";
    // The optional TO is still open after 2026, but --version is read as an option and not as a
    // year, so the message is about the pair.
    QTest::newRow("--holidays then --version") << QStringList{"--holidays", "2026", "--version"} << false << 2 << ""
        << "ondrel: options '--holidays' and '--version' cannot be used together (see 'ondrel --help')\n";
    QTest::newRow("--holidays twice") << QStringList{"--holidays", "2026", "--holidays", "2027"} << false << 2
        << "" << "ondrel: options '--holidays' and '--holidays' cannot be used together (see 'ondrel --help')\n";
    // A dash followed by a number is taken as the argument and reaches the range check; otherwise
    // the message would be about an unknown option '-5'.
    QTest::newRow("a negative year") << QStringList{"--holidays", "-5"} << false << 2 << ""
                                     << "ondrel: --holidays: FROM \"-5\" is outside the years 1 to 9999\n";
    QTest::newRow("a negative TO") << QStringList{"--holidays", "2026", "-1"} << false << 2 << ""
                                   << "ondrel: --holidays: TO \"-1\" is outside the years 1 to 9999\n";
    QTest::newRow("unknown option") << QStringList{"--nonsense"} << false << 2 << ""
                                    << "ondrel: unknown option '--nonsense' (see 'ondrel --help')\n";
    // "fusion" is skipped as the value of -style, so the word complained about is -x.
    QTest::newRow("unknown after a Qt one") << QStringList{"-style", "fusion", "-x"} << false << 2 << ""
                                            << "ondrel: unknown option '-x' (see 'ondrel --help')\n";
    QTest::newRow("a word") << QStringList{"calendar"} << false << 2 << ""
                            << "ondrel: unexpected argument 'calendar' (see 'ondrel --help')\n";
    QTest::newRow("a value-less Qt option") << QStringList{"-platform"} << false << 2 << ""
                                            << "ondrel: option '-platform' needs a value (see 'ondrel --help')\n";
    // Qt's own, which QApplication takes: a session manager restarts with -session.
    QTest::newRow("-session id") << QStringList{"-session", "10abc"} << true << 0 << "" << "";
    QTest::newRow("-platform xcb") << QStringList{"-platform", "xcb"} << true << 0 << "" << "";
    QTest::newRow("--platform=offscreen") << QStringList{"--platform=offscreen"} << true << 0 << "" << "";
    QTest::newRow("-display and -reverse") << QStringList{"-display", ":1", "-reverse"} << true << 0 << "" << "";
    // -reverse takes no value, so the form with "=" does not match it, whereas
    // --platform=offscreen above is accepted.
    QTest::newRow("a flag given a value") << QStringList{"-reverse=1"} << false << 2 << ""
                                          << "ondrel: unknown option '-reverse=1' (see 'ondrel --help')\n";
    QTest::newRow("--holidays one year") << QStringList{"--holidays", "2026"} << false << 0
                                         << "2026-01-01\t元日\n2026-01-12\t成人の日\n" << "";
    // 1947 adds no lines, so the output begins in 1948. A range may start before the first holiday
    // without being an error.
    QTest::newRow("--holidays a range") << QStringList{"--holidays", "1947", "1948"} << false << 0
                                        << "1948-09-23\t秋分の日\n1948-11-03\t文化の日\n" << "";
    QTest::newRow("--holidays without years") << QStringList{"--holidays"} << false << 2 << ""
                                              << "ondrel: option '--holidays' needs FROM [TO] (see 'ondrel --help')\n";
    QTest::newRow("--holidays reversed") << QStringList{"--holidays", "2030", "2020"} << false << 2 << ""
                                         << "ondrel: --holidays: FROM 2030 comes after TO 2020\n";
    QTest::newRow("--holidays past 9999") << QStringList{"--holidays", "2026", "10000"} << false << 2 << ""
                                          << "ondrel: --holidays: TO \"10000\" is outside the years 1 to 9999\n";
    // The count of words is checked before their meaning: x fills the place of TO, and y, the
    // third word, is refused before x is looked at as a year.
    QTest::newRow("--holidays and a bad word") << QStringList{"--holidays", "2026", "x", "y"} << false << 2 << ""
                                               << "ondrel: unexpected argument 'y' (see 'ondrel --help')\n";
    // The word after -style is its value whatever it looks like, so the program starts and prints
    // no version.
    QTest::newRow("a Qt option's value is no word") << QStringList{"-style", "--version"} << true << 0 << ""
                                                    << "";

    // The old calendar: one line a day, ascending, over 1873-01-01..2100-12-31 only.
    const QString koyomiUsage = "usage: --koyomi FROM [TO], dates YYYY-MM-DD from 1873-01-01 to 2100-12-31\n";
    // The first day of a leap month: the month carries the mark 閏 and its number. The day's label
    // goes by month plus day, modulo 6, and a leap month counts as its number: 6 + 1 = 7 leaves 1,
    // which is 赤口. The tab at the end stands before an empty last column.
    QTest::newRow("--koyomi a day") << QStringList{"--koyomi", "2025-07-25"} << false << 0
                                    << QString::fromUtf8("2025-07-25\t2025\t閏6\t1\t赤口\t\n") << "";
    // The old year still runs at the start of the range, so the second column says 1872. Month 12,
    // day 3 gives 15, remainder 3, 友引; the next day gives remainder 4, 先負.
    QTest::newRow("--koyomi first days")
        << QStringList{"--koyomi", "1873-01-01", "1873-01-02"} << false << 0
        << QString::fromUtf8("1873-01-01\t1872\t12\t3\t友引\t\n1873-01-02\t1872\t12\t4\t先負\t\n") << "";
    // FROM and TO may be the same day, and the upper bound itself is allowed.
    QTest::newRow("--koyomi last day") << QStringList{"--koyomi", "2100-12-31", "2100-12-31"} << false << 0
                                       << QString::fromUtf8("2100-12-31\t2100\t12\t1\t赤口\t\n") << "";
    // One day before the range, with a TO that is inside it: the request is refused as a whole,
    // not cut down to the days that exist.
    QTest::newRow("--koyomi before the first")
        << QStringList{"--koyomi", "1872-12-31", "1873-01-05"} << false << 2 << ""
        << "ondrel: --koyomi: FROM \"1872-12-31\" is outside the days 1873-01-01 to 2100-12-31\n";
    QTest::newRow("--koyomi after the last")
        << QStringList{"--koyomi", "2100-12-01", "2101-01-01"} << false << 2 << ""
        << "ondrel: --koyomi: TO \"2101-01-01\" is outside the days 1873-01-01 to 2100-12-31\n";
    QTest::newRow("--koyomi reversed") << QStringList{"--koyomi", "2020-01-02", "2020-01-01"} << false << 2 << ""
                                       << "ondrel: --koyomi: FROM 2020-01-02 comes after TO 2020-01-01\n";
    // 2023 is no leap year, so the text has the right shape but names no day. That gets the "not a
    // date" message with the usage, unlike a real day outside the range.
    QTest::newRow("--koyomi no such day") << QStringList{"--koyomi", "2023-02-29"} << false << 2 << ""
                                          << "ondrel: --koyomi: FROM \"2023-02-29\" is not a date YYYY-MM-DD; " + koyomiUsage;
    // Months and days need two digits; a lone 2 is not padded.
    QTest::newRow("--koyomi short month") << QStringList{"--koyomi", "2023-2-01"} << false << 2 << ""
                                          << "ondrel: --koyomi: FROM \"2023-2-01\" is not a date YYYY-MM-DD; " + koyomiUsage;
    QTest::newRow("--koyomi without a date") << QStringList{"--koyomi"} << false << 2 << ""
                                             << "ondrel: option '--koyomi' needs FROM [TO] (see 'ondrel --help')\n";
}

// What the result puts on standard output: its text, then what it streams.
std::string Printed(const CommandLineResult &r)
{
    std::string text = r.out;
    if (r.stream) {
        // The stream function wants a FILE, so a temporary one catches its bytes. The flush is
        // tested as well, since a write error may not show before it.
        std::FILE *f = std::tmpfile();
        if (!f || !r.stream(f) || std::fflush(f) != 0)
            return "(stream failed)";
        // After the writing, ftell gives the number of bytes streamed. The string grows by that
        // much so that fread can fill it straight behind the fixed text.
        text.resize(r.out.size() + std::size_t(std::ftell(f)));
        // C asks for a repositioning between writing and reading the same stream; rewind does that
        // and goes back to the first byte.
        std::rewind(f);
        const std::size_t n = std::fread(text.data() + r.out.size(), 1, text.size() - r.out.size(), f);
        // Cuts the string to what was really read, so a short read leaves no zero bytes at the
        // end.
        text.resize(r.out.size() + n);
        std::fclose(f);
    }
    return text;
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, args);
    QFETCH(bool, run);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const CommandLineResult r = ProgramCommandLine("1.2.3").parse(words(args));
    QCOMPARE(r.run, run);
    QCOMPARE(r.status, status);
    // Compares the printed form and not r.out, which stays empty for an option that streams.
    const std::string printed = Printed(r);
    QVERIFY2(QString::fromStdString(printed).startsWith(out), printed.c_str());
    // Errors are compared whole, output by its start: a year's list is long, but a second or
    // altered error line must not slip through.
    QCOMPARE(QString::fromStdString(r.err), err);
    // Any text starts with the empty string, so for rows that expect no output the check above
    // proves nothing and this one is needed.
    if (out.isEmpty())
        QVERIFY(printed.empty());
}

void TestCommandLine::helpTellsTheRules()
{
    const std::string help = ProgramCommandLine("1.2.3").help();
    for (const char *part : {"ONDREL.INI", "$XDG_CONFIG_HOME/ondrel/ONDREL.INI", "~/.config/ondrel/ONDREL.INI",
                             "/usr", "  -h, --help", "  -V, --version", "      --holidays FROM [TO]\n", "      --koyomi FROM [TO]\n", "-display"})
        QVERIFY2(help.find(part) != std::string::npos, part);
    // The list has one element and serves just to name a view of the help. The inner loop walks it
    // line by line, each start being one past the last newline.
    for (const std::string_view line : {std::string_view(help)}) // plain text for the manual: no line over 80
        for (std::size_t start = 0, end; start < line.size(); start = end + 1) {
            end = line.find('\n', start);
            // Must come before end is used: npos + 1 wraps to 0, and the loop would begin again at
            // the first line without end. It also demands that the help ends with a newline.
            QVERIFY(end != std::string::npos);
            // Counts bytes without the newline: 80 pass, 81 fail.
            QVERIFY2(end - start <= 80, std::string(line.substr(start, end - start)).c_str());
        }
}

// An option that runs without a display and takes words, as one that
// prints a year's holidays would.
void TestCommandLine::optionWithArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("one") << QStringList{"--years", "2026"} << 0 << "2026\n" << "";
    QTest::newRow("two") << QStringList{"--years", "2026", "2027"} << 0 << "2026 2027\n" << "";
    QTest::newRow("none") << QStringList{"--years"} << 2 << ""
                          << "ondrel: option '--years' needs FROM [TO] (see 'ondrel --help')\n";
    QTest::newRow("three") << QStringList{"--years", "1", "2", "3"} << 2 << ""
                           << "ondrel: unexpected argument '3' (see 'ondrel --help')\n";
    // The message names the option by its long form, --help, though -h was typed.
    QTest::newRow("an option after it") << QStringList{"--years", "1", "-h"} << 2 << ""
        << "ondrel: options '--years' and '--help' cannot be used together (see 'ondrel --help')\n";
    // The action gets its plain words first and then the modifiers as typed, in their order, with
    // the value of --sep right behind it. It has to pick them apart itself.
    QTest::newRow("its modifiers, in any order") << QStringList{"--years", "1", "--sep", ":", "--sorted"} << 0
                                                 << "1 --sep : --sorted\n" << "";
    QTest::newRow("a modifier without its value") << QStringList{"--years", "1", "--sep"} << 2 << ""
                                                  << "ondrel: option '--sep' needs a value (see 'ondrel --help')\n";
    // A modifier is known just in the company of its option; alone it is refused like any unknown
    // word.
    QTest::newRow("a modifier on its own") << QStringList{"--sorted"} << 2 << ""
                                           << "ondrel: unknown option '--sorted' (see 'ondrel --help')\n";
}

void TestCommandLine::optionWithArguments()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    CommandLine cl("ondrel", "");
    // 1 and 2 are the least and the most words the option takes. The empty second name means it
    // has no short form. In the list at the end, true marks a modifier that needs a value: --sep
    // does, --sorted does not.
    cl.add({"--years", "", "FROM [TO]", 1, 2, "print the years", [](const std::vector<std::string> &a) {
                CommandLineResult r;
                // The action decides whether the calendar starts; this one prints and ends.
                r.run = false;
                for (const std::string &y : a)
                    r.out += (r.out.empty() ? "" : " ") + y;
                r.out += "\n";
                return r;
            }, {{"--sorted", false}, {"--sep", true}}});
    const CommandLineResult r = cl.parse(words(args));
    // Holds for the refused rows too: an error must not start the program either.
    QVERIFY(!r.run);
    QCOMPARE(r.status, status);
    QCOMPARE(QString::fromStdString(r.out), out);
    QCOMPARE(QString::fromStdString(r.err), err);
    // The six spaces take the place of a short name such as "  -h, ", so the long names line up.
    // The description stands on a line of its own, because the option with its arguments is too
    // long for one.
    QVERIFY2(cl.help().find("\n      --years FROM [TO]\n                      print the years\n") != std::string::npos,
             cl.help().c_str());
}

// The check is a pure function of the arguments and an environment handed
// to it: the values below ("DISPLAY=:0" and the like) are only strings, and
// no display is opened.
void TestCommandLine::display_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("env"); // NAME=value;...
    QTest::addColumn<bool>("refused");
    QTest::newRow("nothing at all") << QStringList{} << "" << true;
    QTest::newRow("X11") << QStringList{} << "DISPLAY=:0" << false;
    // Set but empty counts as not set.
    QTest::newRow("an empty DISPLAY") << QStringList{} << "DISPLAY=" << true;
    QTest::newRow("-display given") << QStringList{"-display", ":3"} << "" << false;
    QTest::newRow("Wayland") << QStringList{} << "WAYLAND_DISPLAY=wayland-0" << false;
    // The platform asked for decides: with no WAYLAND_DISPLAY, the X11 display that is there does
    // not help.
    QTest::newRow("Wayland asked, X11 there") << QStringList{} << "QT_QPA_PLATFORM=wayland;DISPLAY=:0"
                                              << true;
    // One usable entry of the list is enough. The value holds a ";", so this row parts its
    // variables with "|": the first is QT_QPA_PLATFORM with the value "wayland;xcb", the second is
    // DISPLAY.
    QTest::newRow("a list that falls back") << QStringList{} << "QT_QPA_PLATFORM=wayland;xcb|DISPLAY=:0"
                                            << false;
    QTest::newRow("offscreen needs none") << QStringList{} << "QT_QPA_PLATFORM=offscreen" << false;
    // The argument beats the variable: offscreen would pass, but xcb was asked for and there is no
    // DISPLAY.
    QTest::newRow("-platform over the variable") << QStringList{"-platform", "xcb"}
                                                 << "QT_QPA_PLATFORM=offscreen" << true;
    // What follows the colon are options for the plugin; the name before it is what counts, and
    // vnc needs no display.
    QTest::newRow("options of the plugin") << QStringList{"-platform", "vnc:size=800x600"} << "" << false;
}

void TestCommandLine::display()
{
    QFETCH(QStringList, args);
    QFETCH(QString, env);
    QFETCH(bool, refused);
    // "|" joins variables where a value holds ";".
    std::map<std::string, std::string> vars;
    // Skipping empty parts makes the row with an empty env give no variables at all, instead of
    // one without a name.
    for (const QString &kv : env.split(env.contains(u'|') ? u'|' : u';', Qt::SkipEmptyParts)) {
        // Splits at the first "=", so a value may hold more of them.
        const qsizetype eq = kv.indexOf(u'=');
        vars[kv.left(eq).toStdString()] = kv.mid(eq + 1).toStdString();
    }
    // Answers as getenv does: null for a variable that is not set, an empty string for one set to
    // nothing. The pointers reach into vars, which must not change during the call.
    const auto message = NoDisplayMessage(words(args), [&](const char *name) -> const char * {
        const auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    });
    QCOMPARE(message.has_value(), refused);
    if (message) {
        QVERIFY(message->find('\n') == std::string::npos);
        // rfind with position 0 can match nowhere but at the start, so this is a test for the
        // prefix.
        QVERIFY(message->rfind("ondrel: ", 0) == 0);
    }
}

void TestCommandLine::parseYears_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // A single year fills both ends of the range.
    QTest::newRow("one year") << QStringList{"2026"} << 2026 << 2026;
    QTest::newRow("a range") << QStringList{"1955", "2050"} << 1955 << 2050;
    QTest::newRow("the same year twice") << QStringList{"2026", "2026"} << 2026 << 2026;
    QTest::newRow("the whole calendar") << QStringList{"1", "9999"} << 1 << 9999;
    // Read as decimal, with no limit of four characters: the zeros neither make it octal nor push
    // it out of range.
    QTest::newRow("leading zeros") << QStringList{"0002026"} << 2026 << 2026;
    QTest::newRow("plus sign") << QStringList{"+2026"} << 2026 << 2026;
}

void TestCommandLine::parseYears()
{
    QFETCH(QStringList, args);
    QFETCH(int, from);
    QFETCH(int, to);
    std::vector<std::string> argv;
    for (const QString &a : args)
        argv.push_back(a.toStdString());
    core::YearRange range;
    std::string error;
    // parse() strips the program name and the option, so here the years come bare, without the
    // "ondrel" that words() would add.
    QVERIFY(ParseHolidayYears(argv, range, error));
    QCOMPARE(range.from, from);
    QCOMPARE(range.to, to);
    QVERIFY(error.empty());
}

void TestCommandLine::parseErrors_data()
{
    // Byte arrays, because the arguments are raw bytes and one row holds a control character. The
    // second column needs its explicit QByteArray(), as a bare literal would become a QString and
    // not fit.
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QByteArray>("quoted"); // what the message must show, if anything

    // A wrong number of words has no single culprit to quote, so the message shows the expected
    // form.
    QTest::newRow("no year") << QByteArrayList{} << QByteArray("FROM [TO]");
    QTest::newRow("three years") << QByteArrayList{"1", "2", "3"} << QByteArray("FROM [TO]");
    QTest::newRow("year 0") << QByteArrayList{"0"} << QByteArray("\"0\"");
    QTest::newRow("year 10000") << QByteArrayList{"10000"} << QByteArray("\"10000\"");
    QTest::newRow("negative") << QByteArrayList{"-1"} << QByteArray("\"-1\"");
    QTest::newRow("TO out of range") << QByteArrayList{"2026", "10000"} << QByteArray("TO \"10000\"");
    QTest::newRow("reversed") << QByteArrayList{"2030", "2020"} << QByteArray("2030");
    QTest::newRow("not a number") << QByteArrayList{"20x6"} << QByteArray("\"20x6\"");
    QTest::newRow("empty") << QByteArrayList{""} << QByteArray("\"\"");
    QTest::newRow("sign alone") << QByteArrayList{"-"} << QByteArray("\"-\"");
    // Blanks are not skipped, as strtol would do; the quotes in the message make the blank
    // visible.
    QTest::newRow("space") << QByteArrayList{" 2026"} << QByteArray("\" 2026\"");
    // These are digits to Unicode but not to the parser, which takes ASCII ones. The message still
    // shows them unchanged.
    QTest::newRow("full-width digits") << QByteArrayList{"２０２６"} << QByteArray("\"２０２６\"");
    QTest::newRow("fraction") << QByteArrayList{"2026.0"} << QByteArray("\"2026.0\"");
    // Too big even for 64 bits, yet it is reported as outside the range, not as something other
    // than a number: overflow must not wrap into a valid year.
    QTest::newRow("beyond any integer") << QByteArrayList{"99999999999999999999999"} << QByteArray("outside");
    // The escape byte comes out as "?", so an argument cannot send commands to the terminal
    // through the error message. The hex escape ends at "[", which is no hex digit.
    QTest::newRow("escape sequence") << QByteArrayList{"\x1b[2J"} << QByteArray("\"?[2J\"");
}

void TestCommandLine::parseErrors()
{
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArray, quoted);
    std::vector<std::string> argv;
    for (const QByteArray &a : args)
        argv.push_back(a.toStdString());
    // Values that no row asks for, so a half-done parse would show: "2026" with a bad TO must not
    // leave 2026 in from.
    core::YearRange range{7, 8};
    std::string error;
    QVERIFY(!ParseHolidayYears(argv, range, error));
    QCOMPARE(range.from, 7); // untouched
    QCOMPARE(range.to, 8);
    const QByteArray message = QByteArray::fromStdString(error);
    QVERIFY2(message.contains(quoted), message.constData());
    QVERIFY(!message.contains('\n'));
    // The cast matters where char is signed: the full-width digits are UTF-8 bytes from 0x80 up,
    // which would be negative and fail the comparison.
    for (char c : message)
        QVERIFY(static_cast<unsigned char>(c) >= 0x20);
}

void TestCommandLine::failedWriteIsAnError_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("--holidays") << QStringList{"--holidays", "2027"};
    QTest::newRow("--help") << QStringList{"--help"};
    QTest::newRow("--version") << QStringList{"--version"};
}

// Standard output on a full disk (/dev/full) or closed: one line on
// standard error and status 1, never a silent 0.
void TestCommandLine::failedWriteIsAnError()
{
    QFETCH(QStringList, args);
    const CommandLineResult r = ProgramCommandLine("1.2.3").parse(words(args));
    // Parsing succeeds; the status 1 below comes from the writing alone.
    QCOMPARE(r.status, 0);
    for (const bool closed : {false, true}) {
        std::FILE *err = std::tmpfile(); // first, so it cannot take the closed descriptor's number
        // Opening /dev/full works and writing to it fails. A short text such as the 13 bytes of
        // the version line fits the stdio buffer, so the error appears first when the buffer is
        // flushed, and EmitResult() has to look that far.
        std::FILE *out = closed ? std::tmpfile() : std::fopen("/dev/full", "w");
        QVERIFY(out && err);
        if (closed)
            ::close(::fileno(out)); // the descriptor gone under the stream
        // The result's own status is 0, so the 1 can come from nothing but the failed write.
        QCOMPARE(EmitResult(r, out, err), 1);
        std::rewind(err);
        char line[256] = {};
        // A message longer than the 255 characters that fit would arrive without its newline and
        // fail the check for it below.
        QVERIFY(std::fgets(line, sizeof line, err));
        QVERIFY2(QByteArray(line).startsWith("ondrel: cannot write the output: "), line);
        QVERIFY(QByteArray(line).endsWith("\n"));
        QVERIFY(!std::fgets(line, sizeof line, err)); // one line only
        std::fclose(err);
        std::fclose(out);
    }
    // The same texts where they can go: the status as it was.
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    QCOMPARE(EmitResult(r, out, err), 0);
    // ftell counts from the start of the file, so the size shows that nothing is missing or
    // doubled. The same result is emitted three times here and printed once more, so a stream
    // function must give its whole text at each call.
    QCOMPARE(std::ftell(out), long(Printed(r).size()));
    QCOMPARE(std::ftell(err), 0L);
    std::fclose(out);
    std::fclose(err);
}

// Every year's holidays come out as they are made: the result holds none
// of the megabytes, and what comes out is the whole list.
void TestCommandLine::allYearsAreStreamed()
{
    const CommandLineResult r = ProgramCommandLine("1.2.3").parse(words({"--holidays", "1", "9999"}));
    QCOMPARE(r.status, 0);
    // Empty before anything is emitted: the list is not built while parsing.
    QVERIFY(r.out.empty());
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    QCOMPARE(EmitResult(r, out, err), 0);
    const long size = std::ftell(out);
    // The list made in one piece is the measure for the streamed one; sizes are compared, and the
    // lines at both ends are looked at below.
    QCOMPARE(size, long(core::HolidaysText({1, 9999}).size()));
    // Keeps the comparison above from passing with two lists that are both empty or cut short.
    QVERIFY(size > 1000000);
    std::rewind(out);
    char line[64] = {};
    QVERIFY(std::fgets(line, sizeof line, out));
    QCOMPARE(QString::fromUtf8(line), QString::fromUtf8("1948-09-23\t秋分の日\n")); // the law began in July 1948
    // 64 bytes are enough for the last line and the newline before it. They may begin in the
    // middle of a UTF-8 character, so the tail stays a byte array.
    std::fseek(out, -64, SEEK_END);
    QByteArray tail(64, '\0');
    QCOMPARE(std::fread(tail.data(), 1, 64, out), std::size_t(64));
    QVERIFY(tail.contains("\n9999-11-23\t"));
    QVERIFY(tail.endsWith("\n"));
    QCOMPARE(std::ftell(err), 0L);
    std::fclose(out);
    std::fclose(err);
}

// Starts the tests with a QCoreApplication, so they run without a display. The moc file is
// included because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_cmdline.moc"
