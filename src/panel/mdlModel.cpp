// SPDX-License-Identifier: MIT
// Pure part of the panel module: label texts, error texts, picture loading and the built-in panel
// picture. What touches the windows lives in mdlModelWindows.cpp.
#include "mdlModel.h"

#include "base/BgrColor.h"
#include "base/FileLookup.h"
#include "base/InputFile.h"

#include <QBuffer>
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

PanelHost *g_host = nullptr;
PanelHost *g_windows = nullptr;

// Nothing wired: every window reads as missing.
class NoWindows final : public PanelHost
{
public:
    QWidget *form() override { return nullptr; }
    QLabel *lblSeiriNum(int) override { return nullptr; }
    QLabel *imgRes(int) override { return nullptr; }
    void setPanelPicture(const QImage &) override {}
    QWidget *ctl() override { return nullptr; }
    bool hasOption() override { return false; }
    void createOption() override {}
    QCheckBox *Check1() override { return nullptr; }
    QPushButton *Command5(int) override { return nullptr; }
    QRadioButton *Option3(int) override { return nullptr; }
    QLineEdit *txtSelectPanel(int) override { return nullptr; }
    int backColor(const QPushButton *) override { return 0; }
    void setBackColor(QPushButton *, int) override {}
};

} // namespace

void setWindowsHost(PanelHost *h)
{
    g_windows = h;
}

void setHost(PanelHost *h)
{
    g_host = h;
}

PanelHost &host()
{
    static NoWindows none;
    if (g_host)
        return *g_host;
    return g_windows ? *g_windows : none;
}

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
    // Pictures named on a case-insensitive system are found too ("Panel.BMP"). A link that leads
    // nowhere names no file.
    const QString found = FileLookup::lookup(path).path;
    const QFileInfo info(found);
    return !found.isEmpty() && info.exists() && !info.isDir();
}

PictureLoad loadPanelPicture(const QString &wanted)
{
    PictureLoad result;
    const FileLookup::Result found = FileLookup::lookup(wanted);
    const QString &path = found.path;
    if (path.isEmpty()) {
        // A missing folder on the way is a different fault from a missing file in an existing one.
        result.error =
            found.status == FileLookup::Status::NoFolder ? ErrorNumber::PathNotFound : ErrorNumber::FileNotFound;
        return result;
    }
    // Read whole through InputFile: a pipe or a device is refused without blocking, and no file
    // larger than a picture can be costs more than the limit.
    const InputFile::Result file = InputFile::read(path, kMaxPictureBytes);
    switch (file.status) {
    case InputFile::Status::Ok:
        break;
    case InputFile::Status::NotFound:
        result.error = ErrorNumber::FileNotFound;
        return result;
    case InputFile::Status::TooLarge:
        result.error = ErrorNumber::OutOfMemory;
        return result;
    case InputFile::Status::ReadError:
        result.error = ErrorNumber::DeviceIoError;
        return result;
    default:
        result.error = ErrorNumber::PathFileAccessError;
        return result;
    }
    QBuffer buffer;
    buffer.setData(file.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        result.error = ErrorNumber::InvalidPicture;
        return result;
    }
    const QSize size = reader.size();
    if (size.isValid()) {
        const qint64 bytes = qint64(size.width()) * size.height() * 4;
        const int limitMb = QImageReader::allocationLimit();
        if (limitMb > 0 && bytes > qint64(limitMb) * 1024 * 1024) {
            result.error = ErrorNumber::OutOfMemory;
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
        result.error = ErrorNumber::InvalidPicture;
        return result;
    }
    if (image.isNull()) {
        switch (reader.error()) {
        case QImageReader::FileNotFoundError:
            result.error = ErrorNumber::FileNotFound;
            break;
        case QImageReader::DeviceError:
            result.error = ErrorNumber::PathFileAccessError;
            break;
        default:
            result.error = ErrorNumber::InvalidPicture;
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
    case ErrorNumber::OutOfMemory:
    case ErrorNumber::OutOfStackSpace:
    case ErrorNumber::InternalError:
        text += QStringLiteral("　内部的なエラーです。とろみ舎へ報告してください。エラー場所：frmCtl.Option4_Click()");
        break;
    case ErrorNumber::FileNotFound:
    case ErrorNumber::PathFileAccessError:
    case ErrorNumber::PathNotFound:
        text += QStringLiteral("　画像ファイルが見つからないか、指定している場所が不正です。");
        break;
    case ErrorNumber::DeviceIoError:
    case ErrorNumber::DeviceUnavailable:
        text += QStringLiteral("　デバイスエラーもしくは準備が出来ていません。");
        break;
    case ErrorNumber::InvalidPicture:
        text += QStringLiteral("　指定した画像の内容が不正です。この部分では扱えません。");
        break;
    default:
        break;
    }
    return text;
}

// ---- Built-in panel picture ----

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

QImage builtInPanelPicture(qreal density)
{
    QImage img(int(std::lround(MainGrid::kWidth * density)), int(std::lround(MainGrid::kHeight * density)),
               QImage::Format_RGB32);
    img.setDevicePixelRatio(density);
    img.fill(bgrColor(kBorderEdge));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Bezel and face.
    const QRectF outer(0.5, 0.5, MainGrid::kWidth - 1, MainGrid::kHeight - 1);
    p.setPen(Qt::NoPen);
    // Moulded bezel: lit from above.
    QLinearGradient bezel(0, 0, 0, MainGrid::kHeight);
    bezel.setColorAt(0, bgrColor(kBorderLight));
    bezel.setColorAt(1, bgrColor(kBorderColor));
    p.setBrush(bezel);
    p.drawRoundedRect(outer.adjusted(1, 1, -1, -1), 9, 9);
    const QRectF face(8, 8, MainGrid::kWidth - 16, MainGrid::kHeight - 16);
    p.setPen(QPen(bgrColor(0xA8A8A8), 1));
    p.setBrush(bgrColor(kFaceColor));
    p.drawRoundedRect(face, 5, 5);

    // Top line: 次は [stop name] です.
    const QRect win = MainGrid::chimeiRect();
    p.setPen(Qt::black);
    p.setFont(panelFont(54, true));
    p.drawText(QRect(14, 14, win.left() - 18, 72), Qt::AlignCenter, QStringLiteral("次は"));
    p.setFont(panelFont(27, true));
    p.drawText(QRect(win.right() + 4, win.top(), MainGrid::kWidth - 10 - win.right() - 4, win.height()),
               Qt::AlignCenter, QStringLiteral("です"));

    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(win.adjusted(-3, -3, 3, 3));
    p.setBrush(bgrColor(kWindowColor));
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
    p.setPen(QPen(bgrColor(kRuleColor), 1));
    for (int row = 1; row < 4; ++row) {
        const int y = (MainGrid::cellRect(row * 10).bottom() + MainGrid::labelRect(row * 10 + 1).top()) / 2 + 1;
        p.drawLine(int(face.left()) + 6, y, int(face.right()) - 6, y);
    }

    // Forty grey cells with their unlit digits (three per cell).
    for (int cell = 1; cell <= kCellCount; ++cell) {
        const QRect r = MainGrid::cellRect(cell);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(bgrColor(kCellFrame));
        p.drawRect(r.adjusted(-1, -1, 1, 1));
        p.setBrush(bgrColor(kCellColor));
        p.drawRect(r);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(bgrColor(kUnlitColor));
        const qreal w = r.width() / 3.0;
        for (int d = 0; d < 3; ++d)
            drawUnlitEight(p, QRectF(r.left() + d * w, r.top(), w, r.height()));
    }
    p.end();
    return img;
}

} // namespace mdlModel
