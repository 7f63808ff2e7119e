// SPDX-License-Identifier: MIT
#pragma once
// The command line, read before the application object exists, so that
// nothing here needs a display: options that answer and end (--help,
// --version, and any later one that prints and exits), Qt's own options let
// through, and a one-line error with status 2 for anything else.

#include "core/holidays.h"
#include "core/koyomi.h"

#include <cstdio>
#include <functional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel {

// What the command line asks for.
struct CommandLineResult {
    bool run = true; // start the calendar; otherwise print and end with status
    int status = 0;
    std::string out; // for standard output
    std::string err; // for standard error
    // Output too big to hold, written to standard output after out as it is
    // made: returns false when a write failed.
    std::function<bool(std::FILE *)> stream = {};
};

// A result that ends the program with status, out and err printed.
CommandLineResult Finished(int status, std::string out = {}, std::string err = {});

// One option of the program's own.
struct CommandLineOption {
    std::string name;       // "--help"
    std::string shortName;  // "-h", or empty
    std::string argNames;   // as --help shows them ("FROM [TO]"), empty: none
    int minArgs = 0;        // arguments that follow it, at least and at most
    int maxArgs = 0;
    std::string help;       // one line for --help
    // Does what the option asks without a display and says how to end; an
    // option without it only lets the calendar start.
    std::function<CommandLineResult(const std::vector<std::string> &args)> run;
    // Words that may follow the option's arguments and belong to it
    // ("--replace"; "--user" with a value when the flag is true). run gets
    // them after the arguments, each with its value, as they were given.
    std::vector<std::pair<std::string, bool>> modifiers = {};
};

class CommandLine {
public:
    // program: the name errors and usage use; intro: what --help says before
    // the options (paragraphs separated by blank lines). --help and -h are
    // there from the start.
    CommandLine(std::string program, std::string intro);

    // Adds an option; --help lists them in this order, after itself.
    void add(CommandLineOption option);

    // args as main gets them, the program's path first. A wrong word
    // anywhere, or two options that each act and end (--help among them),
    // give status 2 and one line on standard error; else the option that
    // runs decides the result. A negative number ("-5") is an argument.
    CommandLineResult parse(const std::vector<std::string> &args) const;

    // The text of --help: usage, intro, the options, a word on Qt's.
    std::string help() const;

private:
    const CommandLineOption *find(std::string_view word) const;
    CommandLineResult error(const std::string &what) const;

    std::string m_program;
    std::string m_intro;
    std::vector<CommandLineOption> m_options;
};

// Writes result.out and then result.stream to out and result.err to err, and gives the status to
// end with: result.status, or 1 after one more line on err when out did not
// take all of it (a full disk, a closed descriptor).
int EmitResult(const CommandLineResult &result, std::FILE *out, std::FILE *err);

// The program's own command line: --help and --version (-V). version is
// the text after "ondrel " that --version prints.
CommandLine ProgramCommandLine(const std::string &version);

// An argument as an error message quotes it: in double quotes, control
// bytes shown as "?" so that a terminal never acts on them, and one longer
// than 40 bytes cut (never inside a UTF-8 sequence) and followed by "...".
std::string Quoted(std::string_view arg);

// A decimal integer: an optional sign, then digits only (no blanks). Values
// beyond int's range saturate at +-2^40. False, value untouched, otherwise.
bool ParseInteger(std::string_view text, long long &value);

// Reads the arguments that follow "--holidays": FROM and, optionally, TO, each
// a decimal integer (an optional sign, then digits) from 1 to 9999, with
// FROM <= TO; TO defaults to FROM. On success returns true and sets range. On
// failure (no argument, more than two, not an integer, out of range,
// reversed) returns false, leaves range as it was and sets error to a
// one-line message without a newline, for the caller to print (the caller
// then ends with status 2).
bool ParseHolidayYears(const std::vector<std::string> &args, core::YearRange &range,
                       std::string &error);

// Reads the arguments that follow "--koyomi": FROM and, optionally, TO, each
// a date YYYY-MM-DD (four, two and two digits) from 1873-01-01 to
// 2100-12-31, with FROM <= TO; TO defaults to FROM. On failure (no argument,
// more than two, not such a date, outside those days, reversed) returns
// false, leaves from and to as they were and sets error to a one-line
// message without a newline (the caller then ends with status 2).
bool ParseKoyomiRange(const std::vector<std::string> &args, core::CivilDate &from, core::CivilDate &to,
                      std::string &error);

// True when word is one of Qt's own command-line options (-platform,
// -display, -session, -style and the like, with one dash or two); takesValue
// tells whether the next argument is its value (not when given as -x=value).
bool IsQtOption(std::string_view word, bool *takesValue);

} // namespace ondrel
