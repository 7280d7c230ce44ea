// SPDX-License-Identifier: MIT
// The file side of the settings: path, errors, atomic writing. The windows side (collecting and
// applying the record) is the wiring's, app/IniFileWindows.cpp.
#include "settings/mdlIniIoEx.h"

#include "base/AppInfo.h"

namespace mdlIniIoEx {

namespace {

std::optional<IniError> g_pending;
QString g_pathOverride;

// The fields noted by the apply steps of the read in progress, and what a read that stopped left.
std::array<bool, kFieldCount> g_noted{};
// Both records are full copies, so later changes to Record() do not alter what RestoreUnapplied
// compares with. fields[i] belongs to kFields[i].
struct Unapplied
{
    SettingsRecord stored, shown;
    std::array<bool, kFieldCount> fields{};
};
// Stays set after a write, so each later write restores again until BeginApplying clears it.
std::optional<Unapplied> g_unapplied;

QString withPath(const QString &description, const QString &path)
{
    return description + QStringLiteral("（") + path + QStringLiteral("）");
}

// The field's string accessor takes a mutable record, hence the const_cast; the strings are only
// read here.
bool sameValue(const FieldDesc &f, const SettingsRecord &a, const SettingsRecord &b)
{
    if (f.kind == FieldKind::String)
        return *f.string(const_cast<SettingsRecord &>(a)) == *f.string(const_cast<SettingsRecord &>(b));
    return f.number(a) == f.number(b);
}

void copyValue(const FieldDesc &f, const SettingsRecord &from, SettingsRecord &to)
{
    if (f.kind == FieldKind::String)
        *f.string(to) = *f.string(const_cast<SettingsRecord &>(from));
    else
        f.setNumber(to, f.number(from));
}

} // namespace

// Statuses without a number of their own keep DeviceIoError, Ok included, so call this only for a
// read that failed.
IniError readError(const InputFile::Result &r, const QString &path)
{
    int code = ErrorNumber::DeviceIoError;
    switch (r.status) {
    case InputFile::Status::NoPermission:
        code = ErrorNumber::PermissionDenied;
        break;
    case InputFile::Status::Special:
    case InputFile::Status::LinkLoop:
        code = ErrorNumber::PathFileAccessError;
        break;
    case InputFile::Status::NotFound:
        code = ErrorNumber::FileNotFound;
        break;
    case InputFile::Status::Folder:
        code = ErrorNumber::BadFileName;
        break;
    case InputFile::Status::Ok:
    case InputFile::Status::TooLarge: // the settings file is read without a refusal for size
    case InputFile::Status::ReadError:
        break;
    }
    return {code, withPath(InputFile::explain(r), path)};
}

IniError writeError(const OutputFile::Error &e)
{
    int code = ErrorNumber::DeviceIoError;
    switch (e.cause) {
    case OutputFile::Cause::DiskFull:
        code = ErrorNumber::DiskFull;
        break;
    case OutputFile::Cause::NoPermission:
    case OutputFile::Cause::ReadOnlyFileSystem: // a write-protected disk
        code = ErrorNumber::PermissionDenied;
        break;
    case OutputFile::Cause::ReadOnlyFile:
    case OutputFile::Cause::NotAFile:
        code = ErrorNumber::PathFileAccessError;
        break;
    case OutputFile::Cause::NoFolder:
        code = ErrorNumber::PathNotFound;
        break;
    case OutputFile::Cause::BadName:
        code = ErrorNumber::BadFileName;
        break;
    case OutputFile::Cause::IoError:
        break;
    }
    return {code, withPath(OutputFile::explain(e), e.path)};
}

// Built at the first call and the same object from then on, so every caller works on one shared
// record.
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
    return AppInfo::settingsFile(QStringLiteral(".in4"));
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

// The swap leaves g_pending empty, so a second call returns nothing and RaiseError can record a
// new error.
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

// Must run before the first NoteApplying of a read: marks left from an earlier read would make
// StoppedApplying pass over fields this one never reached.
void BeginApplying()
{
    g_noted.fill(false);
    g_unapplied.reset();
}

// Compares the names' characters, not their pointers, so any string with the right text matches.
// An unknown name asserts in debug builds and is otherwise ignored.
void NoteApplying(const char *field)
{
    for (int i = 0; i < kFieldCount; ++i) {
        if (qstrcmp(kFields[i].name, field) == 0) {
            g_noted[i] = true;
            return;
        }
    }
    Q_ASSERT_X(false, "NoteApplying", field);
}

// A field is flagged when it was never noted and its control shows something other than the file
// holds. With 5 stored and 2 shown, an unnoted field is flagged; a noted one is not, even if its
// value was refused.
void StoppedApplying(const SettingsRecord &stored, const SettingsRecord &shown)
{
    Unapplied u{stored, shown, {}};
    for (int i = 0; i < kFieldCount; ++i)
        u.fields[i] = !g_noted[i] && !sameValue(kFields[i], stored, shown);
    g_unapplied = std::move(u);
}

// For a flagged field with 5 stored and 2 shown, a collected 2 becomes 5, while a collected 3
// counts as the user's change and stays. A control changed and then set back to 2 looks untouched,
// so it gets 5 too.
void RestoreUnapplied(SettingsRecord &collected)
{
    if (!g_unapplied)
        return;
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldDesc &f = kFields[i];
        if (g_unapplied->fields[i] && sameValue(f, collected, g_unapplied->shown))
            copyValue(f, g_unapplied->stored, collected);
    }
}

// At most one of missing and error is set, and with either bytes stays empty, so test both before
// taking empty bytes for an empty file.
FileBytes readFileBytes(const QString &path)
{
    FileBytes out;
    InputFile::Result r = InputFile::read(path, kMaxFileBytes, InputFile::Beyond::Ignore);
    switch (r.status) {
    case InputFile::Status::Ok:
        out.bytes = std::move(r.bytes);
        break;
    case InputFile::Status::NotFound:
    case InputFile::Status::Folder:
        out.missing = true; // no file, or no valid file name: silent
        out.folder = r.status == InputFile::Status::Folder;
        break;
    default:
        out.error = readError(r, path);
        break;
    }
    return out;
}

std::optional<IniError> writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    if (const std::optional<OutputFile::Error> e = OutputFile::write(path, bytes))
        return writeError(*e);
    return std::nullopt;
}

} // namespace mdlIniIoEx
