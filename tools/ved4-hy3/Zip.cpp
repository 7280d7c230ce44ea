// SPDX-License-Identifier: MIT
#include "Zip.h"

#include "base/InputFile.h"

#include <QSet>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Zip {

namespace {

// Deflate cannot give more than about 1032 bytes for one compressed byte.
constexpr quint64 kDeflateRatio = 1032;
// The least room an entry takes: its local header (30 bytes and the name) and its central one
// (46 bytes and the name); 22 more for the end record.
constexpr qint64 kLocalHeader = 30;
constexpr qint64 kCentralHeader = 46;
constexpr qint64 kEndRecord = 22;

// The message belongs to the error object, so it is copied into a QString before zip_error_fini()
// releases it.
QString zipError(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

// libzip refuses an archive with two entries of one name without saying which: opened again with
// the check off, the archive names it. Empty when it cannot.
QString duplicateEntry(zip_source_t *src)
{
    // An archive that opens takes over one reference to the source, and zip_discard() drops it.
    // The extra reference taken here pays for that, so src is still the caller's to free on both
    // paths.
    zip_source_keep(src);
    zip_error_t ze;
    zip_error_init(&ze);
    zip_t *zip = zip_open_from_source(src, ZIP_RDONLY, &ze);
    zip_error_fini(&ze);
    if (!zip) {
        zip_source_free(src);
        return QString();
    }
    QString duplicate;
    QSet<QByteArray> seen;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count && duplicate.isEmpty(); ++i) {
        const char *raw = zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!raw)
            continue;
        // Names are compared as the raw bytes in the archive; the decoded form is only for the
        // message.
        if (seen.contains(raw))
            duplicate = QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0));
        seen.insert(raw);
    }
    zip_discard(zip);
    return duplicate;
}

} // namespace

// Ownership of the descriptor moves step by step: first it is closed by hand, after fdopen() the
// FILE closes it, and once the source exists libzip closes the FILE. Each failure path releases
// only what is held at that point.
std::unique_ptr<Archive> Archive::open(const QString &path, QString *error)
{
    InputFile::Result refusal;
    const int fd = InputFile::open(path, &refusal);
    if (fd < 0) {
        *error = QStringLiteral("%1: %2").arg(path, InputFile::describe(refusal, kMaxArchiveBytes));
        return nullptr;
    }
    std::unique_ptr<Archive> a(new Archive);
    a->m_label = path;
    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0 && st.st_size > kMaxArchiveBytes) {
        ::close(fd);
        *error = QStringLiteral("%1: larger than %2").arg(path, InputFile::describeSize(kMaxArchiveBytes));
        return nullptr;
    }
    FILE *file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    // start() measures the entries against this size and read() checks compressed sizes against
    // it, so it must be set before start().
    a->m_size = qint64(st.st_size);
    zip_error_t ze;
    zip_error_init(&ze);
    // Start 0 and length -1 cover the whole file.
    zip_source_t *src = zip_source_filep_create(file, 0, -1, &ze);
    if (!src) {
        std::fclose(file);
        *error = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(zip_error_strerror(&ze)));
        zip_error_fini(&ze);
        return nullptr;
    }
    zip_error_fini(&ze);
    return start(std::move(a), src, error);
}

std::unique_ptr<Archive> Archive::fromBytes(const QByteArray &bytes, const QString &label, QString *error)
{
    std::unique_ptr<Archive> a(new Archive);
    a->m_bytes = bytes;
    a->m_size = bytes.size();
    a->m_label = label;
    // The 0 tells libzip not to free the buffer. It points into m_bytes, which must stay unchanged
    // while the archive is open; handing on the unique_ptr does not move it.
    zip_source_t *src = zip_source_buffer_create(a->m_bytes.constData(), zip_uint64_t(a->m_size), 0, nullptr);
    if (!src) {
        *error = label + QStringLiteral(": out of memory");
        return nullptr;
    }
    return start(std::move(a), src, error);
}

// Shared end of open() and fromBytes(). It takes over src: an opened archive owns it, and a failed
// open frees it here. When a later check fails, a goes out of scope and its destructor discards
// the archive.
std::unique_ptr<Archive> Archive::start(std::unique_ptr<Archive> a, zip_source_t *src, QString *error)
{
    auto fail = [&](const QString &why) {
        *error = QStringLiteral("%1: %2").arg(a->m_label, why);
        return nullptr;
    };
    zip_error_t ze;
    zip_error_init(&ze);
    a->m_zip = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
    if (!a->m_zip) {
        const int code = zip_error_code_zip(&ze);
        zip_error_fini(&ze);
        // The second look needs src alive, so it comes before zip_source_free().
        const QString duplicate = code == ZIP_ER_EXISTS ? duplicateEntry(src) : QString();
        zip_source_free(src);
        if (!duplicate.isEmpty())
            return fail(QStringLiteral("two entries are named %1").arg(duplicate));
        return fail(code == ZIP_ER_NOZIP ? QStringLiteral("not a zip archive") : zipError(code));
    }
    zip_error_fini(&ze);

    const qint64 archiveSize = a->m_size;
    qint64 room = 0; // the least the entries take, were they laid side by side
    const zip_int64_t count = zip_get_num_entries(a->m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        const char *raw = zip_get_name(a->m_zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (zip_stat_index(a->m_zip, zip_uint64_t(i), 0, &st) != 0 || !raw)
            return fail(QString::fromUtf8(zip_strerror(a->m_zip)));
        const qint64 nameBytes = qint64(qstrlen(raw));
        // The name is stored in both headers, hence twice. Capping the compressed size at the
        // archive's size keeps absurd declared values from overflowing the sum, yet still leaves
        // it too large to pass. One entry with a 5-byte name and 10 compressed bytes needs 30 + 46
        // + 10 + 10 = 96, and 118 with the end record.
        room += kLocalHeader + kCentralHeader + 2 * nameBytes + qint64(qMin<quint64>(st.comp_size, archiveSize));
        QString name = QString::fromUtf8(st.name);
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Folders have counted toward the room but are not listed, so a position in m_names can
        // differ from libzip's index; Entry keeps the latter.
        if (name.endsWith(QLatin1Char('/')))
            continue;
        a->m_names << name;
        a->m_entries << Entry{quint64(i), st.size, st.comp_size, st.comp_method, st.encryption_method != ZIP_EM_NONE};
    }
    if (room + kEndRecord > archiveSize)
        return fail(QStringLiteral("its entries overlap (they would need %1 bytes; the archive has %2)")
                        .arg(room + kEndRecord)
                        .arg(archiveSize));
    return a;
}

// The body runs before the members are destroyed, so m_bytes still exists while libzip lets go of
// it. Discarding writes nothing back.
Archive::~Archive()
{
    if (m_zip)
        zip_discard(m_zip);
}

// The declared sizes are tested before anything is inflated or reserved, then the real length is
// held against them. file must be a valid position in names().
std::optional<QByteArray> Archive::read(int file, QString *error)
{
    const Entry &e = m_entries.at(file);
    auto fail = [&](const QString &why) {
        *error = QStringLiteral("%1: %2: %3").arg(m_label, m_names.at(file), why);
        return std::nullopt;
    };
    if (e.encrypted)
        return fail(QStringLiteral("encrypted"));
    // Compared unsigned, so a huge declared size cannot turn negative in the cast to qint64
    // further down.
    if (e.size > quint64(kMaxEntryBytes))
        return fail(QStringLiteral("declares %1 bytes; a feed file may hold at most %2")
                        .arg(e.size)
                        .arg(InputFile::describeSize(kMaxEntryBytes)));
    if (e.packed > quint64(m_size))
        return fail(QStringLiteral("declares more compressed bytes than the archive holds"));
    // Stored entries must have equal sizes. For deflate, 100 compressed bytes may declare at most
    // 100 * 1032 + 1024 = 104224; the constant leaves slack for tiny entries.
    if ((e.method == ZIP_CM_STORE && e.size != e.packed) ||
        (e.method == ZIP_CM_DEFLATE && e.size > e.packed * kDeflateRatio + 1024))
        return fail(QStringLiteral("declares %1 bytes from %2 compressed bytes, which they cannot give")
                        .arg(e.size)
                        .arg(e.packed));
    const auto size = qint64(e.size); // within kMaxEntryBytes from here on
    if (m_read + size > kMaxTotalBytes)
        return fail(
            QStringLiteral("the feed's files come to more than %1").arg(InputFile::describeSize(kMaxTotalBytes)));
    zip_file_t *f = zip_fopen_index(m_zip, e.index, 0);
    if (!f)
        return fail(QString::fromUtf8(zip_strerror(m_zip)));
    QByteArray out;
    out.reserve(qsizetype(size));
    char chunk[1 << 16];
    for (;;) {
        // Ask for one byte more than declared, so an entry that inflates beyond it is caught.
        const qint64 want = qMin<qint64>(qint64(sizeof chunk), size + 1 - out.size());
        // Once the one byte too many has arrived, want is 0 and the loop ends without inflating
        // the rest. With 10 bytes declared, an eleventh stops it, and the length test below
        // refuses the entry.
        const zip_int64_t got = want > 0 ? zip_fread(f, chunk, zip_uint64_t(want)) : 0;
        if (got < 0) {
            const QString why = QString::fromUtf8(zip_file_strerror(f));
            zip_fclose(f);
            return fail(why);
        }
        if (got == 0)
            break;
        out.append(chunk, qsizetype(got));
    }
    zip_fclose(f);
    if (out.size() != size)
        return fail(QStringLiteral("holds %1 bytes where it declares %2").arg(out.size()).arg(size));
    // Only complete reads count toward the total, and reading the same file twice counts twice.
    m_read += size;
    return out;
}

} // namespace Zip
