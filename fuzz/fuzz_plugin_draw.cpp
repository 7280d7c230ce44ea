// SPDX-License-Identifier: MIT
// A ticket plug-in that the reader accepts, drawn: the layout's sizes, fonts, colours and bar-code
// data all come from the file, so drawing is outside input too. What the preview keeps from one
// ticket to the next must draw every pixel a fresh drawing does: each ticket is drawn fresh, then
// twice through one kept cache (the second from what the first kept), and the three must agree.
#include "supportlib/Plugin.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

namespace {

// A drawing cut short by the drawing budget leaves out what it had no time for, so only drawings
// well inside it are compared.
constexpr qint64 kComparableMs = 50;

QImage draw(const TicketPlugin::Plugin &plugin, const TicketPlugin::Fields &fields, TicketPlugin::DrawCache *cache,
            bool &inTime)
{
    // The preview area's size, as the control panel draws into it.
    QImage image(200, 330, QImage::Format_RGB32);
    image.fill(Qt::white);
    QElapsedTimer clock;
    clock.start();
    QPainter painter(&image);
    TicketPlugin::drawTicket(painter, plugin, fields, cache);
    painter.end();
    inTime = inTime && clock.elapsed() < kComparableMs;
    return image;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<TicketPlugin::Plugin> p = TicketPlugin::parsePlugin(bytes);
    if (!p)
        return 0;
    TicketPlugin::Fields fields;
    fields.chimei = QStringLiteral("市立病院前");
    fields.date = QStringLiteral("2026/12/20");
    fields.time = QStringLiteral("05:00:00");
    fields.routeNo = 12;
    fields.seiriNum = 7;
    fields.stopPos = 3;
    fields.corpIndex = qint16(size % 3);
    bool inTime = true;
    const QImage fresh = draw(*p, fields, nullptr, inTime);
    TicketPlugin::DrawCache cache;
    const QImage first = draw(*p, fields, &cache, inTime);
    const QImage kept = draw(*p, fields, &cache, inTime);
    if (inTime && (first != fresh || kept != fresh)) {
        std::fprintf(stderr, "the kept drawing differs from a fresh one (%s)\n",
                     first != fresh ? "first through the cache" : "second, from what it kept");
        std::abort();
    }
    return 0;
}
