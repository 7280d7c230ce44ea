// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct zip; // libzip's archive
struct zip_source;

// A .zip archive read through libzip, which checks each entry's CRC and that its local header
// matches the central directory. On top of that an archive whose entries would need more room than
// it has (entries that overlap, the trick of zip bombs) is refused when it is opened, and an entry
// that declares more than a feed file may hold, or more than its compressed bytes can give, when
// it is read.
namespace Zip {

inline constexpr qint64 kMaxEntryBytes = 512ll << 20;    // one file inside
inline constexpr qint64 kMaxTotalBytes = 1024ll << 20;   // all the files read from one archive
inline constexpr qint64 kMaxArchiveBytes = 1024ll << 20; // the archive itself

class Archive
{
public:
    // The archive at path, a regular file (InputFile::open); only what is asked for is read.
    static std::unique_ptr<Archive> open(const QString &path, QString *error);
    // The archive held in bytes; label starts every message.
    static std::unique_ptr<Archive> fromBytes(const QByteArray &bytes, const QString &label, QString *error);
    ~Archive();
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    // The files, folders left out, with "/" between folders also where the archive wrote "\".
    const QStringList &names() const { return m_names; }
    // The bytes of names()[file]. What is read from one archive counts toward kMaxTotalBytes.
    std::optional<QByteArray> read(int file, QString *error);

private:
    struct Entry
    {
        quint64 index;
        quint64 size, packed;
        quint16 method;
        bool encrypted;
    };
    Archive() = default;
    static std::unique_ptr<Archive> start(std::unique_ptr<Archive> a, ::zip_source *source, QString *error);
    QByteArray m_bytes; // what libzip reads from, when it reads from memory: it must outlive m_zip
    qint64 m_size = 0;  // of the archive
    QString m_label;
    ::zip *m_zip = nullptr;
    QStringList m_names;
    QList<Entry> m_entries;
    qint64 m_read = 0;
};

} // namespace Zip
