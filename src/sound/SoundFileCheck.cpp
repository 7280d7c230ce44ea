// SPDX-License-Identifier: MIT
#include "sound/SoundFileCheck.h"

#include "base/InputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SoundFileCheck {
namespace {

quint32 be32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint32 le32(const uchar *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

bool startsWith(QByteArrayView bytes, qsizetype at, const char (&tag)[5])
{
    return bytes.size() >= at + 4 && bytes.sliced(at, 4) == QByteArrayView(tag, 4);
}

// A variable-length quantity of at most four bytes, wholly inside [at, size).
bool readVarLen(const uchar *d, quint64 size, quint64 at, quint64 &value, quint64 &used)
{
    value = 0;
    for (quint64 i = 0; i < 4; ++i) {
        if (at + i >= size)
            return false;
        const uchar b = d[at + i];
        value = (value << 7) | (b & 0x7f);
        if (!(b & 0x80)) {
            used = i + 1;
            return true;
        }
    }
    return false;
}

// Walks a track event by event as GStreamer's parser does (its running status starts as a meta
// event, and a running-status event is handed on with one byte more than it takes), so that
// every byte it reads lies inside the track and every event moves it on.
bool isPlayableTrack(const uchar *d, quint64 size)
{
    quint64 off = 0, value = 0, used = 0;
    if (size == 0)
        return true;
    if (!readVarLen(d, size, off, value, used))
        return false;
    off += used;
    uchar running = 0xff;
    for (;;) {
        if (off >= size)
            return false; // a delta time with no event after it
        const uchar status = d[off];
        const uchar event = (status & 0x80) ? status : ((running & 0x80) ? running : 0);
        if ((event & 0xf0) == 0xf0) {
            quint64 at = off + 1;
            if (event == 0xff) {
                if (at >= size)
                    return false;
                const uchar type = d[at++];
                if (!readVarLen(d, size, at, value, used))
                    return false;
                // The tempo is read as three bytes whatever the length says.
                if (type == 0x51 && value < 3)
                    return false;
            } else if (event == 0xf0 || event == 0xf7) {
                if (!readVarLen(d, size, at, value, used))
                    return false;
            } else {
                return false; // a system message the parser cannot size: it would never move on
            }
            if (at + used + value > size)
                return false;
            off = at + used + value;
        } else {
            quint64 length = 0;
            switch (event & 0xf0) {
            case 0xc0:
            case 0xd0:
                length = 1;
                break;
            case 0x80:
            case 0x90:
            case 0xa0:
            case 0xb0:
            case 0xe0:
                length = 2;
                break;
            default:
                return false;
            }
            if (off + length + 1 > size)
                return false;
            off += (status & 0x80) ? length + 1 : length;
        }
        if (event < 0xf8)
            running = event;
        if (off >= size)
            return true;
        if (!readVarLen(d, size, off, value, used))
            return false;
        off += used;
    }
}

bool isPlayableSmf(const uchar *d, quint64 size)
{
    quint64 off = 0;
    bool header = false;
    while (off < size) {
        if (size - off < 8)
            return false;
        const quint64 length = be32(d + off + 4);
        if (length > size - off - 8)
            return false;
        const uchar *body = d + off + 8;
        if (startsWith(QByteArrayView(d + off, 4), 0, "MThd")) {
            if (header || length < 6)
                return false;
            const quint32 format = (quint32(body[0]) << 8) | body[1];
            const quint32 tracks = (quint32(body[2]) << 8) | body[3];
            const quint32 division = (quint32(body[4]) << 8) | body[5];
            // Format 2, time code divisions and a zero division are what the parser cannot play.
            if (format > 1 || tracks == 0 || (format == 0 && tracks > 1) || division == 0 || (division & 0x8000))
                return false;
            header = true;
        } else if (!header || (startsWith(QByteArrayView(d + off, 4), 0, "MTrk") && !isPlayableTrack(body, length))) {
            return false;
        }
        off += 8 + length;
    }
    return header;
}

bool isMidiSignature(QByteArrayView head)
{
    return startsWith(head, 0, "MThd") || (startsWith(head, 0, "RIFF") && startsWith(head, 8, "RMID"));
}

// Bytes [offset, offset + maxBytes) of fd, or fewer at the end of the file. False on any error,
// a read that would block included.
bool readAt(int fd, qint64 offset, qint64 maxBytes, QByteArray &out)
{
    out.resize(qsizetype(maxBytes));
    qint64 got = 0;
    while (got < maxBytes) {
        const ssize_t n = ::pread(fd, out.data() + got, size_t(maxBytes - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += n;
    }
    out.truncate(qsizetype(got));
    return true;
}

// The end of an ID3v2 tag at the start of head, or -1 when it is malformed.
qint64 id3End(QByteArrayView head)
{
    if (head.size() < 10)
        return -1;
    const auto *p = reinterpret_cast<const uchar *>(head.data());
    qint64 size = 0;
    for (int i = 6; i < 10; ++i) {
        if (p[i] & 0x80)
            return -1;
        size = (size << 7) | p[i];
    }
    const bool footer = p[5] & 0x10;
    return 10 + size + (footer ? 10 : 0);
}

} // namespace

qsizetype findMpegFrame(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    for (qsizetype i = 0; i + 4 <= bytes.size(); ++i) {
        if (p[i] != 0xff || (p[i + 1] & 0xe0) != 0xe0)
            continue;
        const int version = (p[i + 1] >> 3) & 3, layer = (p[i + 1] >> 1) & 3;
        const int bitrate = p[i + 2] >> 4, rate = (p[i + 2] >> 2) & 3;
        if (version != 1 && layer != 0 && bitrate != 15 && rate != 3)
            return i;
    }
    return -1;
}

bool isPlayableMidi(QByteArrayView bytes)
{
    const auto *d = reinterpret_cast<const uchar *>(bytes.data());
    const quint64 size = quint64(bytes.size());
    if (startsWith(bytes, 0, "MThd"))
        return isPlayableSmf(d, size);
    if (!startsWith(bytes, 0, "RIFF") || !startsWith(bytes, 8, "RMID"))
        return false;
    // The parser counts the RIFF length from byte 12 on (four bytes more than it holds), so each
    // chunk is checked against both that count and the file's real end.
    quint64 riff = le32(d + 4);
    if (riff > size - 8)
        return false;
    quint64 off = 12;
    for (;;) {
        if (riff < 8 || off + 8 > size)
            return false;
        const quint64 length = le32(d + off + 4);
        riff -= 8;
        if (riff < length || off + 8 + length > size)
            return false;
        if (startsWith(bytes, qsizetype(off), "data"))
            return isPlayableSmf(d + off + 8, length);
        riff -= length;
        off += 8 + length;
    }
}

Kind sniff(QByteArrayView head)
{
    if (startsWith(head, 8, "WAVE") && (startsWith(head, 0, "RIFF") || startsWith(head, 0, "RIFX")))
        return Kind::Wave;
    if (isMidiSignature(head))
        return isPlayableMidi(head) ? Kind::Midi : Kind::None;
    if (head.startsWith("ID3")) {
        const qint64 end = id3End(head);
        if (end < 0 || end >= head.size())
            return Kind::None;
        return findMpegFrame(head.sliced(qsizetype(end))) >= 0 ? Kind::Mpeg : Kind::None;
    }
    return findMpegFrame(head) >= 0 ? Kind::Mpeg : Kind::None;
}

Kind check(const QString &path)
{
    // Opened without blocking and refused unless it is a regular file (InputFile): a FIFO, a
    // device or a file under /proc that waits for data never reaches a read.
    const int fd = InputFile::open(path);
    if (fd < 0)
        return Kind::None;
    struct CloseFd
    {
        int fd;
        ~CloseFd() { ::close(fd); }
    } closer{fd};

    QByteArray head;
    if (!readAt(fd, 0, kMpegSyncWindow, head))
        return Kind::None;
    if (isMidiSignature(head)) {
        QByteArray whole;
        if (!readAt(fd, 0, kMaxMidiBytes + 1, whole) || whole.size() > kMaxMidiBytes)
            return Kind::None;
        return isPlayableMidi(whole) ? Kind::Midi : Kind::None;
    }
    if (head.startsWith("ID3")) {
        const qint64 end = id3End(head);
        if (end < 0 || end > kMaxId3Bytes)
            return Kind::None;
        QByteArray after;
        if (!readAt(fd, end, kMpegSyncWindow, after))
            return Kind::None;
        return findMpegFrame(after) >= 0 ? Kind::Mpeg : Kind::None;
    }
    return sniff(head);
}

} // namespace SoundFileCheck
