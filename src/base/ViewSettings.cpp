// SPDX-License-Identifier: MIT
#include "base/ViewSettings.h"

#include "base/InputFile.h"
#include "base/OutputFile.h"

#include <QJsonDocument>

#include <array>

#include "base/AppInfo.h"

namespace {

// A view file is a few dozen bytes; anything this large is not one.
constexpr qint64 kMaxFileSize = 64 * 1024;

// The order must match enum Backdrop, and kFaceNames that of DotFace: fromJson casts the index
// found to the enum, and toJson uses the enum as index. The names are what the file stores, so
// changing one makes existing files fall back to the default.
constexpr std::array<const char *, 3> kBackdropNames = {"black", "green", "blue"};
constexpr std::array<const char *, 2> kFaceNames = {"outline", "shinonome16"};

// A static inside the function is built at first use, so it does not depend on the order in which
// other files' globals are set up.
QString &chosenPath()
{
    static QString path;
    return path;
}

// A missing key or a value that is no string reads as an empty string, matches no name and gives
// -1, which leaves the caller's default in place.
template <std::size_t N> int indexOf(const std::array<const char *, N> &names, const QJsonValue &value)
{
    for (std::size_t i = 0; i < N; ++i)
        if (value.toString() == QLatin1String(names[i]))
            return int(i);
    return -1;
}

} // namespace

QColor ViewSettings::color(Backdrop backdrop)
{
    switch (backdrop) {
    case Backdrop::Green:
        return QColor(0x00, 0xFF, 0x00);
    case Backdrop::Blue:
        return QColor(0x00, 0x00, 0xFF);
    case Backdrop::Black:
        break;
    }
    return QColor(Qt::black);
}

// Each known key is taken out of the object as it is read, so what remains at the end is exactly
// the unknown keys. A known key with a bad value is taken out too, and the next toJson writes the
// default in its place.
ViewSettings ViewSettings::fromJson(const QByteArray &json)
{
    ViewSettings v;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return v;
    QJsonObject o = doc.object();
    const QJsonValue scale = o.take(QLatin1String("scale"));
    // toInt() gives 0 for a number that is not whole, so 2.5 fails the comparison (2.5 against 0).
    // 3 passes; 5 is whole but above kMaxScale, and the scale stays 1.
    if (scale.isDouble() && scale.toDouble() == scale.toInt() && scale.toInt() >= kMinScale &&
        scale.toInt() <= kMaxScale)
        v.scale = scale.toInt();
    if (const int b = indexOf(kBackdropNames, o.take(QLatin1String("background"))); b >= 0)
        v.backdrop = Backdrop(b);
    if (const int f = indexOf(kFaceNames, o.take(QLatin1String("font"))); f >= 0)
        v.face = DotFace(f);
    if (const QJsonValue english = o.take(QLatin1String("english_names")); english.isBool())
        v.englishNames = english.toBool();
    if (const QJsonValue fit = o.take(QLatin1String("fit_screen")); fit.isBool())
        v.fitScreen = fit.toBool();
    v.m_unknown = o;
    return v;
}

QByteArray ViewSettings::toJson() const
{
    // Starts from the unknown keys and sets the known ones over them. A new setting has to be
    // added both here and in fromJson; if only written here, its value would never be read back.
    QJsonObject o = m_unknown;
    o.insert(QLatin1String("scale"), scale);
    o.insert(QLatin1String("background"), QLatin1String(kBackdropNames[std::size_t(backdrop)]));
    o.insert(QLatin1String("font"), QLatin1String(kFaceNames[std::size_t(face)]));
    o.insert(QLatin1String("english_names"), englishNames);
    o.insert(QLatin1String("fit_screen"), fitScreen);
    return QJsonDocument(o).toJson();
}

ViewSettings ViewSettings::load(const QString &path)
{
    const InputFile::Result in = InputFile::read(path, kMaxFileSize);
    // A failed read and damaged JSON end alike in defaults, with no unknown keys kept; the caller
    // is not told which happened.
    return in.ok() ? fromJson(in.bytes) : ViewSettings{};
}

bool ViewSettings::save(const QString &path, QString *error) const
{
    const std::optional<OutputFile::Error> e = OutputFile::write(path, toJson());
    // Filled only on failure; after a success *error keeps whatever it held.
    if (e && error)
        *error = OutputFile::describe(*e);
    return !e;
}

QString ViewSettings::path()
{
    // Looked up at each call, so setPath takes effect for the next caller of path(), but does not
    // reload settings already in memory.
    if (!chosenPath().isEmpty())
        return chosenPath();
    return AppInfo::settingsFile(QStringLiteral("-view.json"));
}

void ViewSettings::setPath(const QString &path)
{
    chosenPath() = path;
}
