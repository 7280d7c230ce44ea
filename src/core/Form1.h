// SPDX-License-Identifier: MIT
#pragma once

// Form1: the simulated fare display unit. A borderless window showing the panel picture (drawn by
// mdlModel for the backlight state), forty fare cells Degit(1..40) under their ticket-number labels
// lblSeiriNum(1..40), the stop-name display ChimeiCtl and two hidden clock cells. Its load handler
// is the start-up sequence (startup.h). The control panel frmCtl drives it.
//
// The view (Form1View.cpp): the unit shown at 1 to 4 times its size or full screen, centred on a
// background of black or a keying colour, with the stop names in the outline or the 16-dot face;
// chosen from the context menu (right button) and kept in the view settings file. Every element
// is drawn at the size it is shown at; the design's numbers (positions, buffers) stay as they are.

#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <array>

#include "base/MainGrid.h"
#include "base/ViewSettings.h"

class V_Edavo;
class ChimeiCtl_C2;
class QMenu;

class Form1 : public QWidget
{
    Q_OBJECT

public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // Fare cells 1..40; Degit(0) is a real, hidden element that is not a fare cell.
    V_Edavo *Degit(int index) const;
    // Clock cells: 0 hours, 1 minutes. Hidden in this panel design.
    V_Edavo *TimeDegit(int index) const;
    // Ticket-number labels 1..40 above the cells; lblSeiriNum(0) exists and is hidden.
    QLabel *lblSeiriNum(int index) const;
    // Picture holders outside the visible area (hidden labels holding a pixmap). mdlModel puts the
    // built-in panel picture into imgRes(0) and copies it into imgRes(1) and imgRes(2).
    QLabel *imgRes(int index) const;

    ChimeiCtl_C2 *ChimeiCtl = nullptr; // Chimei: stop name
    QTimer *Timer1 = nullptr;          // clock timer, 1000 ms, switched off at design

    // The panel picture: drawn into the window's persistent back buffer from the top-left corner
    // at its own size over the grey back colour (cut off when larger), then repainted.
    void setPanelPicture(const QImage &picture);
    // What the back buffer holds, the window's size.
    QImage panelPicture() const { return m_buffer; }
    // Grey behind the picture, 0x00BBGGRR.
    int backgroundColor() const { return m_backgroundColor; }

    // Window position kept in the settings record, in twips of the frame's left and top edge.
    struct FormInfoRecord
    {
        qint32 FormLeft = 0;
        qint32 FormTop = 0;
    };
    // Filled by GetFormInfo, applied by SetFormInfo; the settings file copies it to and from its record.
    FormInfoRecord FormInfo;

    // FormInfo = the window's current left and top edge (twips, rounded).
    Q_INVOKABLE void GetFormInfo();
    // Moves the window to FormInfo.
    Q_INVOKABLE void SetFormInfo();

    // Rounds the window's corners (12 × 12 corner ellipses over the client rectangle, larger in
    // proportion at a larger scale). Full screen, or on a keying colour, the window stays square
    // and the corners show the background.
    void roundCorners();

    // --- the view ---
    const ViewSettings &view() const { return m_view; }
    // Applies a whole view as it is, without saving it. The program applies its view file after
    // the start-up (main.cpp); tools and tests that start the program show the design's view.
    void applyView(const ViewSettings &view);
    // One change each, applied and saved at once (the menu's items).
    void setScale(int scale);
    void setBackdrop(ViewSettings::Backdrop backdrop);
    void setDotFace(ViewSettings::DotFace face);
    void setEnglishNames(bool on);
    void setFitScreen(bool on);
    // Full screen shows the unit at the chosen scale, or the largest whole scale the screen holds;
    // with fitScreen, at the largest scale the screen holds, a fraction too.
    void setUnitFullScreen(bool on);
    bool unitFullScreen() const { return m_fullScreen; }
    // The scale the unit is drawn at now, and where its top left lies in the window.
    qreal shownScale() const;
    QPoint unitOrigin() const;

    // The context menu and its view menu (objectNames "MnuForm", "MnuView").
    QMenu *MnuForm = nullptr;
    QMenu *MnuView = nullptr;

public Q_SLOTS:
    // Formatting of all forty cells from the double-clicked one (digit settings dialog).
    void Degit_DblClick(int index);
    // Clock: hours and minutes into TimeDegit(0) and TimeDegit(1).
    void Timer1_Timer();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createDisplayElements();
    void setClockCells(int hours, int minutes);
    void buildViewMenu();
    void updateViewMenu();
    QString scaleItemText(int scale) const;
    void updateFaceItems();
    void layoutUnit();
    void saveView();
    void showNameAgain();
    bool backdropShown() const;
    const QImage &shownPanel(qreal density);

    std::array<V_Edavo *, kCellCount + 1> m_Degit{};
    std::array<V_Edavo *, 2> m_TimeDegit{};
    std::array<QLabel *, kCellCount + 1> m_lblSeiriNum{};
    std::array<QLabel *, 3> m_imgRes{};
    QImage m_buffer;
    int m_backgroundColor = 0x808080;
    bool m_dragging = false;
    bool m_systemMove = false; // the window manager was asked to move the window for the last press
    QPoint m_dragOffset;

    ViewSettings m_view;
    bool m_fullScreen = false;
    QPoint m_normalTopLeft; // the frame's top left before full screen, kept as the window's place
    QImage m_builtInPanel;  // the built-in picture at 1×, to know it when it is shown
    bool m_panelIsBuiltIn = false;
    QImage m_shownPanel; // the panel picture in device pixels
    qreal m_shownPanelDensity = 0;
};
