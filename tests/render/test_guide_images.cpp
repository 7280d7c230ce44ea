// SPDX-License-Identifier: MIT
// The user guide's pictures: every one the two READMEs show exists and is a picture, and every
// picture in docs/images is shown by both.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include "common/TestSupport.h"

namespace {

// Compares two sets of paths relative to this root, one from the folder's listing and one from
// each README's image links, in both directions.
const QString kRoot = QStringLiteral(VED4_SOURCE_ROOT);

QSet<QString> picturesShownBy(const QString &readme)
{
    const QString text = QString::fromUtf8(TestSupport::readAll(kRoot + QLatin1Char('/') + readme));
    QSet<QString> shown;
    // Matches Markdown images whose target is in docs/images and captures the target alone:
    // ![Panel](docs/images/panel.png) gives docs/images/panel.png.
    static const QRegularExpression link(QStringLiteral(R"(!\[[^\]]*\]\((docs/images/[^)\s]+)\))"));
    for (auto it = link.globalMatch(text); it.hasNext();)
        shown.insert(it.next().captured(1));
    return shown;
}

TEST(GuidePictures, EveryPictureShownExistsAndEveryPictureIsShown)
{
    // Holds the names with the same prefix as the links, so that the sets can be compared
    // directly.
    QSet<QString> present;
    for (const QString &name :
         QDir(kRoot + QStringLiteral("/docs/images")).entryList({QStringLiteral("*.png")}, QDir::Files))
        present.insert(QStringLiteral("docs/images/") + name);
    // An empty folder would leave the last loop nothing to check.
    ASSERT_FALSE(present.isEmpty());
    for (const QString &readme : {QStringLiteral("README.md"), QStringLiteral("README.en.md")}) {
        SCOPED_TRACE(readme.toStdString());
        const QSet<QString> shown = picturesShownBy(readme);
        for (const QString &file : shown) {
            EXPECT_TRUE(present.contains(file)) << file.toStdString() << " is shown but missing";
            // Loading decodes the file, so one that merely bears a picture's name fails too.
            EXPECT_FALSE(QImage(kRoot + QLatin1Char('/') + file).isNull()) << file.toStdString();
        }
        for (const QString &file : present)
            EXPECT_TRUE(shown.contains(file)) << file.toStdString() << " is never shown";
    }
}

} // namespace
