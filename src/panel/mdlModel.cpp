// SPDX-License-Identifier: MIT
// Pure part of the panel module: label texts, error texts, picture loading and the built-in panel
// picture. What touches the windows lives in mdlModelWindows.cpp.
#include "mdlModel.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QThread>

#include <atomic>
#include <cmath>

namespace mdlModel {

namespace {

// Design positions of the main window (twips), turned into pixels as the window places its controls.
constexpr int kTwipsPerPixel = 15;
int px(int twips)
{
    return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

constexpr std::array<int, 10> kCellLeftRows123 = {285, 1243, 2201, 3159, 4117, 5075, 6033, 6991, 7949, 8910};
constexpr std::array<int, 10> kCellLeftRow4 = {285, 1245, 2205, 3165, 4110, 5070, 6030, 6990, 7950, 8910};
constexpr std::array<int, 10> kLabelLeftRows13 = {322, 1280, 2238, 3196, 4154, 5112, 6070, 7028, 7986, 8947};
constexpr std::array<int, 10> kLabelLeftRows24 = {315, 1275, 2235, 3195, 4155, 5115, 6075, 7035, 7980, 8940};
constexpr std::array<int, 4> kCellTop = {1995, 2760, 3540, 4305};
constexpr std::array<int, 4> kLabelTop = {1740, 2490, 3255, 4035};
constexpr int kCellWidth = 855, kCellHeight = 435;
constexpr int kLabelWidth = 780, kLabelHeight = 240;

QColor fromBgr(unsigned bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

QString seiriNumFace()
{
    return QStringLiteral("ケイラン数字平体");
}

QString seiriWordFace()
{
    return QStringLiteral("ＭＳ Ｐゴシック");
}

// ---- Ticket-number labels ----

QString seiriNumText(int value, int zeroPad)
{
    QString text = zeroPad != 0 ? QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')) : QString::number(value);
    for (QChar &c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(0xFF10 + (c.unicode() - '0'));
    }
    return text;
}

bool isSeiriMode(int mode)
{
    return mode >= 0 && mode < kSeiriModeCount;
}

bool seiriFirstLabelIsNumber(int mode)
{
    return mode == 0 || mode == 1;
}

QString seiriLabelText(int mode, int zeroPad, int index)
{
    Q_ASSERT(isSeiriMode(mode));
    Q_ASSERT(index >= 1 && index <= kCellCount);
    if (mode == 0)
        return seiriNumText(index, zeroPad);
    if (mode == 1)
        return seiriNumText(index - 1, zeroPad);
    if (index == 1) {
        // Modes 2..11 come in pairs sharing one first label; even modes count from 1, odd from 2.
        static const std::array<QString, 5> words = {QStringLiteral("な し"), QStringLiteral("無 券"),
                                                     QStringLiteral("券なし"), QStringLiteral("券無し"), QString()};
        return words[static_cast<std::size_t>((mode - 2) / 2)];
    }
    return seiriNumText(mode % 2 == 0 ? index - 1 : index, zeroPad);
}

QString seirikenErrorText(int number, const QString &description)
{
    return QStringLiteral("エラーです！\n\nコード：%1\n\n内容：%2\n\nモジュール：IniIO-SeirikenNumSet( )")
        .arg(number)
        .arg(description);
}

// ---- Picture files ----

namespace {

// The exact name first, then the folder's entries without regard to case, as pictures named on a
// case-insensitive system would be found ("Panel.BMP"). Empty when nothing matches.
QString findExisting(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo exact(path);
    if (exact.exists())
        return path;
    const QDir dir = exact.absoluteDir();
    if (!dir.exists())
        return {};
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (name.compare(exact.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return {};
}

// Qt's JPEG reader decodes a file that ends too soon as far as it goes, fills the rest with grey
// and says so only in a warning of its own category. While one picture is read, those warnings of
// this thread are caught here; every other message goes on to the handler installed before.
class JpegWarnings
{
public:
    JpegWarnings()
    {
        s_truncated = false;
        s_reader.store(QThread::currentThreadId());
        s_previous.store(qInstallMessageHandler(&JpegWarnings::handle));
    }
    ~JpegWarnings()
    {
        qInstallMessageHandler(s_previous.load());
        s_reader.store(Qt::HANDLE{});
    }
    JpegWarnings(const JpegWarnings &) = delete;
    JpegWarnings &operator=(const JpegWarnings &) = delete;

    bool truncated() const { return s_truncated; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (QThread::currentThreadId() == s_reader.load() && context.category &&
            qstrcmp(context.category, "qt.gui.imageio.jpeg") == 0) {
            // "Corrupt JPEG data: premature end of data segment", "Premature end of JPEG file".
            if (message.contains(QLatin1String("premature end"), Qt::CaseInsensitive))
                s_truncated = true;
            return;
        }
        if (const QtMessageHandler previous = s_previous.load())
            previous(type, context, message);
    }

    static inline std::atomic<Qt::HANDLE> s_reader{};
    static inline std::atomic<QtMessageHandler> s_previous{nullptr};
    static inline bool s_truncated = false; // written by the reading thread only
};

} // namespace

bool FileExists(const QString &path)
{
    const QString found = findExisting(path);
    return !found.isEmpty() && !QFileInfo(found).isDir();
}

PictureLoad loadPanelPicture(const QString &wanted)
{
    PictureLoad result;
    const QString path = findExisting(wanted);
    if (path.isEmpty()) {
        // A missing folder on the way is a different fault from a missing file in an existing one.
        result.error = !wanted.isEmpty() && !QFileInfo(wanted).absoluteDir().exists() ? PathNotFound : FileNotFound;
        return result;
    }
    const QFileInfo info(path);
    if (info.isDir() || !info.isReadable()) {
        result.error = PathFileAccessError;
        return result;
    }
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        result.error = InvalidPicture;
        return result;
    }
    const QSize size = reader.size();
    if (size.isValid()) {
        const qint64 bytes = qint64(size.width()) * size.height() * 4;
        const int limitMb = QImageReader::allocationLimit();
        if (limitMb > 0 && bytes > qint64(limitMb) * 1024 * 1024) {
            result.error = OutOfMemory;
            return result;
        }
    }
    QImage image;
    bool truncated = false;
    {
        const JpegWarnings warnings;
        image = reader.read();
        truncated = warnings.truncated();
    }
    if (truncated) {
        result.error = InvalidPicture;
        return result;
    }
    if (image.isNull()) {
        switch (reader.error()) {
        case QImageReader::FileNotFoundError:
            result.error = FileNotFound;
            break;
        case QImageReader::DeviceError:
            result.error = PathFileAccessError;
            break;
        default:
            result.error = InvalidPicture;
            break;
        }
        return result;
    }
    result.image = std::move(image);
    return result;
}

QString backlightErrorText(int number)
{
    QString text = QStringLiteral("エラーです。\n\nエラーコード：%1").arg(number);
    switch (number) {
    case 7:
    case 28:
    case 51:
        text += QStringLiteral("　内部的なエラーです。とろみ舎へ報告してください。エラー場所：frmCtl.Option4_Click()");
        break;
    case 53:
    case 75:
    case 76:
        text += QStringLiteral("　画像ファイルが見つからないか、指定している場所が不正です。");
        break;
    case 57:
    case 68:
        text += QStringLiteral("　デバイスエラーもしくは準備が出来ていません。");
        break;
    case 481:
        text += QStringLiteral("　指定した画像の内容が不正です。この部分では扱えません。");
        break;
    default:
        break;
    }
    return text;
}

// ---- Built-in panel picture ----

QRect panelCellRect(int cell)
{
    Q_ASSERT(cell >= 1 && cell <= kCellCount);
    const int row = (cell - 1) / 10, col = (cell - 1) % 10;
    const int left = row == 3 ? kCellLeftRow4[col] : kCellLeftRows123[col];
    return QRect(px(left), px(kCellTop[row]), px(kCellWidth), px(kCellHeight));
}

QRect panelLabelRect(int cell)
{
    Q_ASSERT(cell >= 1 && cell <= kCellCount);
    const int row = (cell - 1) / 10, col = (cell - 1) % 10;
    int left = row % 2 == 0 ? kLabelLeftRows13[col] : kLabelLeftRows24[col];
    if (cell == 16 || cell == 36)
        left = 5115;
    else if (cell == 26)
        left = 5112;
    return QRect(px(left), px(kLabelTop[row]), px(kLabelWidth), px(kLabelHeight));
}

QRect panelChimeiRect()
{
    return QRect(px(2565), px(435), px(6480), px(840));
}

namespace {

// Colours of the built-in face (0x00BBGGRR like every colour of the program).
constexpr unsigned kBorderColor = 0xBEBEBE; // light grey bezel, lower edge
constexpr unsigned kBorderLight = 0xDCDCDC; // and upper edge
constexpr unsigned kBorderEdge = 0x9A9A9A;  // its outer edge
constexpr unsigned kFaceColor = 0xFFFFFF;
constexpr unsigned kWindowColor = 0x3C3C3C; // dark window under the stop-name display
constexpr unsigned kCellColor = 0x808080;   // the digit element's default back colour
constexpr unsigned kUnlitColor = 0x969696;  // and its unlit segments
constexpr unsigned kCellFrame = 0x505050;
constexpr unsigned kRuleColor = 0xD8D8D8;

// One unlit "8" in a digit box, the segments as bevelled bars like the cells' own digits.
void drawUnlitEight(QPainter &p, const QRectF &box)
{
    const qreal t = 3.0; // segment thickness
    const qreal x0 = box.left() + 3.5, x1 = box.right() - 2.5;
    const qreal y0 = box.top() + 3.5, y2 = box.bottom() - 3.5, y1 = (y0 + y2) / 2;
    auto hbar = [&](qreal y) {
        const qreal h = t / 2;
        return QPolygonF({QPointF(x0 + 1, y), QPointF(x0 + 1 + h, y - h), QPointF(x1 - 1 - h, y - h),
                          QPointF(x1 - 1, y), QPointF(x1 - 1 - h, y + h), QPointF(x0 + 1 + h, y + h)});
    };
    auto vbar = [&](qreal x, qreal ya, qreal yb) {
        const qreal h = t / 2;
        return QPolygonF({QPointF(x, ya + 1), QPointF(x + h, ya + 1 + h), QPointF(x + h, yb - 1 - h),
                          QPointF(x, yb - 1), QPointF(x - h, yb - 1 - h), QPointF(x - h, ya + 1 + h)});
    };
    for (const QPolygonF &seg :
         {hbar(y0), hbar(y1), hbar(y2), vbar(x0, y0, y1), vbar(x1, y0, y1), vbar(x0, y1, y2), vbar(x1, y1, y2)})
        p.drawPolygon(seg);
}

QFont panelFont(int pixelSize, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic"), QStringLiteral("ＭＳ ゴシック")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

} // namespace

QImage builtInPanelPicture()
{
    QImage img(kPanelWidth, kPanelHeight, QImage::Format_RGB32);
    img.fill(fromBgr(kBorderEdge));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Bezel and face.
    const QRectF outer(0.5, 0.5, kPanelWidth - 1, kPanelHeight - 1);
    p.setPen(Qt::NoPen);
    // Moulded bezel: lit from above.
    QLinearGradient bezel(0, 0, 0, kPanelHeight);
    bezel.setColorAt(0, fromBgr(kBorderLight));
    bezel.setColorAt(1, fromBgr(kBorderColor));
    p.setBrush(bezel);
    p.drawRoundedRect(outer.adjusted(1, 1, -1, -1), 9, 9);
    const QRectF face(8, 8, kPanelWidth - 16, kPanelHeight - 16);
    p.setPen(QPen(fromBgr(0xA8A8A8), 1));
    p.setBrush(fromBgr(kFaceColor));
    p.drawRoundedRect(face, 5, 5);

    // Top line: 次は [stop name] です.
    const QRect win = panelChimeiRect();
    p.setPen(Qt::black);
    p.setFont(panelFont(54, true));
    p.drawText(QRect(14, 14, win.left() - 18, 72), Qt::AlignCenter, QStringLiteral("次は"));
    p.setFont(panelFont(27, true));
    p.drawText(QRect(win.right() + 4, win.top(), kPanelWidth - 10 - win.right() - 4, win.height()), Qt::AlignCenter,
               QStringLiteral("です"));

    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(win.adjusted(-3, -3, 3, 3));
    p.setBrush(fromBgr(kWindowColor));
    p.drawRect(win);
    p.setRenderHint(QPainter::Antialiasing);

    p.setPen(Qt::black);
    p.setFont(panelFont(19, true));
    p.drawText(QRect(14, 88, win.left() - 18, 26), Qt::AlignCenter, QStringLiteral("運　賃"));
    p.setFont(panelFont(13, false));
    p.drawText(QRect(win.left(), win.bottom() + 5, win.width(), 20), Qt::AlignCenter,
               QStringLiteral("小児は半額、ただし5円は10円に切り上げ"));

    // Thin rules between the rows of ticket numbers and fares, as printed on the face.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(fromBgr(kRuleColor), 1));
    for (int row = 1; row < 4; ++row) {
        const int y = (panelCellRect(row * 10).bottom() + panelLabelRect(row * 10 + 1).top()) / 2 + 1;
        p.drawLine(int(face.left()) + 6, y, int(face.right()) - 6, y);
    }

    // Forty grey cells with their unlit digits (three per cell).
    for (int cell = 1; cell <= kCellCount; ++cell) {
        const QRect r = panelCellRect(cell);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(fromBgr(kCellFrame));
        p.drawRect(r.adjusted(-1, -1, 1, 1));
        p.setBrush(fromBgr(kCellColor));
        p.drawRect(r);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(fromBgr(kUnlitColor));
        const qreal w = r.width() / 3.0;
        for (int d = 0; d < 3; ++d)
            drawUnlitEight(p, QRectF(r.left() + d * w, r.top(), w, r.height()));
    }
    p.end();
    return img;
}

} // namespace mdlModel
