// SPDX-License-Identifier: MIT
// The ticket-number labels of the main window.
#include "mdlModel.h"

#include <QLabel>

#include "base/BgrColor.h"
#include "supportlib/MsgBox.h"

namespace mdlModel {

namespace {

QString objectNotSetText()
{
    return QStringLiteral("オブジェクト変数または With ブロック変数が設定されていません。");
}

QString noSuchElementText(int index)
{
    return QStringLiteral("コントロール配列の要素 '%1' は存在しません。").arg(index);
}

void showSeirikenError(int number, const QString &description)
{
    MsgBox::show(host().form(), seirikenErrorText(number, description), QStringLiteral("エラー！"),
                 QMessageBox::Critical, QMessageBox::Ok);
}

} // namespace

// Checks run in order: mode, window, label 1. A mode outside the range returns silently even when
// no main window exists. Label 1 is tested before the loop because its face is set ahead of any
// text.
void SeirikenNumSet(std::int16_t mode, std::int16_t zeroPad)
{
    if (!isSeiriMode(mode))
        return;
    PanelHost &windows = host();
    if (!windows.form()) {
        showSeirikenError(ErrorNumber::ObjectNotSet, objectNotSetText());
        return;
    }
    QLabel *first = windows.lblSeiriNum(1);
    if (!first) {
        showSeirikenError(ErrorNumber::ControlArrayElementMissing, noSuchElementText(1));
        return;
    }
    // Only the face changes: size and weight stay as designed.
    QFont font = first->font();
    // Set on every call, in both directions, so label 1 gets the number face back when a worded
    // mode gives way to a numbered one.
    font.setFamilies({seiriFirstLabelIsNumber(mode) ? seiriNumFace() : seiriWordFace()});
    first->setFont(font);
    for (int n = 1; n <= kCellCount; ++n) {
        QLabel *label = windows.lblSeiriNum(n);
        if (!label) {
            showSeirikenError(ErrorNumber::ControlArrayElementMissing, noSuchElementText(n));
            return;
        }
        label->setText(seiriLabelText(mode, zeroPad, n));
    }
}

// Unlike SeirikenNumSet, a missing window or label is passed over without a box, and the remaining
// labels still get the colour.
void setSeiriNumColor(int color)
{
    PanelHost &windows = host();
    if (!windows.form())
        return;
    const QColor c = bgrColor(color);
    for (int n = 1; n <= kCellCount; ++n) {
        if (QLabel *label = windows.lblSeiriNum(n)) {
            // Works on a copy of the label's own palette, so roles other than WindowText keep
            // their colours.
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, c);
            label->setPalette(pal);
        }
    }
}

} // namespace mdlModel
