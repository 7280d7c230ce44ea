// SPDX-License-Identifier: MIT
#include "RouteChecks.h"

#include <QSet>

#include "base/Sjis.h"
#include "core/DataIo.h"
#include "display/ChimeiLayout.h"
#include "display/DotFont.h"

namespace RouteChecks {

namespace {

// The longest step the automatic trip takes from the times file (docs/route-extras.md).
constexpr int kMaxStepSeconds = 36000;

// Marks the finding as one that stops the route: the refused flag set here is what refuses() looks
// for. Choosing between this helper and warning() therefore decides whether a problem blocks the
// route or is only listed.
Finding refusal(Where where, int row, QString text, int column = 0)
{
    return Finding{where, row, column, true, std::move(text)};
}

// Same finding with refused false, so however many of these there are, refuses() stays false.
Finding warning(Where where, int row, QString text, int column = 0)
{
    return Finding{where, row, column, false, std::move(text)};
}

} // namespace

// Works on the encoded bytes, since the display's pieces are byte ranges of the Shift-JIS name.
// Each piece is decoded again and passed through replacement() before its characters are looked
// up, so the result names what would be drawn, which can differ from what was typed. A character
// is listed once, at its first appearance.
QStringList undrawable(const QString &name)
{
    QStringList out;
    const Sjis::Encoded sjis = Sjis::encode(name);
    // Piece positions count from 1 and QByteArray from 0, hence the pos - 1 below.
    for (const ChimeiLayout::Piece &p : ChimeiLayout::pieces(sjis.bytes)) {
        const QString piece = ChimeiLayout::replacement(Sjis::decode(sjis.bytes.mid(p.pos - 1, p.count)));
        for (const QChar c : piece) {
            const QString one(c);
            if (!DotFont::cell(one, DotFont::Style::Gothic, false, false) && !out.contains(one))
                out.append(one);
        }
    }
    return out;
}

// Gathers everything in one pass and never stops at the first refusal, so the user sees all
// problems together. Only a tape line that cannot be encoded or is too long skips its own
// remaining tests.
QList<Finding> check(const RouteEdit::Route &route, bool faceCheck)
{
    QList<Finding> out;
    const auto &stops = route.stops;
    if (stops.isEmpty())
        out.append(refusal(Where::Route, -1, FareFile::msgCountZero()));
    // Exactly kFareRows stops still pass.
    if (stops.size() > kFareRows)
        out.append(refusal(Where::Route, -1,
                           FareFile::errIndexOutOfRange() +
                               QStringLiteral("(停留所は%1まで、いま%2)").arg(kFareRows).arg(stops.size())));

    // Route setting refuses a section beyond the stop count − 1: one stop leaves no section to set.
    if (stops.size() == 1)
        out.append(refusal(Where::Route, -1, FareFile::msgSectionTooLarge()));

    // Needed by the fare test at the end of the loop. If ticket 3 first appears at row 2, a fare
    // in column 3 is reported on rows 0 to 2 and accepted from row 3. A ticket that no row issues
    // has -1 here and so is never reported as too early.
    const QList<int> first = RouteEdit::firstRowOfTicket(stops);
    for (int j = 0; j < stops.size(); ++j) {
        const RouteEdit::Stop &s = stops[j];
        const Sjis::Encoded sjis = Sjis::encode(s.name);
        if (s.name.isEmpty())
            out.append(warning(Where::Stop, j, QStringLiteral("停留所名がありません")));
        // The chain gives at most one of these findings per name. The length limit counts bytes:
        // 32767 two-byte characters make 65534 and pass, 32768 make 65536 and are refused. The dot
        // face is tested last because it needs a name that encodes.
        if (!sjis.ok())
            out.append(refusal(Where::Stop, j,
                               QStringLiteral("停留所名の %1 は Shift-JIS にありません")
                                   .arg(Sjis::characterAt(s.name, sjis.badIndex))));
        else if (sjis.bytes.size() > 0xFFFF)
            out.append(refusal(Where::Stop, j, QStringLiteral("停留所名が長すぎます")));
        else if (faceCheck) {
            const QStringList bad = undrawable(s.name);
            if (!bad.isEmpty())
                out.append(warning(Where::Stop, j,
                                   QStringLiteral("停留所名の %1 はドットの書体で表示できません")
                                       .arg(bad.join(QStringLiteral("、")))));
        }
        // A number outside the columns is not also compared with the row before. Equal numbers in
        // a row are fine: 1, 1, 2 passes, while 3 followed by 2 is reported.
        if (s.ticket < 1 || s.ticket > kFareColumns)
            out.append(
                warning(Where::Stop, j,
                        QStringLiteral("整理券番号 %1 は運賃の列(1～%2)にありません").arg(s.ticket).arg(kFareColumns)));
        else if (j > 0 && s.ticket < stops[j - 1].ticket)
            out.append(warning(Where::Stop, j, QStringLiteral("整理券番号が前の停留所より小さくなっています")));
        // The last row's time is skipped because there is no next stop. An unset time passes, as
        // do 0 and 36000 themselves.
        if (j + 1 < stops.size() && s.secondsToNext && (*s.secondsToNext < 0 || *s.secondsToNext > kMaxStepSeconds))
            out.append(
                warning(Where::Stop, j,
                        QStringLiteral("次の停留所までの秒数は0～%1です(自動運行が使えません)").arg(kMaxStepSeconds)));
        // A ticket issued at or after this stop has no fare here yet.
        for (int k = 1; k <= kFareColumns; ++k)
            if (s.fare[k] != 0 && s.fare[k] != -1 && first[k] >= j)
                out.append(warning(Where::Fare, j,
                                   QStringLiteral("整理券 %1 はこの停留所ではまだ発行されていません").arg(k), k));
            else if (s.fare[k] < -1)
                out.append(warning(Where::Fare, j, QStringLiteral("運賃 %1 は負です").arg(s.fare[k]), k));
    }
    if (route.tape.isEmpty())
        out.append(warning(Where::Tape, -1, QStringLiteral("放送の行がありません(放送は使えません)")));
    for (int i = 0; i < route.tape.size(); ++i) {
        const AnnounceEntry &e = route.tape[i];
        // The tests below use the text as it would be written, not as it was typed.
        const QString text = AnnounceFile::writable(e.Text);
        if (!Sjis::representable(text)) {
            const Sjis::Encoded enc = Sjis::encode(text);
            out.append(refusal(
                Where::Tape, i,
                QStringLiteral("放送文の %1 は Shift-JIS にありません").arg(Sjis::characterAt(text, enc.badIndex))));
            continue;
        }
        // The length is measured on the decoded line, so a two-byte character counts as one.
        const QByteArray line = AnnounceFile::line(text, e.StepFlag, e.SoundFlag);
        // The reader counts the whole line, quotes and flags too.
        if (Sjis::decode(line).size() - 2 > AnnounceFile::kMaxLineLength) {
            out.append(refusal(Where::Tape, i,
                               QStringLiteral("放送の行が長すぎます(%1文字まで)").arg(AnnounceFile::kMaxLineLength)));
            continue;
        }
        // The program's own reader takes the line back as it was meant.
        const AnnounceFile::ReadResult read = AnnounceFile::parse(line);
        // A text that comes back as two entries, or with other words, is refused. Blanks at the
        // ends are trimmed on both sides, so losing them does not matter. The milder warning about
        // changed characters is given only when this round trip succeeds.
        if (!read.ok || read.entries.size() != 1 || read.entries.first().Text.trimmed() != text.trimmed())
            out.append(refusal(Where::Tape, i, QStringLiteral("放送の読み込みがこの行を受け付けません")));
        else if (text != e.Text)
            out.append(warning(Where::Tape, i, QStringLiteral("改行と引用符は保存で変わります")));
        // The flags are tested apart from the text, so one line can carry a refusal and both flag
        // warnings.
        if (e.StepFlag != 0 && e.StepFlag != 1)
            out.append(warning(Where::Tape, i, QStringLiteral("StepFlag は0か1です")));
        if (e.SoundFlag < 0 || e.SoundFlag > 3)
            out.append(warning(Where::Tape, i, QStringLiteral("SoundFlag は0～3です")));
    }
    return out;
}

bool refuses(const QList<Finding> &findings)
{
    // An empty list gives false, so a route without findings may be saved.
    return std::any_of(findings.begin(), findings.end(), [](const Finding &f) { return f.refused; });
}

} // namespace RouteChecks
