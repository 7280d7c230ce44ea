// SPDX-License-Identifier: MIT
#pragma once

// V_Edavo: the seven-segment digit element (fare cells, clock cells, the colour preview).
// Every position shows a dim "8" (the unlit layer); the lit segments of the value lie over it.
// The element draws into its own back buffer at once on every redrawing set; paintEvent only
// copies that buffer, so a window repaint never redraws digits. Where a device pixel is not a
// pixel (a scaled unit, a high-density screen) it paints the same segments drawn at that size.

#include <QImage>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

// Degit: digit. The text the lit layer shows: exactly Keta characters, right-aligned, a blank
// for a position that shows only the unlit 8. The three modes are taken as given (no limits).
QString DegitText(const QVariant &value, int ZeroMode, int FillZero, int Shift, int Keta);

class V_Edavo : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool UserSet READ UserSet WRITE setUserSet)
    Q_PROPERTY(int BaseForeColor READ BaseForeColor WRITE setBaseForeColor)
    Q_PROPERTY(int DegitForeColor READ DegitForeColor WRITE setDegitForeColor)
    Q_PROPERTY(int FillZero READ FillZero WRITE setFillZero)
    Q_PROPERTY(int ZeroMode READ ZeroMode WRITE setZeroMode)
    Q_PROPERTY(int Shift READ Shift WRITE setShift)
    Q_PROPERTY(int Keta READ Keta WRITE setKeta) // Keta: number of digit positions
    Q_PROPERTY(int DegitSize READ DegitSize WRITE setDegitSize)
    Q_PROPERTY(int DegitStyle READ DegitStyle WRITE setDegitStyle)
    Q_PROPERTY(QVariant Value READ Value WRITE setValue)
    Q_PROPERTY(int BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(QWidget *hwnd READ hwnd CONSTANT)

public:
    // What the operating-system version query returned; decides spacing and bold at creation.
    struct OsVersion
    {
        int platformId = 2; // 1 = the Windows 9x family
        int major = 10;
    };

    // One size step: font size, width per digit and height in twips (15 twips = 1 pixel).
    struct SizeStep
    {
        int fontPoints;
        int widthTwips;
        int heightTwips;
    };
    // The step for DegitSize 1…3; every other value gives step 0.
    static SizeStep sizeStep(int DegitSize);

    explicit V_Edavo(QWidget *parent = nullptr);
    // Creation as on a system with the given version (the old-system path is reachable in tests).
    V_Edavo(const OsVersion &os, QWidget *parent = nullptr);
    ~V_Edavo() override;

    // Opens the digit settings dialog (Call_dlg100), stores what it hands back, redraws and
    // returns the dialog's result (1 = confirmed).
    Q_INVOKABLE int ShowSetDlg();
    // All segments lit (true) or a blank element (false), whatever FillZero, ZeroMode and Shift.
    Q_INVOKABLE void ResetDegit(bool nMode);

    bool UserSet() const { return m_UserSet; }
    void setUserSet(bool value);
    int BaseForeColor() const { return m_BaseForeColor; }
    void setBaseForeColor(int color);
    int DegitForeColor() const { return m_DegitForeColor; }
    void setDegitForeColor(int color);
    int FillZero() const { return m_FillZero; }
    void setFillZero(int value);
    int ZeroMode() const { return m_ZeroMode; }
    void setZeroMode(int value);
    int Shift() const { return m_Shift; }
    void setShift(int value);
    int Keta() const { return m_Keta; }
    void setKeta(int value);
    int DegitSize() const { return m_DegitSize; }
    void setDegitSize(int value);
    int DegitStyle() const { return m_DegitStyle; }
    void setDegitStyle(int value);
    QVariant Value() const { return m_Value; }
    void setValue(const QVariant &value);
    int BackColor() const { return m_BackColor; }
    void setBackColor(int color);
    QWidget *hwnd() { return this; }

    // Stored design properties ("BaseForeColor", …, "BackColor"), name → value.
    static QVariantMap defaultProperties();
    // Stores each value present unchanged (no limits, no resize, no redraw); absent ones take
    // their defaults.
    void readProperties(const QVariantMap &bag);
    QVariantMap writeProperties() const;
    // Names of the properties set since creation or the last readProperties.
    QStringList changedProperties() const { return m_changed; }

    // Decided at creation from the system version: 1 or 0 pixels after each character, and bold.
    int characterSpacing() const { return m_spacing; }
    bool bold() const { return m_bold; }

    // The back buffer (what the element shows), in pixels of its design size.
    const QImage &buffer() const { return m_buffer; }
    // The segments drawn at `density` device pixels per pixel, as the element paints them there.
    const QImage &shown(qreal density);

    // Shown `scale` times its size (a quarter to 4, a fraction too): its size on screen grows, every number it keeps
    // (its design size, the buffer) stays.
    void setDrawScale(qreal scale);
    qreal drawScale() const { return m_drawScale; }
    // The size the design gives it: the widget's size over the scale.
    QSize logicalSize() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void DblClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void DrawDegit(const QVariant &value, int baseColor, int litColor);
    void paintDigits(QImage &target, qreal density) const;
    // What the buffer was last drawn from: the setters that do not redraw leave it alone.
    struct Drawn
    {
        QVariant value;
        int baseColor = 0;
        int litColor = 0;
        int backColor = 0;
        int zeroMode = 0;
        int fillZero = 0;
        int shift = 0;
        int keta = 0;
        int degitSize = 0;
        int degitStyle = 0;
    };
    Drawn m_drawn;
    void redraw();
    void resizeToSteps();
    void markChanged(const char *name);

    bool m_UserSet = true;
    int m_BaseForeColor = 0;
    int m_DegitForeColor = 0;
    int m_FillZero = 0;
    int m_ZeroMode = 0;
    int m_Shift = 0;
    int m_Keta = 0;
    int m_DegitSize = 0;
    int m_DegitStyle = 0;
    QVariant m_Value;
    int m_BackColor = 0x808080;
    OsVersion m_os;
    int m_spacing = 0;
    bool m_bold = true;
    QImage m_buffer;
    QImage m_shown;
    qreal m_shownDensity = 0;
    bool m_shownStale = true;
    qreal m_drawScale = 1;
    QStringList m_changed;
};
