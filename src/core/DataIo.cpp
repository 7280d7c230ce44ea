// SPDX-License-Identifier: MIT
#include "DataIo.h"

#include "supportlib/MsgBox.h"

#include <array>
#include <cmath>
#include <limits>

namespace DataIo {

namespace {

// The record handed out for a row out of range.
const StopRecord &emptyRecord()
{
    // Static, because FareTable returns a reference that must outlive the call.
    static const StopRecord empty;
    return empty;
}

QString describe(StoreResult r)
{
    switch (r) {
    case StoreResult::Stored:
        // The empty text is what loadFareDataQuietly and LoadFareData treat as success, so each
        // failure needs a text that is not empty.
        return {};
    case StoreResult::IndexOutOfRange:
        return FareFile::errIndexOutOfRange();
    case StoreResult::Overflow:
        return FareFile::errOverflow();
    case StoreResult::TypeMismatch:
        return FareFile::errTypeMismatch();
    }
    return {};
}

} // namespace

const StopRecord &RouteState::FareTable(int row) const
{
    // Row 0 is refused too, although the array has a slot for it.
    if (row < 1 || row > kFareRows)
        return emptyRecord();
    return m_table[row];
}

StoreResult RouteState::SetFareData(int row, int item, const QVariant &value)
{
    if (row < 1 || row > kFareRows || item < 1 || item > kFareColumns + 2)
        return StoreResult::IndexOutOfRange;
    StopRecord &rec = m_table[row];
    if (item == 1) {
        rec.Chimei = value.toString();
        return StoreResult::Stored;
    }
    qint64 v = 0;
    const int type = value.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double d = value.toDouble();
        // Tested before the cast, since converting an out-of-range double to an integer is
        // undefined. The limits are uneven because of the rounding: -32768.5 goes to the even
        // -32768 and fits, while 32767.5 would go to 32768 and does not.
        if (!std::isfinite(d) || d < -32768.5 || d >= 32767.5)
            return StoreResult::Overflow;
        v = static_cast<qint64>(std::nearbyint(d)); // rounds half to even
    } else {
        bool ok = false;
        v = value.toLongLong(&ok);
        if (!ok) {
            // A number too long for 64 bits still is a number: it overflows.
            bool isNumber = false;
            value.toString().toDouble(&isNumber);
            return isNumber ? StoreResult::Overflow : StoreResult::TypeMismatch;
        }
    }
    // Catches what came through the integer branch: 40000 converts without trouble but does not
    // fit the field.
    if (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max())
        return StoreResult::Overflow;
    // Items 3 and up are fares, shifted by two: item 3 is stored in Fare[1].
    if (item == 2)
        rec.SeiriNum = static_cast<qint16>(v);
    else
        rec.Fare[item - 2] = static_cast<qint16>(v);
    return StoreResult::Stored;
}

void RouteState::ClearFareData()
{
    for (int row = 1; row <= kFareRows; ++row)
        m_table[row] = StopRecord{};
}

QString RouteState::loadFareDataQuietly(const QString &folder, const QString &fareFileName, qint16 startSection)
{
    const FareFile::Loaded loaded = FareFile::load(folder + fareFileName + QStringLiteral(".hy3"), true, startSection);
    if (!loaded.ok())
        return loaded.refusal;
    const QList<StopRecord> &records = loaded.records;

    // A failure while storing puts the previous route's rows back, so the route that stays set
    // (StopCount, CurStop) still shows its own stops.
    const auto previous = m_table;
    // Cleared first so that a shorter route leaves no old stops behind it: after 40 stops, a route
    // of 25 must find rows 26 to 40 empty.
    ClearFareData();
    for (qsizetype i = 0; i < records.size(); ++i) {
        const StopRecord &rec = records[i];
        const int row = int(i) + 1;
        StoreResult r = SetFareData(row, 1, rec.Chimei);
        if (r == StoreResult::Stored)
            r = SetFareData(row, 2, rec.SeiriNum);
        // The condition on r ends the loop at the first item refused, so the failure is not
        // overwritten by a later success.
        for (int k = 3; k <= kFareColumns + 2 && r == StoreResult::Stored; ++k)
            r = SetFareData(row, k, rec.Fare[k - 2]);
        if (r != StoreResult::Stored) {
            m_table = previous;
            return describe(r);
        }
    }
    // Set after the last row is stored, so a return above leaves count and position matching the
    // restored table. A record past kFareRows was refused by SetFareData, so the count fits 16
    // bits.
    StopCount = static_cast<qint16>(records.size());
    // Sections count from 1 and stops from 0: section 5 gives CurStop 4, and row 5 is shown.
    CurStop = static_cast<qint16>(startSection - 1);
    DroppedControls = loaded.dropped;
    return {};
}

bool RouteState::LoadFareData(const QString &folder, const QString &fareFileName, qint16 startSection, QWidget *parent)
{
    const QString message = loadFareDataQuietly(folder, fareFileName, startSection);
    if (message.isEmpty())
        return true;
    MsgBox::show(parent, message, QString(), QMessageBox::NoIcon, QMessageBox::Ok);
    return false;
}

QString normaliseFolder(const QString &folder)
{
    // An empty folder stays empty; a separator added to it would turn a relative path into one
    // from the root.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

namespace {
// The leading decimal digits after leading blanks, as a number reads a text ("12a" → "12").
QStringView leadingDigits(const QString &text)
{
    qsizetype from = 0;
    while (from < text.size() && (text[from] == QLatin1Char(' ') || text[from] == QLatin1Char('\t')))
        ++from;
    qsizetype to = from;
    while (to < text.size() && text[to] >= QLatin1Char('0') && text[to] <= QLatin1Char('9'))
        ++to;
    // A view into the caller's text, which must outlive it. With no digit at the start, as in "-5"
    // or "abc", it is empty.
    return QStringView(text).sliced(from, to - from);
}
} // namespace

QString fareFileName(const QString &routeText)
{
    QStringView digits = leadingDigits(routeText);
    // Stops at one digit, so "000" becomes "0" and not an empty name.
    while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
        digits = digits.sliced(1);
    return digits.isEmpty() ? QStringLiteral("0") : digits.toString();
}

qint16 startSectionFromText(const QString &sectionText)
{
    QStringView digits = leadingDigits(sectionText);
    while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
        digits = digits.sliced(1);
    // Decided by length, before toInt: a number too long for an int would come back as 0 and end
    // up as section 1 instead of 300.
    if (digits.size() > 3)
        return 300;
    const int v = digits.isEmpty() ? 0 : digits.toInt();
    // "0" and a text without leading digits both give 1; "0301" is stripped to 301 and capped at
    // 300.
    return static_cast<qint16>(v == 0 ? 1 : qMin(v, 300));
}

} // namespace DataIo
