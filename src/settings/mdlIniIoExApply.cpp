// SPDX-License-Identifier: MIT
// ReadIniFile and WriteIniFile: between the settings file and the windows' controls.
#include "settings/mdlIniIoEx.h"

#include "core/MsgBox.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

namespace mdlIniIoEx {

namespace {

// Moves the staging record between the settings file and memory, and shows a file failure in a
// message box. Reading parses the bytes on top of a set of defaults and replaces the record;
// writing serializes the record and hands the bytes to writeFileAtomically. Both begin by emptying
// the pending error.
void report(const IniError &e)
{
    MsgBox::show(nullptr, ErrorText(e));
}

DynamicDefaults currentDynamicDefaults()
{
    DynamicDefaults d;
    d.fixedDate = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    return d;
}

} // namespace

void ReadIniFile()
{
    ReadIniFile(IniFilePath());
}

void ReadIniFile(const QString &path)
{
    // The result is dropped on purpose: an error left from earlier would block a new one, since
    // only the first is kept.
    TakeError();
    SettingsRecord &rec = Record();
    rec.Cells.fill(CellSetting{});

    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return; // no file (or no valid file name): silent, nothing changes

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report({PathFileAccessError, QStringLiteral("ファイルを開けません。（") + path + QStringLiteral("）")});
        return;
    }
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own, so the file's error state is checked before the
    // possibly partial bytes reach the parser.
    if (file.error() != QFileDevice::NoError) {
        report({DeviceIoError, QStringLiteral("デバイス I/O エラーです。（") + path + QStringLiteral("）")});
        return;
    }
    file.close();

    SettingsRecord base = SettingsCodec::defaults(currentDynamicDefaults());
    rec = SettingsCodec::parse(bytes, base).record;
}

void WriteIniFile()
{
    WriteIniFile(IniFilePath());
}

void WriteIniFile(const QString &path)
{
    TakeError();
    SettingsRecord &rec = Record();
    const SettingsCodec::Serialized out = SettingsCodec::serialize(rec);
    // A returned value is the failure; an empty optional means the file was written.
    if (auto e = writeFileAtomically(path, out.bytes))
        report(*e);
}

} // namespace mdlIniIoEx
