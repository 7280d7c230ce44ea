// SPDX-License-Identifier: MIT
#pragma once

// The tools' command lines: QCommandLineParser, with what it refuses put in the words the tools'
// messages have always used, and a help text that opens with the tool's own usage lines.

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

namespace ToolCommandLine {

// -h, --help: the help on standard output, exit status 0.
QCommandLineOption helpOption();

// An option as a table row: its name without dashes ("o", "route"), the name of its value (nullptr
// for a flag) and what it does.
struct OptionText
{
    const char *name;
    const char *valueName;
    const char *description; // UTF-8
};
void addOptions(QCommandLineParser &parser, std::initializer_list<OptionText> options);

// What the parser refused.
struct Refusal
{
    enum class Kind { None, UnknownOption, MissingValue, Other };
    Kind kind = Kind::None;
    QString option; // as typed: "--bogus", "-o"
    QString text;   // the parser's own words, for Other

    explicit operator bool() const { return kind != Kind::None; }
    // "unknown option --bogus", "-o needs a value"
    QString why() const;
};

// Parses arguments (the program's name first). Options and other arguments go in any order; a
// valued option takes the next word as its value, whatever it looks like; "--" ends the options.
Refusal parse(QCommandLineParser &parser, const QStringList &arguments);

// usage (its lines end in '\n'), then every option and argument with its description, then notes.
QString helpText(const QCommandLineParser &parser, const QString &usage, const QString &notes = {});

// A tool of commands (ved4-hy3 dump FILE, ved4-in4 build …): each command has its own options,
// arguments and help.
struct Command
{
    QString name;
    QString usage; // the words after the name
    QString about; // what it does, a line or two
    std::function<void(QCommandLineParser &)> define;
    // The exit status: 0 done, 1 refused (the reason on standard error), 2 wrong usage (the command's
    // usage follows on standard error).
    std::function<int(const QCommandLineParser &)> run;
};

struct CommandTool
{
    QString name;
    QString about;
    QList<Command> commands;
    QString notes; // after the commands in the help
};

// Runs the command that arguments (the program's name first) name, or prints the help.
int runCommands(const CommandTool &tool, const QStringList &arguments);

// UTF-8 on standard output and standard error.
void printOut(const QString &text);
void printErr(const QString &text);

} // namespace ToolCommandLine
