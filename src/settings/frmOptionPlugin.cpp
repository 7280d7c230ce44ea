// SPDX-License-Identifier: MIT
// Ticket plug-in selection on the ticket-preview page: the listing and the clear (the chooser
// Command1 is with the other choosers).
#include "settings/frmOption.h"

#include "base/Sjis.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "supportlib/QVP4Res.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace {
QString can(qint32 field)
{
    return field == 1 ? QStringLiteral("---> 可能") : QStringLiteral("---> 不可");
}
} // namespace

int frmOption::SetPlgin(const QString &path)
{
    if (path.isEmpty())
        return 0;
    // A path the code page cannot hold cannot reach the support library: not a plug-in.
    const Sjis::Encoded file = Sjis::encode(path);
    if (!file.ok())
        return 0;

    PlgInfo info{};
    if (QV4_GetPlgInfo(file.bytes, &info) == 0)
        return 0;

    QV4_SetPlgComment(file.bytes, txtPlginComment);

    List1->clear();
    List1->addItem(QStringLiteral("日付の印字 ") + can(info.CanDate));
    List1->addItem(QStringLiteral("時刻の印字 ") + can(info.CanTime));
    List1->addItem(QStringLiteral("系統番号の印字 ") + can(info.CanRouteNo));
    List1->addItem(QStringLiteral("停名の印字 ") + can(info.CanChimei));
    List1->addItem(QStringLiteral("バーコード印字 ") + can(info.CanBarcode));
    if (info.CanBarcode == 1) {
        List1->addItem(QStringLiteral("バーコード本数 ---> ") + QString::number(info.BarcodeNum));
        List1->addItem(QStringLiteral("バーコード系統方式 ") + (info.BarcodeRouteMode == 1
                                                                    ? QStringLiteral("---> 連番式")
                                                                    : QStringLiteral("---> 系統番号＋往復フラグ")));
        List1->addItem(QStringLiteral("設定可能な系統範囲 ---> 1 ～ ") + QString::number(info.RouteMax));
        List1->addItem(QStringLiteral("停留所認識範囲 ---> ") + QString::number(info.StopFrom) +
                       QStringLiteral(" ～ ") + QString::number(info.StopTo));
    }
    List1->addItem(QStringLiteral("社名切り替え:") +
                   (info.CorpSwitch > 0 ? QStringLiteral("---> 可能") : QStringLiteral("---> 不可")));

    frmCtl *ctl = Windows::ctl();
    ctl->picSeirikenPrev->setImageSize(QSize(qMax(0, info.PrevWidth), qMax(0, info.PrevHeight)));
    if (info.CorpSwitch > 0) {
        QV4_SetCorpAddList(file.bytes, ctl->Combo1);
        // No company chosen yet: the preview gets company index -1 until the operator picks one.
        ctl->Combo1->setCurrentIndex(-1);
    }
    return 2;
}

void frmOption::Command11_Click()
{
    // The company list and the preview size stay as they are.
    txtSeiriPlgDir->clear();
    txtPlginComment->clear();
    List1->clear();
}
