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

#include "supportlib/MsgBox.h"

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
    PanelHost &windows = host();
    if (!windows.hasOption()) {
        // The first touch of the options dialog brings it into being, hidden.
        windows.createOption();
    }
    if (!windows.hasOption())
        return; // nothing wired: no dialog to take the defaults
    windows.Check1()->setChecked(true);
    for (int k = 0; k < 3; ++k)
        windows.setBackColor(windows.Command5(k), kDefaultSeiriColor[static_cast<std::size_t>(k)]);

    if (!windows.form())
        return;
    if (windows.imgRes(0)->pixmap().isNull())
        windows.imgRes(0)->setPixmap(QPixmap::fromImage(builtInPanelPicture()));
    const QPixmap panel = windows.imgRes(0)->pixmap();
    windows.setPanelPicture(panel.toImage());
    windows.imgRes(1)->setPixmap(panel);
    windows.imgRes(2)->setPixmap(panel);
}

void applyBacklight(int k)
{
    if (k < 0 || k > 2)
        return;
    PanelHost &windows = host();
    if (!windows.form() || !windows.hasOption())
        return;
    const std::size_t state = static_cast<std::size_t>(k);
    const int color = windows.backColor(windows.Command5(k));

    int error = ErrorNumber::NoError;
    QString path;
    if (windows.Option3(1)->isChecked() && windows.Option3(kUserPanelOption[state])->isChecked()) {
        path = windows.txtSelectPanel(k)->text();
        // A file that is gone leaves the background as it is, without a word.
        if (FileExists(path)) {
            PictureLoad loaded = loadPanelPicture(path);
            error = loaded.error;
            if (error == ErrorNumber::NoError)
                windows.setPanelPicture(loaded.image);
        }
    } else {
        windows.setPanelPicture(windows.imgRes(k)->pixmap().toImage());
    }
    if (error == ErrorNumber::NoError) {
        g_told.reset();
    } else {
        const Failure failure{k, path, error};
        if (g_told != failure) {
            MsgBox::show(windows.ctl(), backlightErrorText(error), QStringLiteral("エラー"), QMessageBox::Critical,
                         QMessageBox::Ok);
            g_told = failure;
            QTimer::singleShot(0, QCoreApplication::instance(), [] { g_told.reset(); });
        }
    }
    setSeiriNumColor(color);
}

} // namespace mdlModel
