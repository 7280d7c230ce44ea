// SPDX-License-Identifier: MIT
// The digit element as a widget: setters and their limits, sizes, the two layers in pixels,
// ResetDegit, the settings dialog, the stored design properties.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "base/BgrColor.h"
#include "common/TableRows.h"
#include "common/TestSupport.h"
#include "display/SevenSegment.h"
#include "display/V_Edavo.h"

namespace {

// QColor::rgb() gives an opaque alpha byte, which is why pixelAt() forces the same byte before the
// two are compared.
QRgb rgbOf(int bgr)
{
    return bgrColor(bgr).rgb();
}

// Sets the alpha byte to FF so that a pixel compares equal to rgbOf() by colour alone, whatever
// alpha the buffer holds. The point has to lie inside the buffer, as QImage::pixel() gives no
// usable colour outside it.
QRgb pixelAt(const V_Edavo &d, QPoint p)
{
    return d.buffer().pixel(p) | 0xFF000000u;
}

TEST(V_Edavo, NewElementShowsOnlyItsBackground)
{
    V_Edavo d;
    EXPECT_EQ(d.Keta(), 4);
    EXPECT_EQ(d.BackColor(), 0x808080);
    EXPECT_EQ(d.BaseForeColor(), 0x969696);
    EXPECT_EQ(d.DegitForeColor(), 0x72D2F8);
    EXPECT_TRUE(d.UserSet());
    EXPECT_EQ(d.Value(), QVariant::fromValue<qint16>(0));
    const QImage &img = d.buffer();
    ASSERT_FALSE(img.isNull());
    // Value already reads 0 and Keta 4, yet not one unlit segment may be drawn. ASSERT stops at
    // the first wrong pixel, so a failure does not report the whole picture.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ASSERT_EQ(img.pixel(x, y) | 0xFF000000u, rgbOf(0x808080)) << x << "," << y;
}

// The names are looked up as strings through the meta-object, so renaming a property still
// compiles and only fails here. These are the same eleven that defaultProperties() holds.
TEST(V_Edavo, ContractNamesAreProperties)
{
    V_Edavo d;
    for (const char *name : {"UserSet", "BaseForeColor", "DegitForeColor", "FillZero", "ZeroMode", "Shift", "Keta",
                             "DegitSize", "DegitStyle", "Value", "BackColor"})
        EXPECT_TRUE(d.property(name).isValid()) << name;
    EXPECT_EQ(d.property("Value").metaType(), QMetaType::fromType<qint16>());
    // setProperty() answers true only for a declared property; for an unknown name Qt adds a
    // dynamic one and answers false.
    EXPECT_TRUE(d.setProperty("Keta", 3));
    EXPECT_EQ(d.Keta(), 3);
    // Finds the method by name, so it has to stay known to the meta-object. On the same thread the
    // call runs at once, and Value can be read on the next line.
    EXPECT_TRUE(QMetaObject::invokeMethod(&d, "ResetDegit", Q_ARG(bool, true)));
    EXPECT_EQ(d.Value().toString(), QStringLiteral("888"));
}

using TestSupport::PrintTo;

// One setter call: set is written through the named property, stored is what must read back. The
// name ends up in the test's name, so it may hold only letters, digits and underscores and must be
// unique; hence "minus1" and not "-1".
struct LimitCase
{
    const char *name;
    const char *property;
    int set;
    int stored;
};

// On a three-digit element.
const LimitCase kLimits[] = {
    {"FillZero_above_Keta", "FillZero", 9, 3},
    {"FillZero_within", "FillZero", 2, 2},
    {"FillZero_negative_kept", "FillZero", -2, -2},
    {"ZeroMode_3", "ZeroMode", 3, 3},
    {"ZeroMode_4_becomes_0", "ZeroMode", 4, 0},
    {"ZeroMode_negative_kept", "ZeroMode", -1, -1},
    {"Shift_5_held_to_2", "Shift", 5, 2},
    {"Shift_negative_raised_to_0", "Shift", -3, 0},
    {"Keta_0_becomes_4", "Keta", 0, 4},
    {"Keta_minus1_becomes_4", "Keta", -1, 4},
    {"Keta_16_becomes_4", "Keta", 16, 4},
    {"Keta_15", "Keta", 15, 15},
    {"DegitSize_4_becomes_0", "DegitSize", 4, 0},
    {"DegitSize_minus1_becomes_0", "DegitSize", -1, 0},
    {"DegitSize_3", "DegitSize", 3, 3},
    {"DegitStyle_unlimited", "DegitStyle", 77, 77},
};

class V_EdavoLimits : public ::testing::TestWithParam<LimitCase>
{
};

// Keta is set to 3 first because FillZero is held to the digit count: 9 is stored as 3. The
// property counts as changed even when the setter stores something other than it was given, such
// as Shift 5 kept as 2.
TEST_P(V_EdavoLimits, SetterStores)
{
    const LimitCase &c = GetParam();
    V_Edavo d;
    d.setKeta(3);
    ASSERT_TRUE(d.setProperty(c.property, c.set));
    EXPECT_EQ(d.property(c.property).toInt(), c.stored);
    EXPECT_TRUE(d.changedProperties().contains(QString::fromLatin1(c.property)));
}

INSTANTIATE_TEST_SUITE_P(Setters, V_EdavoLimits, ::testing::ValuesIn(kLimits),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(V_Edavo, ResizesOnKetaAndDegitSize)
{
    struct Row
    {
        int keta, size, width, height;
    };
    // The width is Keta times the cell width of the size step: 3 × 19 = 57 at size 2, 4 × 17 = 68
    // at size 1. The last row asks for 16 digits, which the setter turns into 4, so 4 × 13 = 52.
    const Row rows[] = {{3, 2, 57, 29}, {2, 0, 26, 20}, {4, 1, 68, 26}, {5, 3, 55, 15}, {16, 0, 52, 20}};
    for (const Row &r : rows) {
        V_Edavo d;
        d.setDegitSize(r.size);
        d.setKeta(r.keta);
        EXPECT_EQ(d.size(), QSize(r.width, r.height)) << r.keta << "/" << r.size;
        EXPECT_EQ(d.buffer().size(), d.size());
    }
    // A fare cell is 855 × 435 twips.
    EXPECT_EQ(V_Edavo::sizeStep(2).widthTwips * 3, 855);
    // At 15 twips to the pixel this is the 29 pixels of the first row above, and 855 is its 57.
    EXPECT_EQ(V_Edavo::sizeStep(2).heightTwips, 435);
    // A stored out-of-range size sizes as step 0 but stays stored.
    V_Edavo d;
    // The bag is the way in for a 9, because readProperties() stores without the limits of the
    // setters.
    QVariantMap bag = V_Edavo::defaultProperties();
    bag[QStringLiteral("DegitSize")] = 9;
    d.readProperties(bag);
    // Reading alone does not resize; this setter does, and works out the size from the stored 9 as
    // from 0: 3 × 13 = 39 wide.
    d.setKeta(3);
    EXPECT_EQ(d.DegitSize(), 9);
    EXPECT_EQ(d.size(), QSize(39, 20));
}

TEST(V_Edavo, ModesAloneDoNotRedraw)
{
    V_Edavo d;
    d.setKeta(3);
    d.setValue(5);
    // A deep copy, so nothing drawn into the element later can reach the picture kept for
    // comparison.
    const QImage before = d.buffer().copy();
    d.setFillZero(3);
    d.setZeroMode(1);
    d.setShift(1);
    EXPECT_EQ(d.buffer(), before);
    // The same 5 again is not skipped as unchanged. It brings the waiting modes into the picture:
    // 5 filled to 005 and shifted by one leaves "05 ".
    d.setValue(5);
    EXPECT_NE(d.buffer(), before);
    // Value reads back as set, not as formatted.
    EXPECT_EQ(d.Value(), QVariant(5));
}

// A lit and an unlit segment have their colours in every face and size; outside the segments
// is the background.
TEST(V_Edavo, LitAndUnlitSegmentsPerFace)
{
    // Three colours that differ in every channel, so a probe cannot mistake one for another. The
    // low byte is red: 0x00E0FF is red FF, green E0, blue 00.
    const int back = 0x102030, base = 0x406080, lit = 0x00E0FF;
    for (int style : {0, 1, 2}) {
        for (int size : {0, 1, 2, 3}) {
            V_Edavo d;
            d.setBackColor(back);
            d.setBaseForeColor(base);
            d.setDegitForeColor(lit);
            d.setDegitStyle(style);
            d.setDegitSize(size);
            d.setKeta(3);
            // The value goes in last, once everything the picture depends on is set. One character
            // on three digits lands in the last cell, number 2, and leaves cells 0 and 1 unlit.
            d.setValue(QStringLiteral("1"));
            const auto face = SevenSegment::faceFor(style);
            const int w = d.width() / 3, h = d.height();
            // segmentPixel() gives a point within a single cell, and the offset moves it to the
            // wanted one. Segments count from 0 for a to 6 for g. The element's own bold() is
            // passed so that the probe matches the strokes really drawn.
            auto at = [&](int cell, int segment) {
                return pixelAt(d, SevenSegment::segmentPixel(face, w, h, d.bold(), segment) + QPoint(cell * w, 0));
            };
            const std::string where = "style " + std::to_string(style) + " size " + std::to_string(size);
            EXPECT_EQ(at(2, 1), rgbOf(lit)) << where;  // "1": segment b lit
            EXPECT_EQ(at(2, 2), rgbOf(lit)) << where;  // and c
            EXPECT_EQ(at(2, 0), rgbOf(base)) << where; // a unlit
            EXPECT_EQ(at(2, 6), rgbOf(base)) << where; // g unlit
            EXPECT_EQ(at(0, 6), rgbOf(base)) << where; // the unlit 8 of an empty position
            EXPECT_EQ(pixelAt(d, {0, h - 1}), rgbOf(back)) << where;
        }
    }
}

TEST(V_Edavo, FacesDiffer)
{
    QList<QImage> shots;
    for (int style : {0, 1, 2}) {
        V_Edavo d;
        d.setDegitStyle(style);
        d.setKeta(3);
        d.setValue(808);
        shots.append(d.buffer().copy());
    }
    EXPECT_NE(shots[0], shots[1]);
    EXPECT_NE(shots[1], shots[2]);
    // The first and last face need a comparison of their own: both differing from the middle one
    // does not prove that they differ from each other.
    EXPECT_NE(shots[0], shots[2]);
}

TEST(V_Edavo, OldSystemPathAddsSpacingAndDropsBold)
{
    V_Edavo modern;
    EXPECT_EQ(modern.characterSpacing(), 0);
    EXPECT_TRUE(modern.bold());
    // The version is handed to the constructor, so the old path is tested on whatever system the
    // tests run on.
    for (const V_Edavo::OsVersion os : {V_Edavo::OsVersion{1, 4}, V_Edavo::OsVersion{2, 4}}) {
        V_Edavo old(os);
        EXPECT_EQ(old.characterSpacing(), 1);
        EXPECT_FALSE(old.bold());
        old.setKeta(3);
        old.setValue(QStringLiteral("8"));
        // The measured width of "8" includes the extra pixel: the lit glyph starts one pixel
        // left of the last cell; the unlit row steps by a cell and a pixel.
        const int w = old.width() / 3, h = old.height();
        // Bold is passed as false because the old path draws without it, and the probe has to fall
        // inside the thinner stroke.
        const QPoint seg = SevenSegment::segmentPixel(SevenSegment::Face::Slanted, w, h, false, 5); // f
        // The text is right-aligned with a measured width of w + 1, so it starts at 3w - (w + 1) =
        // 2w - 1.
        EXPECT_EQ(pixelAt(old, seg + QPoint(2 * w - 1, 0)), rgbOf(old.DegitForeColor()));
        // Unlit cell 1 starts one step of w + 1 from the left edge, not at w.
        EXPECT_EQ(pixelAt(old, seg + QPoint(w + 1, 0)), rgbOf(old.BaseForeColor()));
    }
    V_Edavo thin(V_Edavo::OsVersion{1, 4});
    thin.setKeta(1);
    thin.setValue(8);
    V_Edavo bold;
    bold.setKeta(1);
    bold.setValue(8);
    // Counts the pixels that have exactly the lit colour. Both elements show the same 8 on one
    // digit, so a higher count means wider strokes.
    auto litCount = [](const V_Edavo &d) {
        int n = 0;
        const QRgb c = rgbOf(d.DegitForeColor());
        for (int y = 0; y < d.buffer().height(); ++y)
            for (int x = 0; x < d.buffer().width(); ++x)
                n += (d.buffer().pixel(x, y) | 0xFF000000u) == c;
        return n;
    };
    EXPECT_GT(litCount(bold), litCount(thin));
}

// ResetDegit(true) stores as many eights as there are digits and draws them past the modes. With
// Shift 2 applied, only one 8 would stay visible, at the left, as the next test shows for a 7.
TEST(V_Edavo, ResetDegitLightsAllAndKeepsTheModes)
{
    V_Edavo d;
    d.setKeta(3);
    d.setFillZero(3);
    d.setZeroMode(2);
    d.setShift(2);
    d.ResetDegit(true);
    EXPECT_EQ(d.Value().toString(), QStringLiteral("888"));
    EXPECT_EQ(d.FillZero(), 3);
    EXPECT_EQ(d.ZeroMode(), 2);
    EXPECT_EQ(d.Shift(), 2);
    // Every segment of every position is lit.
    V_Edavo all;
    all.setKeta(3);
    all.setValue(888);
    // The reference has none of the modes set, so equal pictures prove that the reset ignored them
    // while still keeping them stored.
    EXPECT_EQ(d.buffer(), all.buffer());

    d.ResetDegit(false);
    EXPECT_EQ(d.Value().toString(), QString());
    V_Edavo blank;
    blank.setKeta(3);
    blank.setValue(QString());
    EXPECT_EQ(d.buffer(), blank.buffer());
    EXPECT_EQ(d.Shift(), 2);
}

TEST(V_Edavo, ShiftTwoShowsOneDigitLeftmost)
{
    V_Edavo d;
    d.setKeta(3);
    d.setShift(2);
    d.setValue(7);
    V_Edavo ref;
    ref.setKeta(3);
    // The reference carries the two blanks in its string and has no shift set, so it shows what
    // Shift 2 must make of a plain 7.
    ref.setValue(QStringLiteral("7  "));
    EXPECT_EQ(d.buffer(), ref.buffer());
}

// QTest also sends the presses and releases that belong to a double click; the signal must come
// once for the whole sequence.
TEST(V_Edavo, DoubleClickRaisesDblClick)
{
    V_Edavo d;
    QSignalSpy spy(&d, &V_Edavo::DblClick);
    QTest::mouseDClick(&d, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
}

TEST(V_Edavo, DesignPropertiesRoundTrip)
{
    const QVariantMap defaults = V_Edavo::defaultProperties();
    // These decimals are the colours of a new element: 9868950 is 0x969696, 7525112 is 0x72D2F8
    // and 8421504 is 0x808080.
    EXPECT_EQ(defaults.value("BaseForeColor").toInt(), 9868950);
    EXPECT_EQ(defaults.value("DegitForeColor").toInt(), 7525112);
    EXPECT_EQ(defaults.value("Keta").toInt(), 4);
    EXPECT_EQ(defaults.value("BackColor").toInt(), 8421504);
    EXPECT_EQ(defaults.value("UserSet").toBool(), true);
    EXPECT_EQ(defaults.size(), 11);

    V_Edavo d;
    QVariantMap bag;
    bag["Keta"] = 40; // no limits when read
    bag["ZeroMode"] = 9;
    bag["Value"] = QStringLiteral("123");
    bag["UserSet"] = false;
    bag["BackColor"] = 0x123456;
    const QSize before = d.size();
    d.readProperties(bag);
    EXPECT_EQ(d.Keta(), 40);
    EXPECT_EQ(d.ZeroMode(), 9);
    EXPECT_EQ(d.Value().toString(), QStringLiteral("123"));
    EXPECT_FALSE(d.UserSet());
    EXPECT_EQ(d.DegitForeColor(), 7525112); // absent: default
    EXPECT_EQ(d.size(), before);            // no resize
    // Loading a stored design is not a change, whereas each setter in the limits table marks its
    // property.
    EXPECT_TRUE(d.changedProperties().isEmpty());
    const QVariantMap out = d.writeProperties();
    EXPECT_EQ(out.value("Keta").toInt(), 40);
    EXPECT_EQ(out.value("BackColor").toInt(), 0x123456);
    // QVariantMap keeps its keys sorted, so this compares the full set of names: properties
    // missing from the bag are written as well.
    EXPECT_EQ(out.keys(), defaults.keys());
}

// The dialog is driven through its controls; what it hands back is stored without limits.
TEST(V_Edavo, ShowSetDlgStoresWhatTheDialogReturns)
{
    V_Edavo d;
    QVariantMap bag;
    bag["Keta"] = 3;
    bag["Value"] = 5;
    d.readProperties(bag);
    d.resize(39, 20); // reading does not resize: as a container would place it
    // The handler must be in place before ShowSetDlg(), which returns only after the dialog has
    // closed. Controls are found by objectName, so those names must stay as they are; findChild()
    // answers null for a name it cannot find.
    TestSupport::whenModalAppears([](QWidget *w) {
        w->findChild<QRadioButton *>("ZeroMode(1)")->click();
        w->findChild<QSpinBox *>("Shift")->setValue(1);
        w->findChild<QSpinBox *>("FillZero")->setValue(3);
        w->findChild<QDialogButtonBox *>("buttons")->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(d.ShowSetDlg(), 1);
    EXPECT_EQ(d.ZeroMode(), 1);
    EXPECT_EQ(d.Shift(), 1);
    EXPECT_EQ(d.FillZero(), 3);
    EXPECT_TRUE(d.changedProperties().isEmpty()); // stored straight, not through the setters
    V_Edavo ref;
    ref.setKeta(3);
    ref.setValue(QStringLiteral("05 "));
    EXPECT_EQ(d.buffer(), ref.buffer()); // redrawn: 005 shifted by one, last three

    // Two controls are changed before Cancel is pressed, so the checks below show that the edits
    // are dropped: ZeroMode stays 1, not 3, and Shift stays 1, not 0.
    TestSupport::whenModalAppears([](QWidget *w) {
        w->findChild<QRadioButton *>("ZeroMode(3)")->click();
        w->findChild<QSpinBox *>("Shift")->setValue(0);
        w->findChild<QDialogButtonBox *>("buttons")->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(d.ShowSetDlg(), 0);
    EXPECT_EQ(d.ZeroMode(), 1);
    EXPECT_EQ(d.Shift(), 1);
    EXPECT_EQ(d.FillZero(), 3);
}

} // namespace
