// SPDX-License-Identifier: MIT
// The four plug-in operations of the support library. Paths and texts arrive as Shift-JIS bytes.
#include "Plugin.h"
#include "QVP4Res.h"
#include "base/Sjis.h"

#include "base/InputFile.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// The preview asks for its plug-in at every display update: the file is read and parsed once and
// kept until it changes (another path, size or modification time). Nothing for a path that names
// no regular file, which is then never opened.
struct Kept
{
    InputFile::Identity file;
    qint64 readNs = 0; // when it was read
    std::optional<TicketPlugin::Plugin> plugin;
    TicketPlugin::DrawCache drawing;
};

Kept *load(const QByteArray &path)
{
    thread_local std::optional<Kept> kept;
    if (path.isEmpty())
        return nullptr;
    const QString name = Sjis::decode(path);
    const std::optional<InputFile::Identity> file = InputFile::identify(name);
    if (!file)
        return nullptr;
    // File times move in steps of a few milliseconds: a file changed within a second before it was
    // read may change again without its time changing, so it is read again until it is older.
    constexpr qint64 kClockStepNs = 1000000000;
    if (!kept || kept->file != *file || file->modifiedNs + kClockStepNs >= kept->readNs) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000000;
        kept.emplace(Kept{*file, now, TicketPlugin::loadPlugin(name), {}});
    }
    return kept->plugin ? &*kept : nullptr;
}

const TicketPlugin::Plugin *keptPlugin(const QByteArray &path)
{
    Kept *kept = load(path);
    return kept ? &*kept->plugin : nullptr;
}

} // namespace

qint32 QV4_GetPlgInfo(const QByteArray &path, PlgInfo *info)
{
    const TicketPlugin::Plugin *plugin = keptPlugin(path);
    if (!plugin)
        return 0;
    if (info)
        *info = plugin->info;
    return 1;
}

void QV4_SetPlgComment(const QByteArray &path, QWidget *textBox)
{
    const TicketPlugin::Plugin *plugin = keptPlugin(path);
    if (!plugin || !textBox)
        return;
    if (auto *plain = qobject_cast<QPlainTextEdit *>(textBox))
        plain->setPlainText(plugin->comment);
    else if (auto *rich = qobject_cast<QTextEdit *>(textBox))
        rich->setPlainText(plugin->comment);
    else if (auto *line = qobject_cast<QLineEdit *>(textBox))
        line->setText(QString(plugin->comment).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

void QV4_SetCorpAddList(const QByteArray &path, QWidget *list)
{
    const TicketPlugin::Plugin *plugin = keptPlugin(path);
    auto *combo = qobject_cast<QComboBox *>(list);
    if (!plugin || !combo)
        return;
    // Adding to an empty list would select the first name; the caller's selection stays as it was,
    // so after a cleared list the preview keeps company index -1 until the operator picks one.
    const int selected = combo->currentIndex();
    combo->addItems(plugin->companies);
    combo->setCurrentIndex(selected);
}

void QV4_DrawSeiriken(const QByteArray &path, QPaintDevice *dc, const QByteArray &chimei, const QByteArray &date,
                      const QByteArray &time, qint32 routeNo, qint16 seiriNum, qint16 stopPos, qint16 corpIndex)
{
    if (!dc || path.isEmpty())
        return;
    Kept *kept = load(path);
    if (!kept)
        return;
    QPainter painter;
    if (!painter.begin(dc))
        return;
    TicketPlugin::Fields fields;
    fields.chimei = Sjis::decode(chimei);
    fields.date = Sjis::decode(date);
    fields.time = Sjis::decode(time);
    fields.routeNo = routeNo;
    fields.seiriNum = seiriNum;
    fields.stopPos = stopPos;
    fields.corpIndex = corpIndex;
    TicketPlugin::drawTicket(painter, *kept->plugin, fields, &kept->drawing);
}
