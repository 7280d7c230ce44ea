// SPDX-License-Identifier: MIT
// Every tool's help and its refusal of wrong usage, as a user meets them: the help on standard output
// with exit status 0, every option the README's tables list there with its description, and no other.
// The tables are read from both READMEs, so a new option is documented or this fails.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "common/TestSupport.h"

namespace {

// One row of the parametrized test. Headings and options are alternatives: when enHeading is set
// the expected options come from the README tables, and the options member is not looked at.
struct HelpCase
{
    // Becomes the end of the test's name, so it has to be unique in the list and made of letters,
    // digits and underscores, which is all that GoogleTest accepts there.
    const char *name;
    // The program to run, and also the word that must follow "usage: " at the start of its help.
    const char *tool;
    QStringList args; // before --help
    // The options: those of the table after these headings of README.en.md and README.md, when given,
    // else these.
    const char *enHeading, *jaHeading;
    // Written with their dashes, as the help prints them. --help and -h stay out, since the test
    // adds them to each row.
    QStringList options;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in HelpCase's namespace.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const HelpCase &c, std::ostream *os)
{
    *os << c.tool << ' ' << c.args.join(' ').toStdString();
}

// The first cell's options ("`--trip R` または `--trip R:S`": --trip) of the first table after the
// heading; empty when the heading or its table is missing.
QStringList readmeOptions(const char *file, const char *heading)
{
    // The split leaves lines without their newline, and indexOf below compares whole lines, so a
    // heading must be given exactly as it stands in the README, with its # signs.
    const QStringList lines =
        QString::fromUtf8(TestSupport::readAll(QStringLiteral(VED4_SOURCE_ROOT "/") + QLatin1String(file)))
            .split(u'\n');
    qsizetype i = lines.indexOf(QString::fromUtf8(heading));
    if (i < 0)
        return {};
    // Passes over the prose between the heading and its table. The work is done in the condition,
    // so the body is empty.
    while (++i < lines.size() && !lines[i].startsWith(u'|') && !lines[i].startsWith(u'#'))
        ;
    // Takes the first word of the first cell when it opens with a backtick and a dash: "| `--trip
    // R` ..." gives --trip, without the value name. A second spelling in the same cell is not
    // read.
    static const QRegularExpression option(QStringLiteral("^\\| `(-[^ `]+)"));
    QStringList options;
    // From the table's title row, the step of 2 passes that row and the dashes under it. The table
    // ends at the first line without a leading bar.
    for (i += 2; i < lines.size() && lines[i].startsWith(u'|'); ++i) {
        const QRegularExpressionMatch m = option.match(lines[i]);
        if (m.hasMatch())
            options << m.captured(1);
    }
    // Kept in table order, so comparing the lists of two READMEs compares the order of their rows
    // too.
    return options;
}

class ToolHelp : public ::testing::TestWithParam<HelpCase>
{
};

// The options a help lists, each with the text on its line after the option and its value name.
QHash<QString, QString> listedOptions(const QString &help)
{
    // For "  -h, --help  this help" the groups are -h, --help and the text; for "  -o <DIR>  text"
    // the first group is empty and -o is the second. Wrapped lines of a description are indented
    // further and so do not match.
    static const QRegularExpression line(QStringLiteral("^  (?:(-\\w), )?(--?[\\w-]+)(?: <[^>]*>)?(.*)$"),
                                         QRegularExpression::MultilineOption);
    QHash<QString, QString> found;
    const qsizetype from = help.indexOf(QStringLiteral("\nOptions:\n"));
    // The section ends at the next blank line, which keeps the arguments and notes after it out of
    // the result. With no blank line, the length -1 takes all the rest.
    const qsizetype to = help.indexOf(QStringLiteral("\n\n"), from + 1);
    const QString options = help.mid(from, to < 0 ? -1 : to - from);
    for (auto it = line.globalMatch(options); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        found.insert(m.captured(2), m.captured(3).trimmed());
        // An option with two spellings gets two keys with the same text, so -h and --help can both
        // be looked up and both count in the comparison of sets.
        if (!m.captured(1).isEmpty())
            found.insert(m.captured(1), m.captured(3).trimmed());
    }
    return found;
}

TEST_P(ToolHelp, OnStandardOutputWithEveryOptionDescribed)
{
    const HelpCase &c = GetParam();
    QStringList documented = c.options;
    if (c.enHeading) {
        documented = readmeOptions("README.en.md", c.enHeading);
        // Stops here on an empty list: two empty lists would compare equal on the next line, and
        // the check of the READMEs against each other would say nothing.
        ASSERT_FALSE(documented.isEmpty()) << "no table of options after " << c.enHeading << " in README.en.md";
        EXPECT_EQ(readmeOptions("README.md", c.jaHeading), documented) << "the tables of README.md and README.en.md";
    }
    for (const char *help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        // The help option goes after the row's own arguments, so {"dump"} asks for the help of
        // that command and {} for the help of the whole tool.
        const TestSupport::ToolRun r = TestSupport::runTool(QString::fromLatin1(c.tool), c.args + QStringList{help});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The platform's own note of a session without XDG_RUNTIME_DIR is not the tool's.
        static const QRegularExpression platformNote(QStringLiteral("^QStandardPaths: .*\\n"),
                                                     QRegularExpression::MultilineOption);
        // The note is removed from a copy, so a failure still prints standard error whole.
        EXPECT_EQ(QString(r.err).remove(platformNote), QString()) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("usage: %1").arg(QString::fromLatin1(c.tool))))
            << r.out.toStdString();
        const QHash<QString, QString> listed = listedOptions(r.out);
        // value() gives an empty string for a missing key, so this fails both when --help is not
        // listed and when its text differs.
        EXPECT_EQ(listed.value("--help"), "this help") << r.out.toStdString();
        QSet<QString> expected(documented.cbegin(), documented.cend());
        expected << "--help"
                 << "-h";
        const QStringList keys = listed.keys();
        // Equal sets catch both directions: an option in the help that is not documented, and a
        // documented one that the help leaves out.
        EXPECT_EQ(QSet<QString>(keys.cbegin(), keys.cend()), expected) << r.out.toStdString();
        for (const QString &option : std::as_const(documented))
            EXPECT_FALSE(listed.value(option).isEmpty()) << option.toStdString() << " has no description";
    }
}

// A row with neither headings nor options expects just --help and -h. Commands with options but no
// headings, such as build with -o, state them here, so a new option there has to be added to its
// row.
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolHelp,
    ::testing::Values(
        HelpCase{
            "edit", "ved4-edit", {}, "## Making routes in the editor: ved4-edit", "## 路線データの編集: ved4-edit", {}},
        HelpCase{"hy3", "ved4-hy3", {}, nullptr, nullptr, {}},
        HelpCase{"hy3_dump", "ved4-hy3", {"dump"}, nullptr, nullptr, {}},
        HelpCase{"hy3_build", "ved4-hy3", {"build"}, nullptr, nullptr, {"-o"}},
        HelpCase{"hy3_check", "ved4-hy3", {"check"}, nullptr, nullptr, {}},
        HelpCase{"hy3_check_tape", "ved4-hy3", {"check-tape"}, nullptr, nullptr, {}},
        HelpCase{"hy3_from_gtfs",
                 "ved4-hy3",
                 {"from-gtfs"},
                 "### From open data (GTFS-JP)",
                 "### オープンデータ（GTFS-JP）から",
                 {}},
        HelpCase{"in4", "ved4-in4", {}, nullptr, nullptr, {}},
        HelpCase{"in4_dump", "ved4-in4", {"dump"}, nullptr, nullptr, {}},
        HelpCase{"in4_build", "ved4-in4", {"build"}, nullptr, nullptr, {"-o"}},
        HelpCase{"render",
                 "ved4-render",
                 {},
                 "## Pictures and videos of your data: ved4-render",
                 "## 絵にする・動画にする: ved4-render",
                 {}},
        HelpCase{"say",
                 "ved4-say",
                 {},
                 "## Hearing your announcements: ved4-say",
                 "## 読み上げを確かめる・音にする: ved4-say",
                 {}},
        HelpCase{"screenshots", "ved4-screenshots", {}, nullptr, nullptr, {"--settings", "-o"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The commands' help names every command with its arguments.
TEST(ToolHelp, CommandsAreListedWithTheirArguments)
{
    const struct
    {
        const char *tool;
        QStringList usages;
    } cases[] = {
        {"ved4-hy3",
         {"ved4-hy3 dump FILE.hy3", "ved4-hy3 build FILE.csv -o FILE.hy3", "ved4-hy3 check FOLDER ROUTE SECTION",
          "ved4-hy3 check-tape FOLDER ROUTE", "ved4-hy3 from-gtfs FEED --route ROUTE_ID"}},
        {"ved4-in4", {"ved4-in4 dump FILE.in4", "ved4-in4 build FILE.json -o FILE.in4"}},
    };
    for (const auto &c : cases) {
        const TestSupport::ToolRun r = TestSupport::runTool(QString::fromLatin1(c.tool), {"--help"});
        // The newline and two spaces tie the match to the start of an indented line. The end is
        // left open, so more arguments may follow the text given here.
        for (const QString &usage : c.usages)
            EXPECT_TRUE(r.out.contains("\n  " + usage)) << usage.toStdString() << " in\n" << r.out.toStdString();
    }
}

// Wrong usage: exit status 2, nothing on standard output, the reason and the usage on standard error.
TEST(ToolUsage, WrongUsageSaysWhyAndHow)
{
    const struct
    {
        const char *tool;
        QStringList args;
        const char *said; // in the message, before the usage
    } cases[] = {
        {"ved4-hy3", {}, "usage:\n  ved4-hy3 dump FILE.hy3\n"},
        {"ved4-hy3", {"--bogus"}, "ved4-hy3: unknown option --bogus\nusage:\n"},
        {"ved4-hy3", {"undo"}, "ved4-hy3: unknown command 'undo'\nusage:\n"},
        {"ved4-hy3", {"build", "in.csv", "-o"}, "ved4-hy3 build: -o needs a value\nusage:\n"},
        {"ved4-hy3", {"build", "in.csv"}, "usage:\n  ved4-hy3 build FILE.csv -o FILE.hy3\nved4-hy3 build --help"},
        {"ved4-hy3", {"dump", "a.hy3", "b.hy3"}, "usage:\n  ved4-hy3 dump FILE.hy3\n"},
        {"ved4-hy3", {"check", "--section=2", "f", "1"}, "ved4-hy3 check: unknown option --section\n"},
        {"ved4-hy3", {"from-gtfs", "feed", "-o", "out"}, "ved4-hy3 from-gtfs: no --route given\nusage:\n"},
        {"ved4-hy3",
         {"from-gtfs", "feed", "--route", "R", "-o", "out", "--direction", "2"},
         "--direction takes 0 or 1"},
        {"ved4-in4", {}, "usage:\n  ved4-in4 dump FILE.in4\n  ved4-in4 build FILE.json -o FILE.in4\n"},
        {"ved4-in4", {"build", "a.json"}, "usage:\n  ved4-in4 build FILE.json -o FILE.in4\n"},
        {"ved4-in4", {"dump", "--all", "a.in4"}, "ved4-in4 dump: unknown option --all\n"},
        {"ved4-edit", {"--bogus"}, "ved4-edit: unknown option --bogus\nusage: ved4-edit"},
        {"ved4-edit", {"21", "12"}, "ved4-edit: one route at most\nusage: ved4-edit"},
        {"ved4-say", {}, "usage: ved4-say"},
        {"ved4-say", {"--loud", "駅"}, "ved4-say: unknown option --loud\nusage: ved4-say"},
        {"ved4-say", {"駅"}, "ved4-say: speech goes to a file: give -o\n"},
        {"ved4-say", {"--route", "folder", "--reading"}, "--route FOLDER takes one ROUTE after it"},
        {"ved4-render", {"--route", "21", "--bogus", "-o", "x.png"}, "ved4-render: unknown argument --bogus\nusage:"},
        {"ved4-render", {"--route", "21", "-o", "x.png", "extra"}, "ved4-render: unknown argument extra\nusage:"},
        {"ved4-render", {"--route"}, "ved4-render: --route needs a value\nusage:"},
        {"ved4-screenshots", {"--settings", "a.in4"}, "usage: ved4-screenshots --settings FILE.in4 -o DIR\n"},
    };
    for (const auto &c : cases) {
        // Names the whole command line in a failure, since many rows share one tool and the
        // message alone would not tell them apart.
        const QString command = QString::fromLatin1(c.tool) + u' ' + c.args.join(u' ');
        SCOPED_TRACE(command.toStdString());
        const TestSupport::ToolRun r = TestSupport::runTool(QString::fromLatin1(c.tool), c.args);
        // Status 2 is kept apart from 1, which ved4-hy3 gives for input it refuses.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.said))) << r.err.toStdString();
        // Checked for each row because some of the expected texts, such as "--direction takes 0 or
        // 1", hold the reason without the usage.
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage:"))) << r.err.toStdString();
    }
}

} // namespace
