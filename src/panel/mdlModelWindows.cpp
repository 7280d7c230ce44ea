// SPDX-License-Identifier: MIT
// Panel defaults and the backlight on the windows.
#include "mdlModel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <optional>

#include "core/Form1.h"
#include "core/MsgBox.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "settings/frmOption.h"

namespace mdlModel {

namespace {

// The "ユーザーパネル" option of each backlight state in the options dialog.
constexpr std::array<int, 3> kUserPanelOption = {6, 2, 5};

// Start-up colours of the ticket numbers per state (ON2's replaces the design's pale green).
constexpr std::array<int, 3> kDefaultSeiriColor = {0x008000, 0x00C000, 0x00C000};

// Reading the settings file re-applies the backlight twice (SetOptionInfo, then SetProp), so one
// bad picture would be reported twice for one start. A failure once told is not told again until
// control is back in the event loop: the operator's next click reports it anew.
struct Failure
{
    int state;
    QString path;
    int error;
    bool operator==(const Failure &) const = default;
};
std::optional<Failure> g_told;

} // namespace

void InitPanel()
{
    frmOption *option = Windows::option();
    if (!option) {
        // The first touch of the options dialog brings it into being, hidden.
        option = new frmOption;
        Windows::setOption(option);
    }
    option->Check1->setChecked(true);
    for (int k = 0; k < 3; ++k)
        frmOption::setBackColor(option->Command5(k), kDefaultSeiriColor[static_cast<std::size_t>(k)]);

    Form1 *form = Windows::form1();
    if (!form)
        return;
    if (form->imgRes(0)->pixmap().isNull())
        form->imgRes(0)->setPixmap(QPixmap::fromImage(builtInPanelPicture()));
    const QPixmap panel = form->imgRes(0)->pixmap();
    form->setPanelPicture(panel.toImage());
    form->imgRes(1)->setPixmap(panel);
    form->imgRes(2)->setPixmap(panel);
}

void applyBacklight(int k)
{
    if (k < 0 || k > 2)
        return;
    Form1 *form = Windows::form1();
    frmOption *option = Windows::option();
    if (!form || !option)
        return;
    const std::size_t state = static_cast<std::size_t>(k);
    const int color = frmOption::backColor(option->Command5(k));

    int error = PictureOk;
    QString path;
    if (option->Option3(1)->isChecked() && option->Option3(kUserPanelOption[state])->isChecked()) {
        path = option->txtSelectPanel(k)->text();
        // A file that is gone leaves the background as it is, without a word.
        if (FileExists(path)) {
            PictureLoad loaded = loadPanelPicture(path);
            error = loaded.error;
            if (error == PictureOk)
                form->setPanelPicture(loaded.image);
        }
    } else {
        form->setPanelPicture(form->imgRes(k)->pixmap().toImage());
    }
    if (error == PictureOk) {
        g_told.reset();
    } else {
        const Failure failure{k, path, error};
        if (g_told != failure) {
            MsgBox::show(Windows::ctl(), backlightErrorText(error), QStringLiteral("エラー"), QMessageBox::Critical,
                         QMessageBox::Ok);
            g_told = failure;
            QTimer::singleShot(0, QCoreApplication::instance(), [] { g_told.reset(); });
        }
    }
    setSeiriNumColor(color);
}

} // namespace mdlModel
