// SPDX-License-Identifier: MIT
#pragma once

// Small construction helpers shared by the page builders of frmOption (private to the dialog).

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QString>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QWidget>

#include <array>
#include <cstddef>
#include <type_traits>

namespace frmOptionBuild {

// objectName of element index of a control array: "Text2(0)".
inline QString arrayName(const char *name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

template <typename W> W *make(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *w = new W(parent);
    w->setObjectName(name);
    w->setGeometry(geometry);
    return w;
}

template <typename T, std::size_t N> T *element(const std::array<T *, N> &items, int index)
{
    Q_ASSERT(index >= 0 && static_cast<std::size_t>(index) < N);
    if (index < 0 || static_cast<std::size_t>(index) >= N)
        return nullptr;
    return items[static_cast<std::size_t>(index)];
}

// A check box or option button whose caption wraps onto several lines within its width (the long
// captions of the sound page). The indicator sits beside the first line.
template <typename Base> class Wrapping : public Base
{
public:
    using Base::Base;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return this->rect().contains(pos); }
};

template <typename Base> void Wrapping<Base>::paintEvent(QPaintEvent *)
{
    constexpr bool radio = std::is_base_of_v<QRadioButton, Base>;
    QStylePainter p(this);
    QStyleOptionButton opt;
    this->initStyleOption(&opt);
    const QString text = opt.text;
    opt.text.clear();
    QRect indicator = this->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &opt, this);
    const int lineHeight = this->fontMetrics().height();
    indicator.moveTop(qMax(0, (lineHeight - indicator.height()) / 2));
    QStyleOptionButton ind = opt;
    ind.rect = indicator;
    p.drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, ind);
    const QRect textRect = this->rect().adjusted(indicator.right() + 5, 0, 0, 0);
    this->style()->drawItemText(&p, textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, this->palette(),
                                this->isEnabled(), text, QPalette::WindowText);
    if (this->hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = textRect.adjusted(-2, 0, 0, 0);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

using WrappingRadioButton = Wrapping<QRadioButton>;

// A push button whose caption wraps onto two lines, centred (the page buttons).
class WrappingPushButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        const QString text = opt.text;
        opt.text.clear();
        p.drawControl(QStyle::CE_PushButton, opt);
        const QRect textRect = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this).adjusted(1, 0, -1, 0);
        if (isChecked()) {
            // The page in front is also told by its button's bold caption.
            QFont bold = font();
            bold.setBold(true);
            p.setFont(bold);
        }
        style()->drawItemText(&p, textRect, Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(), text,
                              QPalette::ButtonText);
    }
};
using WrappingCheckBox = Wrapping<QCheckBox>;

} // namespace frmOptionBuild
