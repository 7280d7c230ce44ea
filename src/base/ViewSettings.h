// SPDX-License-Identifier: MIT
#pragma once

// How the unit is shown: its scale, the background around it, the face of the stop-name display
// and whether it alternates a route's English stop names with the Japanese ones. Kept in a JSON file of our own beside
// the program (<program>-view.json), never in the .in4 record, whose layout stays as it is. The main window is the live
// store; it saves at every change, so nothing chosen is lost.

#include <QColor>
#include <QJsonObject>
#include <QString>

struct ViewSettings
{
    enum class Backdrop { Black, Green, Blue }; // green and blue are keying colours
    enum class DotFace { Outline, Shinonome16 };

    static constexpr int kMinScale = 1;
    static constexpr int kMaxScale = 4;

    int scale = 1;
    Backdrop backdrop = Backdrop::Black;
    DotFace face = DotFace::Outline;
    bool englishNames = false;
    // Full screen at the largest scale the screen holds, a fraction too, not the chosen scale.
    bool fitScreen = false;

    static QColor color(Backdrop backdrop);

    // Values outside their ranges, of the wrong kind or missing take their defaults; keys we do
    // not know are kept and written back.
    static ViewSettings fromJson(const QByteArray &json);
    QByteArray toJson() const;

    // A missing, unreadable or damaged file gives the defaults.
    static ViewSettings load(const QString &path);
    // Written whole or not at all (the previous file stays); false with the reason in *error.
    bool save(const QString &path, QString *error = nullptr) const;

    // AppInfo::settingsFile("-view.json"), unless a test or tool chose another file.
    static QString path();
    static void setPath(const QString &path); // empty: back to the default

    bool operator==(const ViewSettings &o) const
    {
        return scale == o.scale && backdrop == o.backdrop && face == o.face && englishNames == o.englishNames &&
               fitScreen == o.fitScreen;
    }

private:
    QJsonObject m_unknown;
};
