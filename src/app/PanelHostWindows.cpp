// SPDX-License-Identifier: MIT
// The panel module's view of the real windows, reached through the window registry, which the
// start-up has wired before the panel's first call.
#include "app/Windows.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "panel/PanelHost.h"
#include "settings/frmOption.h"

namespace mdlModel {
namespace {

class WindowsPanelHost final : public PanelHost
{
public:
    QWidget *form() override { return Windows::form1(); }
    QLabel *lblSeiriNum(int index) override { return Windows::form1()->lblSeiriNum(index); }
    QLabel *imgRes(int index) override { return Windows::form1()->imgRes(index); }
    void setPanelPicture(const QImage &picture) override { Windows::form1()->setPanelPicture(picture); }

    QWidget *ctl() override { return Windows::ctl(); }

    // The start-up makes the dialog with the other two windows, before the panel's defaults.
    bool hasOption() override { return true; }
    void createOption() override {}
    QCheckBox *Check1() override { return Windows::option()->Check1; }
    QPushButton *Command5(int index) override { return Windows::option()->Command5(index); }
    QRadioButton *Option3(int index) override { return Windows::option()->Option3(index); }
    QLineEdit *txtSelectPanel(int index) override { return Windows::option()->txtSelectPanel(index); }
    int backColor(const QPushButton *button) override { return frmOption::backColor(button); }
    void setBackColor(QPushButton *button, int color) override { frmOption::setBackColor(button, color); }
};

} // namespace
} // namespace mdlModel

mdlModel::PanelHost &Windows::panelHost()
{
    static mdlModel::WindowsPanelHost host;
    return host;
}
