// SPDX-License-Identifier: MIT
#include "Form1.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTime>
#include <QWindow>

#include <cmath>

#include "base/BgrColor.h"
#include "base/MainGrid.h"
#include "base/Twips.h"
#include "core/DesktopWindow.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "display/V_Edavo.h"
#include "panel/mdlModel.h"

namespace {

QString fullWidthNumber(int n)
{
    QString text;
    for (QChar c : QString::number(n))
        text += QChar(0xFF10 + (c.unicode() - '0'));
    return text;
}

} // namespace

Form1::Form1(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form1"));
    setFixedSize(MainGrid::kWidth, MainGrid::kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_buffer = QImage(size(), QImage::Format_RGB32);
    m_buffer.fill(bgrColor(m_backgroundColor));

    QFont labelFont(QStringLiteral("ケイラン数字平体"));
    labelFont.setPointSizeF(12.75);
    labelFont.setBold(true);
    for (int k = 0; k <= kCellCount; ++k) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("lblSeiriNum(%1)").arg(k));
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->setAutoFillBackground(false);
        label->setFont(labelFont);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, bgrColor(0x008000));
        label->setPalette(pal);
        if (k == 0) {
            label->setGeometry(QRect(QPoint(0, 0), MainGrid::labelRect(1).size()));
            label->hide();
        } else {
            label->setGeometry(MainGrid::labelRect(k));
            label->setText(fullWidthNumber(k));
        }
        m_lblSeiriNum[k] = label;
    }

    for (int i = 0; i < 3; ++i) {
        auto *holder = new QLabel(this);
        holder->setObjectName(QStringLiteral("imgRes(%1)").arg(i));
        holder->setGeometry(width() + 10, 0, 1, 1); // outside the visible area
        holder->hide();
        m_imgRes[i] = holder;
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);

    createDisplayElements();
    buildViewMenu(); // the design's view until one is applied
}

Form1::~Form1() = default;

V_Edavo *Form1::Degit(int index) const
{
    Q_ASSERT(index >= 0 && index <= kCellCount);
    return (index >= 0 && index <= kCellCount) ? m_Degit[index] : nullptr;
}

V_Edavo *Form1::TimeDegit(int index) const
{
    Q_ASSERT(index >= 0 && index < 2);
    return (index >= 0 && index < 2) ? m_TimeDegit[index] : nullptr;
}

QLabel *Form1::lblSeiriNum(int index) const
{
    Q_ASSERT(index >= 0 && index <= kCellCount);
    return (index >= 0 && index <= kCellCount) ? m_lblSeiriNum[index] : nullptr;
}

QLabel *Form1::imgRes(int index) const
{
    Q_ASSERT(index >= 0 && index < 3);
    return (index >= 0 && index < 3) ? m_imgRes[index] : nullptr;
}

void Form1::setPanelPicture(const QImage &picture)
{
    m_buffer.fill(bgrColor(m_backgroundColor));
    QPainter painter(&m_buffer);
    painter.drawImage(0, 0, picture);
    painter.end();
    // The built-in picture is drawn again at every size; a user's picture can only be enlarged.
    m_panelIsBuiltIn =
        picture.size() == m_builtInPanel.size() && picture.convertToFormat(m_builtInPanel.format()) == m_builtInPanel;
    m_shownPanel = QImage();
    update();
}

void Form1::GetFormInfo()
{
    // Full screen is a way of showing the unit, not a place: the place is where it was before.
    if (m_fullScreen) {
        FormInfo.FormLeft = Twips::fromPixels(m_normalTopLeft.x());
        FormInfo.FormTop = Twips::fromPixels(m_normalTopLeft.y());
        return;
    }
    const QPoint frame = DesktopWindow::framePositionTwips(this);
    FormInfo.FormLeft = frame.x();
    FormInfo.FormTop = frame.y();
}

void Form1::SetFormInfo()
{
    if (m_fullScreen) {
        m_normalTopLeft = QPoint(Twips::toPixels(FormInfo.FormLeft), Twips::toPixels(FormInfo.FormTop));
        return;
    }
    // Where it was, unless no usable part of it would show on any screen.
    DesktopWindow::restoreFramePosition(this, QPoint(FormInfo.FormLeft, FormInfo.FormTop));
}

void Form1::roundCorners()
{
    if (backdropShown()) {
        clearMask();
        update();
        return;
    }
    // A bitmap region without antialiasing: QRegion has no rounded rectangle of its own.
    const int radius = int(std::lround(6 * shownScale())); // 12 × 12 corner ellipses at the design size
    QBitmap mask(size());
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRect(QPoint(0, 0), size()), radius, radius);
    painter.end();
    setMask(mask);
    update();
}

void Form1::Timer1_Timer()
{
    const QString now = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    setClockCells(now.left(2).toInt(), now.mid(3, 2).toInt());
}

void Form1::mousePressEvent(QMouseEvent *event)
{
    // Only the window's own surface drags, not a cell, a label or the stop-name display; a
    // full-screen unit stays where it is.
    if (event->button() != Qt::LeftButton || childAt(event->position().toPoint()) || m_fullScreen)
        return;
    // The window system moves the window when it can; without a window manager move it by hand.
    if (windowHandle() && windowHandle()->startSystemMove()) {
        m_systemMove = true;
        return;
    }
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void Form1::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    // During a move the window manager takes the release; one that reaches the window came first.
    if (m_systemMove)
        DesktopWindow::endSystemMove(this, event->globalPosition().toPoint());
    m_systemMove = false;
}

void Form1::closeEvent(QCloseEvent *event)
{
    // Form1 has no close control; a window-manager close (Alt+F4) is the control panel's close.
    event->ignore();
    Windows::ctl()->queryUnload();
}

void Form1::createDisplayElements()
{
    auto place = [](QWidget *w, int left, int top, int width, int height) {
        w->setGeometry(Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width), Twips::toPixels(height));
    };

    for (int k = 0; k <= kCellCount; ++k) {
        auto *cell = new V_Edavo(this);
        cell->setObjectName(QStringLiteral("Degit(%1)").arg(k));
        if (k == 0) {
            // Not a fare cell: the hidden element an unselected information-cell list points at.
            place(cell, 975, 60, 780, 300);
            cell->hide();
        } else {
            cell->setKeta(3);
            cell->setDegitSize(2);
            cell->setGeometry(MainGrid::cellRect(k));
            connect(cell, &V_Edavo::DblClick, this, [this, k] { Degit_DblClick(k); });
        }
        m_Degit[k] = cell;
    }
    for (int i = 0; i < 2; ++i) {
        auto *clock = new V_Edavo(this);
        clock->setObjectName(QStringLiteral("TimeDegit(%1)").arg(i));
        clock->setKeta(2);
        place(clock, i == 0 ? 4320 : 4725, 60, 390, 300);
        clock->hide(); // this panel design has no clock
        m_TimeDegit[i] = clock;
    }

    ChimeiCtl = new ChimeiCtl_C2(this);
    ChimeiCtl->setObjectName(QStringLiteral("ChimeiCtl"));
    ChimeiCtl->setForeColor(0x80C0FF);
    ChimeiCtl->setGeometry(MainGrid::chimeiRect());

    // The built-in panel picture is stored with the window.
    m_builtInPanel = mdlModel::builtInPanelPicture();
    m_imgRes[0]->setPixmap(QPixmap::fromImage(m_builtInPanel));
}

void Form1::setClockCells(int hours, int minutes)
{
    m_TimeDegit[0]->setValue(QVariant::fromValue(qint16(hours)));
    m_TimeDegit[1]->setValue(QVariant::fromValue(qint16(minutes)));
}

void Form1::Degit_DblClick(int index)
{
    V_Edavo *clicked = Degit(index);
    if (!clicked || !clicked->UserSet())
        return;
    frmCtl *ctl = Windows::ctl();
    ctl->setEnabled(false);
    if (clicked->ShowSetDlg() == 1) {
        const int zeroMode = clicked->ZeroMode();
        const int shift = clicked->Shift();
        const int fillZero = clicked->FillZero();
        for (int j = 1; j <= kCellCount; ++j) {
            V_Edavo *cell = m_Degit[j];
            const QVariant value = cell->Value();
            cell->setShift(shift);
            cell->setFillZero(fillZero);
            cell->setZeroMode(zeroMode);
            cell->setValue(value); // redraws with the new formatting, same value
        }
    }
    ctl->setEnabled(true);
}
