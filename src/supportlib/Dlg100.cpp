// SPDX-License-Identifier: MIT
// Digit settings dialog of one seven-segment element: how zero is shown, the shift to the left
// and the zero-fill width.
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "QVP4Res.h"

namespace {

// Shows a modal dialog for one element's digit options and hands the choice back through
// references. Call_dlg100 passes the caller's values to the constructor, which fits them to what
// the controls can hold. After OK it reads them back through the three getters; closing the dialog
// in another way returns 0 and leaves the caller's values untouched.
class Dlg100 : public QDialog
{
public:
    Dlg100(QWidget *owner, int keta, int zeroMode, int shift, int fillZero) : QDialog(owner)
    {
        setObjectName(QStringLiteral("dlg100"));
        setWindowTitle(QStringLiteral("桁の表示設定"));
        auto *layout = new QVBoxLayout(this);

        auto *zeroBox = new QGroupBox(QStringLiteral("ゼロの表示"), this);
        zeroBox->setObjectName(QStringLiteral("ZeroModeGroup"));
        auto *zeroLayout = new QVBoxLayout(zeroBox);
        const QString texts[4] = {
            QStringLiteral("0 と空欄は何も表示しない"),
            QStringLiteral("0 と空欄は「0」と表示する"),
            QStringLiteral("-1 は「0」と表示し、0 は何も表示しない"),
            QStringLiteral("-1、0 と空欄はすべて「0」と表示する"),
        };
        m_zeroGroup = new QButtonGroup(this);
        for (int i = 0; i < 4; ++i) {
            auto *b = new QRadioButton(texts[i], zeroBox);
            b->setObjectName(QStringLiteral("ZeroMode(%1)").arg(i));
            // The button id is the mode number itself, so checkedId() needs no mapping back.
            m_zeroGroup->addButton(b, i);
            zeroLayout->addWidget(b);
        }
        // A mode outside 0…3 (only from a stored description) shows as the default.
        const int mode = (zeroMode >= 0 && zeroMode <= 3) ? zeroMode : 0;
        m_zeroGroup->button(mode)->setChecked(true);
        layout->addWidget(zeroBox);

        auto *form = new QFormLayout;
        m_shift = new QSpinBox(this);
        m_shift->setObjectName(QStringLiteral("Shift"));
        // The shift stays below the digit count: keta 4 gives 0…3, and a stored 6 is shown as 3.
        // The inner max keeps the upper limit from going negative when keta is 0.
        m_shift->setRange(0, std::max(keta - 1, 0));
        m_shift->setValue(std::clamp(shift, 0, std::max(keta - 1, 0)));
        m_shift->setSuffix(QStringLiteral(" 桁"));
        form->addRow(QStringLiteral("左へずらす桁数:"), m_shift);
        m_fillZero = new QSpinBox(this);
        m_fillZero->setObjectName(QStringLiteral("FillZero"));
        // Zero fill may cover the whole width, so keta 4 gives 0…4 here. The minimum, 0, appears
        // as the special text set below.
        m_fillZero->setRange(0, std::max(keta, 0));
        m_fillZero->setValue(std::clamp(fillZero, 0, std::max(keta, 0)));
        m_fillZero->setSpecialValueText(QStringLiteral("なし"));
        m_fillZero->setSuffix(QStringLiteral(" 桁"));
        form->addRow(QStringLiteral("ゼロで埋める桁数:"), m_fillZero);
        layout->addLayout(form);

        auto *hint = new QLabel(QStringLiteral("表示桁数: %1 桁").arg(keta), this);
        layout->addWidget(hint);

        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->setObjectName(QStringLiteral("buttons"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
    }

    // The group is exclusive and the constructor checks one button, so the result is 0…3 and not
    // -1.
    int zeroMode() const { return m_zeroGroup->checkedId(); }
    int shift() const { return m_shift->value(); }
    int fillZero() const { return m_fillZero->value(); }

private:
    QButtonGroup *m_zeroGroup = nullptr;
    QSpinBox *m_shift = nullptr;
    QSpinBox *m_fillZero = nullptr;
};

} // namespace

qint32 Call_dlg100(QWidget *owner, qint16 Keta, qint16 &ZeroMode, qint16 &Shift, qint16 &FillZero)
{
    Dlg100 dlg(owner ? owner->window() : nullptr, Keta, ZeroMode, Shift, FillZero);
    if (dlg.exec() != QDialog::Accepted)
        return 0;
    // The casts lose nothing, because both spin box limits derive from Keta, itself a qint16.
    ZeroMode = static_cast<qint16>(dlg.zeroMode());
    Shift = static_cast<qint16>(dlg.shift());
    FillZero = static_cast<qint16>(dlg.fillZero());
    return 1;
}
