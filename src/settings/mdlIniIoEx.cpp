// SPDX-License-Identifier: MIT
// The file side of the settings: path, errors, atomic writing. The windows side (collecting and
// applying the record) is the wiring's, app/IniFileWindows.cpp.
#include "settings/mdlIniIoEx.h"

#include "base/AppInfo.h"

#include <QFileInfo>
#include <QSaveFile>

namespace mdlIniIoEx {

namespace {

std::optional<IniError> g_pending;
WriteDeviceWrapper g_wrapDevice;
QString g_pathOverride;

QString describeFileError(QFileDevice::FileError e)
{
    switch (e) {
    case QFileDevice::ResourceError:
        return QStringLiteral("ディスクの空き容量が不足しています。");
    case QFileDevice::PermissionsError:
        return QStringLiteral("書き込みできません。");
    case QFileDevice::OpenError:
        return QStringLiteral("パス名またはファイル名が無効です。");
    default:
        return QStringLiteral("デバイス I/O エラーです。");
    }
}

int codeOf(QFileDevice::FileError e)
{
    switch (e) {
    case QFileDevice::ResourceError:
        return ErrorNumber::DiskFull;
    case QFileDevice::PermissionsError:
        return ErrorNumber::PermissionDenied;
    case QFileDevice::OpenError:
        return ErrorNumber::PathFileAccessError;
    default:
        return ErrorNumber::DeviceIoError;
    }
}

} // namespace

SettingsRecord &Record()
{
    static SettingsRecord record;
    return record;
}

void setIniFilePath(const QString &path)
{
    g_pathOverride = path;
}

QString IniFilePath()
{
    if (!g_pathOverride.isEmpty())
        return g_pathOverride;
    // programFolder() already ends in the separator, also for the root folder.
    return AppInfo::programFolder() + AppInfo::programName() + QStringLiteral(".in4");
}

void RaiseError(int code, const QString &description)
{
    if (!g_pending)
        g_pending = IniError{code, description};
}

bool HasError()
{
    return g_pending.has_value();
}

std::optional<IniError> TakeError()
{
    std::optional<IniError> e;
    e.swap(g_pending);
    return e;
}

QString ErrorText(const IniError &error)
{
    return QStringLiteral("エラー Code:") + QString::number(error.code) + QStringLiteral("\r\n内容:") +
           error.description;
}

WriteDeviceWrapper setWriteDeviceWrapper(WriteDeviceWrapper wrapper)
{
    std::swap(g_wrapDevice, wrapper);
    return wrapper;
}

std::optional<IniError> writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // A folder that lets us rewrite the file but not create one beside it: write in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        const QFileDevice::FileError e = file.error();
        return IniError{codeOf(e), describeFileError(e) + QStringLiteral("（") + path + QStringLiteral("）")};
    }

    QIODevice *out = g_wrapDevice ? g_wrapDevice(&file) : &file;
    const qint64 written = out->write(bytes);
    const bool wroteAll = written == bytes.size();
    QFileDevice::FileError e = file.error();
    if (out != &file)
        delete out; // the wrapper is owned here; it never owns the file
    if (!wroteAll) {
        file.cancelWriting(); // the temporary file goes; the previous file stays as it was
        if (e == QFileDevice::NoError)
            e = QFileDevice::WriteError;
        return IniError{codeOf(e), describeFileError(e) + QStringLiteral("（") + path + QStringLiteral("）")};
    }
    if (!file.commit()) {
        e = file.error();
        if (e == QFileDevice::NoError)
            e = QFileDevice::WriteError;
        return IniError{codeOf(e), describeFileError(e) + QStringLiteral("（") + path + QStringLiteral("）")};
    }
    return std::nullopt;
}

} // namespace mdlIniIoEx
