// SPDX-License-Identifier: MIT
// A ticket plug-in that the reader accepts, drawn: the layout's sizes, fonts, colours and bar-code
// data all come from the file, so drawing is outside input too.
#include "supportlib/Plugin.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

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
    // The preview area's size, as the control panel draws into it.
    static QImage image(200, 330, QImage::Format_RGB32);
    image.fill(Qt::white);
    TicketPlugin::Fields fields;
    fields.chimei = QStringLiteral("市立病院前");
    fields.date = QStringLiteral("2026/12/20");
    fields.time = QStringLiteral("05:00:00");
    fields.routeNo = 12;
    fields.seiriNum = 7;
    fields.stopPos = 3;
    fields.corpIndex = qint16(size % 3);
    QPainter painter(&image);
    TicketPlugin::drawTicket(painter, *p, fields);
    return 0;
}
