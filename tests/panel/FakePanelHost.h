// SPDX-License-Identifier: MIT
#pragma once

// A panel host without the program's windows: the labels, picture holders and option controls of
// its own, recording the pictures the module draws. A test may take the window or a label away.

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <array>
#include <memory>

#include "base/BgrColor.h"
#include "base/MainGrid.h"
#include "panel/PanelHost.h"

namespace mdlModel {

// Answers the panel module's requests with widgets that the test owns. A test sets the public
// fields, hands the object to setHost(), calls the module and then reads labels, pictures and
// flags back. Clearing hasForm or setting missingLabel makes the matching getter return null,
// which exercises the module's failure paths.
class FakePanelHost : public PanelHost
{
public:
    FakePanelHost()
    {
        for (auto &l : labels)
            l = std::make_unique<QLabel>(&window);
        for (auto &h : holders)
            h = std::make_unique<QLabel>(&window);
        for (auto &b : colours)
            b = std::make_unique<QPushButton>();
        // Without a common parent these buttons do not exclude one another, so a test can check
        // Option3(1) and Option3(2) together.
        for (auto &o : panelOptions)
            o = std::make_unique<QRadioButton>();
        for (auto &f : files)
            f = std::make_unique<QLineEdit>();
    }

    QWidget *form() override { return hasForm ? &window : nullptr; }
    QLabel *lblSeiriNum(int index) override { return index == missingLabel ? nullptr : labels.at(index).get(); }
    QLabel *imgRes(int index) override { return holders.at(index).get(); }
    void setPanelPicture(const QImage &picture) override { pictures.append(picture); }
    QWidget *ctl() override { return nullptr; }
    bool hasOption() override { return optionMade; }
    void createOption() override { optionMade = true; }
    QCheckBox *Check1() override { return &check1; }
    QPushButton *Command5(int index) override { return colours.at(index).get(); }
    QRadioButton *Option3(int index) override { return panelOptions.at(index).get(); }
    QLineEdit *txtSelectPanel(int index) override { return files.at(index).get(); }
    // The colour lives in a dynamic property, and a button that was never coloured reads as 0.
    int backColor(const QPushButton *button) override { return button->property("bgr").toInt(); }
    void setBackColor(QPushButton *button, int color) override { button->setProperty("bgr", color); }

    int labelColour(int n) const { return toBgr(labels.at(n)->palette().color(QPalette::WindowText)); }

    // Declared before the labels and holders, so it is destroyed after them. They are its children
    // as well as owned by unique_ptr, and the reverse order would delete them twice.
    QWidget window;
    // One extra element, because the cells count from 1 and index 0 is the hidden label.
    std::array<std::unique_ptr<QLabel>, kCellCount + 1> labels;
    std::array<std::unique_ptr<QLabel>, 3> holders;
    std::array<std::unique_ptr<QPushButton>, 3> colours;
    std::array<std::unique_ptr<QRadioButton>, 8> panelOptions;
    std::array<std::unique_ptr<QLineEdit>, 3> files;
    QCheckBox check1;
    bool hasForm = true, optionMade = false;
    int missingLabel = -1;
    QList<QImage> pictures;
};

} // namespace mdlModel
