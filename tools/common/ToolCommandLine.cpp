// SPDX-License-Identifier: MIT
#include "ToolCommandLine.h"

#include <cstdio>

namespace ToolCommandLine {

// Shared by the parser of the tool and that of each command, so both spellings carry the same text
// everywhere. Setting it prints nothing by itself: the callers ask isSet("help") after parsing.
QCommandLineOption helpOption()
{
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("this help"));
}

void addOptions(QCommandLineParser &parser, std::initializer_list<OptionText> options)
{
    for (const OptionText &o : options) {
        const QString name = QString::fromLatin1(o.name), description = QString::fromUtf8(o.description);
        // A value name is what makes the parser expect a value. With a null valueName the option
        // is a plain switch.
        parser.addOption(o.valueName ? QCommandLineOption(name, description, QString::fromLatin1(o.valueName))
                                     : QCommandLineOption(name, description));
    }
}

// The bare reason, without program or command name; the callers put those in front.
QString Refusal::why() const
{
    switch (kind) {
    case Kind::UnknownOption:
        return QStringLiteral("unknown option ") + option;
    case Kind::MissingValue:
        return option + QStringLiteral(" needs a value");
    default:
        return text;
    }
}

// Uses QCommandLineParser::parse, which neither prints nor exits as process() would, so the caller
// decides on output and status. The first argument must be the program's name, which the parser
// skips.
Refusal parse(QCommandLineParser &parser, const QStringList &arguments)
{
    if (parser.parse(arguments))
        return {};
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        // Named as typed, with its dashes and without a value given after '='.
        for (const QString &a : arguments.mid(1)) {
            // Words after "--" are positional, even with a leading dash, so none of them can be
            // the unknown option.
            if (a == u"--")
                break;
            // "--section=2" is cut to "--section" and then to "section", the form in which the
            // parser reports unknown names.
            QString name = a.section(u'=', 0, 0);
            while (name.startsWith(u'-'))
                name.remove(0, 1);
            if (a.startsWith(u'-') && name == unknown.first())
                return {Refusal::Kind::UnknownOption, a.section(u'=', 0, 0), parser.errorText()};
        }
        // Reached when no word matches as a whole, as with an unknown letter inside a group of
        // short options: for "-xy" with x unknown the answer is "-x".
        return {Refusal::Kind::UnknownOption, QLatin1Char('-') + unknown.first(), parser.errorText()};
    }
    // A valued option takes the next word whatever it is, so only the last word can lack its value.
    if (arguments.size() > 1 && parser.errorText().contains(QLatin1String("'%1'").arg(arguments.last())))
        return {Refusal::Kind::MissingValue, arguments.last(), parser.errorText()};
    return {Refusal::Kind::Other, QString(), parser.errorText()};
}

QString helpText(const QCommandLineParser &parser, const QString &usage, const QString &notes)
{
    // The parser's own first line names the program by the path it was started with: ours instead.
    const QString text = parser.helpText();
    const qsizetype body = text.indexOf(QLatin1String("\n\n"));
    // Cutting at body + 1 keeps one of the two newlines, so usage has to end with a newline of its
    // own to leave a blank line before the options.
    return usage + (body < 0 ? text : text.mid(body + 1)) + (notes.isEmpty() ? QString() : u'\n' + notes);
}

namespace {

QString usageLine(const CommandTool &tool, const Command &c)
{
    return QStringLiteral("%1 %2 %3").arg(tool.name, c.name, c.usage);
}

// The command is matched by address, so only must point into tool.commands; a copy would list
// nothing. The result is the exit status 2, so callers can return this call directly.
int usage(const CommandTool &tool, const Command *only = nullptr)
{
    printErr(QStringLiteral("usage:\n"));
    for (const Command &c : tool.commands) {
        if (!only || only == &c)
            printErr(QStringLiteral("  %1\n").arg(usageLine(tool, c)));
    }
    printErr(QStringLiteral("%1 %2--help tells more\n").arg(tool.name, only ? only->name + u' ' : QString()));
    return 2;
}

int help(const CommandTool &tool, const QCommandLineParser &parser)
{
    QString commands = QStringLiteral("The commands:\n");
    // Line breaks in a description get six spaces after them, which keeps its further lines under
    // the first.
    for (const Command &c : tool.commands)
        commands += QStringLiteral("  %1\n      %2\n")
                        .arg(usageLine(tool, c), QString(c.about).replace(u'\n', QLatin1String("\n      ")));
    printOut(helpText(
        parser, QStringLiteral("usage: %1 COMMAND [ARGUMENTS]\n\n%2\n").arg(tool.name, tool.about),
        commands + QStringLiteral("\n%1 COMMAND --help describes a command's arguments and options.\n").arg(tool.name) +
            tool.notes));
    return 0;
}

int runCommand(const CommandTool &tool, const Command &c, const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption(helpOption());
    c.define(parser);
    // Tool and command together stand in for the program's name, which the parser skips.
    const Refusal refusal = parse(parser, QStringList(tool.name + u' ' + c.name) + args);
    // Asked before the refusal, so --help next to a wrong option still prints the help and returns
    // 0.
    if (parser.isSet(QStringLiteral("help"))) {
        printOut(helpText(parser, QStringLiteral("usage: %1\n\n%2\n").arg(usageLine(tool, c), c.about)));
        return 0;
    }
    if (refusal) {
        printErr(QStringLiteral("%1 %2: %3\n").arg(tool.name, c.name, refusal.why()));
        return usage(tool, &c);
    }
    const int status = c.run(parser);
    // A command returns 2 for wrong usage it finds itself, and the usage is added here. Other
    // statuses pass through unchanged.
    return status == 2 ? usage(tool, &c) : status;
}

} // namespace

int runCommands(const CommandTool &tool, const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption(helpOption());
    parser.addPositionalArgument(QStringLiteral("COMMAND"), QStringLiteral("one of the commands below"),
                                 QStringLiteral("COMMAND [ARGUMENTS]"));
    // What follows the command is the command's own.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const Refusal refusal = parse(parser, arguments);
    // Set just when --help comes before the command. After it, the word is positional and reaches
    // runCommand.
    if (parser.isSet(QStringLiteral("help")))
        return help(tool, parser);
    if (refusal) {
        printErr(QStringLiteral("%1: %2\n").arg(tool.name, refusal.why()));
        return usage(tool);
    }
    QStringList args = parser.positionalArguments();
    // No command at all: the usage alone, without a reason in front, and status 2.
    if (args.isEmpty())
        return usage(tool);
    const QString name = args.takeFirst();
    for (const Command &c : tool.commands) {
        if (name == c.name)
            return runCommand(tool, c, args);
    }
    printErr(QStringLiteral("%1: unknown command '%2'\n").arg(tool.name, name));
    return usage(tool);
}

void printOut(const QString &text)
{
    // Written as UTF-8 whatever the locale, and by length, so a percent sign in the text is not
    // read as a format.
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
}

void printErr(const QString &text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
}

} // namespace ToolCommandLine
