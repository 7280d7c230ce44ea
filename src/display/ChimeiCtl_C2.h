// SPDX-License-Identifier: MIT
#pragma once

// ChimeiCtl_C2: the dot-matrix stop-name display (Chimei: stop name). A name is drawn as
// 18 × 18-dot character cells on the text surface Picture1, spread out when short, scrolling from
// right to left when long; the optional prefix "次は" (Tsugiwa) takes the two leftmost cells.
// Picture2 is the frame that clips Picture1; Picture3 is the hidden glyph surface that each
// character is rendered on and sampled from. The dots of each glyph are sampled once per run
// (GlyphCache); with the dot font on they come from the 16-dot bitmap faces (DotFont) instead.
// The element paints its surfaces itself, at its scale times the screen's pixel ratio: the
// surfaces keep their logical pixels and places, whatever the size on screen.
//
// Scrolling runs inside the SetChimei that showed the long name, in one loop per element: passes
// at 20,000 per second, grouped per display frame, with the program's events running between
// frames. A long name shown while that loop runs restarts it and returns at once; a non-empty
// name that fits stops it; the application quitting stops it too.
//
// With English names on, a name given with its English one alternates with it: the Japanese at
// each start, the English (in the Latin dot face, 8 dots a character) after it, changing where a
// scroll cycle comes back to its start; a name that fits stands for the scroll interval instead.
// The loop that scrolls runs the alternation too, so the rules above hold for it.

#include <QImage>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <optional>

#include "base/Clock.h"
#include "display/DotCell.h"

class ChimeiSurface;

class ChimeiCtl_C2 : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(int ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(int Speed READ Speed WRITE setSpeed)
    Q_PROPERTY(int ScrollStartWait READ ScrollStartWait WRITE setScrollStartWait)
    Q_PROPERTY(int Mode READ Mode WRITE setMode)
    Q_PROPERTY(int Appearance READ Appearance WRITE setAppearance)
    Q_PROPERTY(int FontMode READ FontMode WRITE setFontMode)
    Q_PROPERTY(bool FontBold READ FontBold WRITE setFontBold)
    Q_PROPERTY(int TsugiwaMode READ TsugiwaMode WRITE setTsugiwaMode) // Tsugiwa: the prefix "次は"
    Q_PROPERTY(int TsugiwaColor READ TsugiwaColor WRITE setTsugiwaColor)
    Q_PROPERTY(int TsugiwaFontMode READ TsugiwaFontMode WRITE setTsugiwaFontMode)
    Q_PROPERTY(bool TsugiwaBold READ TsugiwaBold WRITE setTsugiwaBold)
    Q_PROPERTY(bool StopScroll READ StopScroll)

public:
    explicit ChimeiCtl_C2(QWidget *parent = nullptr);
    ~ChimeiCtl_C2() override;

    // The three surfaces (objectNames "Picture1", "Picture2", "Picture3").
    ChimeiSurface *Picture1 = nullptr; // text surface, moved sideways to scroll
    ChimeiSurface *Picture2 = nullptr; // frame
    ChimeiSurface *Picture3 = nullptr; // glyph surface, 18 × 18, hidden

    int BackColor() const;
    // Background of the text surface and of the frame; erases both.
    void setBackColor(int color);
    int ForeColor() const;
    // Dot colour of the name, from the next drawing on.
    void setForeColor(int color);
    // Repaints the text surface from its back buffer.
    Q_INVOKABLE void Refresh();
    int Speed() const { return m_Speed; }
    void setSpeed(int value);
    int ScrollStartWait() const { return m_ScrollStartWait; }
    void setScrollStartWait(int value);
    // Draws one piece of text (one full-width or two half-width characters) as an 18 × 18-dot
    // cell with its top left at (x, y) on the text surface.
    Q_INVOKABLE void DrawDot54(int x, int y, const QString &text);
    // Shows a stop name; the empty text clears the display. With a long name this returns only
    // when its scroll cycle has been stopped (unless a cycle already runs: it restarts that one).
    Q_INVOKABLE void SetChimei(const QString &strText);
    // The same, alternating with `english` when English names are on and it is not empty.
    Q_INVOKABLE void SetChimei(const QString &strText, const QString &english);
    int Mode() const { return m_Mode; }
    void setMode(int value);
    int Appearance() const { return m_Appearance; }
    void setAppearance(int value);
    int FontMode() const { return m_FontMode; }
    void setFontMode(int value);
    bool FontBold() const { return m_FontBold; }
    void setFontBold(bool value);
    int TsugiwaMode() const { return m_TsugiwaMode; }
    void setTsugiwaMode(int value);
    int TsugiwaColor() const { return m_TsugiwaColor; }
    void setTsugiwaColor(int color);
    // Draws the prefix "次" "は" into the two leftmost cells.
    Q_INVOKABLE void DrawTsugiwa();
    int TsugiwaFontMode() const { return m_TsugiwaFontMode; }
    void setTsugiwaFontMode(int value);
    bool TsugiwaBold() const { return m_TsugiwaBold; }
    void setTsugiwaBold(bool value);
    bool StopScroll() const { return m_StopScroll; }

    // Stored design properties ("BackColor", "ForeColor", "Speed", …), name → value.
    static QVariantMap defaultProperties();
    // Stores each value present unchanged (no limits, no drawing); absent ones take their defaults.
    void readProperties(const QVariantMap &bag);
    QVariantMap writeProperties() const;
    QStringList changedProperties() const { return m_changed; }

    // True while this element's scroll cycle runs.
    bool isScrolling() const { return m_cycleRunning; }

    // Shown `scale` times its size (a quarter to 4, a fraction too): dots drawn at that size, every other number
    // unchanged.
    void setDrawScale(qreal scale);
    qreal drawScale() const { return m_drawScale; }
    // Names drawn from the 16-dot bitmap faces where they have the characters (from the next
    // SetChimei on); off, every glyph is sampled from the outline faces as designed.
    void setDotFont(bool on) { m_dotFont = on; }
    bool dotFont() const { return m_dotFont; }
    // English names alternate with the Japanese ones they come with (from the next SetChimei on);
    // only where the Latin dot face is installed.
    void setEnglishNames(bool on) { m_englishNames = on; }
    bool englishNames() const { return m_englishNames; }
    static bool englishNamesAvailable();
    // The shortest time a name that fits stands before the other one replaces it, whatever the
    // scroll interval: below it the two would flicker.
    static constexpr int kMinStandMs = 1000;

    QSize sizeHint() const override;

    // Columns of the text surface that a name keeps drawn: a longer one has this many in memory
    // at a time, drawn as they come into the frame (at least the frame and a cell). Test seam: 0
    // restores the default.
    static void setBufferColumns(int columns);
    static int bufferColumns();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The scroll cycle and its phases: the start wait, the interval of the display frames, the
    // wait at the end of each pass.
    void ScrollChimei();
    void startWait();
    int frameIntervalMs() const;
    void passEndWait();
    void markChanged(const char *name);
    void selectGlyphFace(const QString &face);
    void sampleGlyph(int x, int y, int color, int drawY, const QString &piece);
    DotCell glyphDots(const QString &piece, int drawY);
    bool quitting() const;
    std::optional<bool> drawEnglish(const QString &english, bool prefix);
    void showPhase(int phase);
    void dropPhases();
    bool phaseScrolls() const { return m_phases[std::size_t(m_phase)].scrolls; }
    qint64 standNs() const;

    int m_Speed = 5;
    int m_ScrollStartWait = 1500;
    int m_Mode = 0;
    int m_Appearance = 1;
    int m_FontMode = 0;
    bool m_FontBold = false;
    int m_TsugiwaMode = 0;
    int m_TsugiwaColor = 0x79B9FF;
    int m_TsugiwaFontMode = 0;
    bool m_TsugiwaBold = false;
    bool m_StopScroll = true;
    QStringList m_changed;

    // The glyph surface's font state: face, pixel height, bold.
    QString m_glyphFace;
    int m_glyphPixels = 19;
    bool m_glyphBold = false;

    qreal m_drawScale = 1;
    bool m_dotFont = false;
    bool m_englishNames = false;

    // What the cycle shows in turn: the name as drawn, and whether it scrolls. The second is the
    // English name while they alternate. A blank image (the display erased) keeps the surface.
    // A name of a cycle's phase: its surface at rest, and for a name too long to keep whole, what
    // draws the rest of it as it comes into the frame.
    struct Phase
    {
        QImage image;
        bool scrolls = false;
        QList<std::pair<int, QString>> cells; // at their columns; empty where image is the whole name
        int width = 0;                        // of the whole name, where cells are kept
        bool prefix = false;
    };
    void drawCells(const Phase &phase, int from);
    void drawShownCells();
    std::array<Phase, 2> m_phases;
    int m_phaseCount = 1;
    int m_phase = 0;

    quint64 m_nameSerial = 0; // counts SetChimei calls, to notice a newer one in a yield
    bool m_cycleRunning = false;
    bool m_restart = false;
    bool m_quitting = false;
    Clock::Frames *m_frames = nullptr; // the running cycle's frames
};
