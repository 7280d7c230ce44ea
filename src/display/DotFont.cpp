// SPDX-License-Identifier: MIT
#include "display/DotFont.h"

#include <QHash>
#include <QStandardPaths>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H

#include <memory>

#include "base/InputFile.h"
#include "base/Sjis.h"

namespace DotFont {

namespace {

// The largest face file is about 260 KB compressed.
constexpr qint64 kMaxFileSize = 4 << 20;

struct Face
{
    QByteArray data; // FreeType reads the face from here for as long as it lives
    FT_Face face = nullptr;
    int ascent = 0;
};

FT_Library library()
{
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return lib;
}

std::unique_ptr<Face> open(const QString &file)
{
    const QString path =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("fonts/X11/misc/") + file);
    if (path.isEmpty() || !library())
        return nullptr;
    InputFile::Result in = InputFile::read(path, kMaxFileSize);
    if (!in.ok())
        return nullptr;
    auto f = std::make_unique<Face>();
    f->data = std::move(in.bytes);
    // FreeType unpacks the gzip wrapper of a PCF file by itself.
    if (FT_New_Memory_Face(library(), reinterpret_cast<const FT_Byte *>(f->data.constData()), FT_Long(f->data.size()),
                           0, &f->face) != 0)
        return nullptr;
    // The faces are encoded in their JIS sets, which FreeType does not take for Unicode: the codes
    // go in as they are.
    if (f->face->num_charmaps < 1 || FT_Set_Charmap(f->face, f->face->charmaps[0]) != 0 ||
        f->face->num_fixed_sizes < 1 || FT_Select_Size(f->face, 0) != 0) {
        FT_Done_Face(f->face);
        return nullptr;
    }
    BDF_PropertyRec ascent{};
    f->ascent = FT_Get_BDF_Property(f->face, "FONT_ASCENT", &ascent) == 0 ? int(ascent.u.integer)
                                                                          : int(f->face->size->metrics.ascender >> 6);
    return f;
}

// Each face file is read once; a missing one stays missing for the run.
const Face *face(const QString &file)
{
    static auto &faces = *new QHash<QString, std::shared_ptr<Face>>;
    auto it = faces.constFind(file);
    if (it == faces.constEnd())
        it = faces.insert(file, std::shared_ptr<Face>(open(file)));
    return it->get();
}

QString fullWidthFile(Style style, bool bold, bool small)
{
    return QStringLiteral("shnmk%1%2%3.pcf.gz")
        .arg(small ? 14 : 16)
        .arg(style == Style::Mincho ? QStringLiteral("min") : QString())
        .arg(bold ? QStringLiteral("b") : QString());
}

QString halfWidthFile(bool bold)
{
    return bold ? QStringLiteral("shnm8x16rb.pcf.gz") : QStringLiteral("shnm8x16r.pcf.gz");
}

QString latinFile(bool bold)
{
    return bold ? QStringLiteral("shnm8x16ab.pcf.gz") : QStringLiteral("shnm8x16a.pcf.gz");
}

// Sets the glyph's dots with its origin (left end of the baseline) at (x, baseline); false when
// the face has no glyph for the code.
bool place(const Face &f, int code, int x, int baseline, DotCell &cell)
{
    const FT_UInt index = FT_Get_Char_Index(f.face, FT_ULong(code));
    if (index == 0 || FT_Load_Glyph(f.face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
        return false;
    const FT_GlyphSlot g = f.face->glyph;
    const FT_Bitmap &b = g->bitmap;
    if (b.pixel_mode != FT_PIXEL_MODE_MONO)
        return false;
    for (unsigned row = 0; row < b.rows; ++row) {
        const unsigned char *line = b.buffer + qptrdiff(row) * b.pitch;
        for (unsigned col = 0; col < b.width; ++col)
            if ((line[col / 8] >> (7 - col % 8)) & 1)
                cell.set(x + g->bitmap_left + int(col), baseline - g->bitmap_top + int(row));
    }
    return true;
}

} // namespace

bool available()
{
    return face(fullWidthFile(Style::Gothic, false, false)) && face(halfWidthFile(false));
}

bool latinAvailable()
{
    return face(latinFile(false)) != nullptr;
}

std::optional<DotCell> latin(QChar c, bool bold)
{
    const Face *f = face(latinFile(bold));
    if (!f)
        return std::nullopt;
    DotCell out;
    // The face's codes are those of ISO 8859-1, which are Unicode's first 256.
    if (c.unicode() <= 0xFF && place(*f, c.unicode(), 0, 1 + f->ascent, out))
        return out;
    // Letters beyond it, as romanised names write long vowels (Ō, ū), lose their accents; typeset
    // quotes and dashes become the plain ones.
    QChar plain;
    if (c == u'\u2018' || c == u'\u2019')
        plain = u'\'';
    else if (c == u'\u2013' || c == u'\u2014')
        plain = u'-';
    else if (const QString bare = QString(c).normalized(QString::NormalizationForm_D); bare.size() > 1)
        plain = bare.at(0);
    if (!plain.isNull() && plain.unicode() < 0x80 && place(*f, plain.unicode(), 0, 1 + f->ascent, out))
        return out;
    return std::nullopt;
}

int jisFromSjis(int sjis)
{
    int s1 = (sjis >> 8) & 0xFF, s2 = sjis & 0xFF;
    if (s1 < 0x81 || s1 > 0xEF || (s1 > 0x9F && s1 < 0xE0) || s2 < 0x40 || s2 > 0xFC || s2 == 0x7F)
        return 0;
    int j1 = (s1 <= 0x9F ? s1 - 0x71 : s1 - 0xB1) * 2 + 1;
    if (s2 > 0x7F)
        --s2;
    int j2 = 0;
    if (s2 >= 0x9E) {
        ++j1;
        j2 = s2 - 0x7D;
    } else {
        j2 = s2 - 0x1F;
    }
    if (j1 < 0x21 || j1 > 0x7E)
        return 0;
    return (j1 << 8) | j2;
}

std::optional<DotCell> cell(const QString &piece, Style style, bool bold, bool small)
{
    const Sjis::Encoded e = Sjis::encode(piece);
    if (!e.ok() || e.bytes.isEmpty())
        return std::nullopt;
    const QByteArray &bytes = e.bytes;
    DotCell out;
    const auto lead = uchar(bytes.at(0));
    const bool twoByte = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    if (twoByte) {
        const Face *f = face(fullWidthFile(style, bold, small));
        const int jis = bytes.size() == 2 ? jisFromSjis((lead << 8) | uchar(bytes.at(1))) : 0;
        // The small face stands on the baseline of the large one.
        const int baseline = 1 + (small ? 16 - 14 : 0) + (f ? f->ascent : 0);
        if (!f || jis == 0 || !place(*f, jis, 1, baseline, out))
            return std::nullopt;
        return out;
    }
    // One or two half-width characters side by side, from the left as the outline face draws them.
    const Face *f = face(halfWidthFile(bold));
    if (!f || bytes.size() > 2)
        return std::nullopt;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (!place(*f, uchar(bytes.at(i)), 1 + 8 * int(i), 1 + f->ascent, out))
            return std::nullopt;
    return out;
}

} // namespace DotFont
