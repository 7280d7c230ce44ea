// SPDX-License-Identifier: MIT
// Sections 1 to 6 of the settings record between the options dialog's controls and the record:
// frmOption::GetOptionInfo and frmOption::SetOptionInfo, kept with the settings file. Both are
// driven by the field table: each field's control is the one its entry names, read or set by the
// field's kind; SetOptionInfo follows kSetOptionOrder.
#include "settings/frmOption.h"

#include "core/Windows.h"
#include "core/frmCtl.h"
#include "settings/mdlIniIoEx.h"
#include "settings/mdlIniIoExControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <vector>

using namespace mdlIniIoEx::Controls;

namespace {

const FieldDesc &fieldNamed(const char *name)
{
    const FieldDesc *f = findField(QLatin1StringView(name));
    Q_ASSERT_X(f && isOptionField(*f), "kSetOptionOrder", name);
    return *f;
}

// The text of a text box, or the caption of the date label.
QString textOf(const QWidget *control)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    return qobject_cast<const QLabel *>(control)->text();
}

void setTextOf(QWidget *control, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(text);
    else
        qobject_cast<QLabel *>(control)->setText(text);
}

} // namespace

QWidget *frmOption::control(const FieldDesc &field) const
{
    // Looked up once: the dialog's controls live as long as the dialog.
    QWidget *&w = m_fieldControls[field.control];
    if (!w)
        w = findChild<QWidget *>(QLatin1StringView(field.control));
    Q_ASSERT_X(w, "frmOption::control", field.control);
    return w;
}

void frmOption::GetOptionInfo()
{
    SettingsRecord &r = mdlIniIoEx::Record();
    for (const FieldDesc &f : kFields) {
        if (!isOptionField(f))
            continue;
        const QWidget *w = control(f);
        switch (f.kind) {
        case FieldKind::String:
            *f.string(r) = textOf(w);
            break;
        case FieldKind::CheckState:
            f.setNumber(r, checkState(qobject_cast<const QAbstractButton *>(w)));
            break;
        case FieldKind::OptionFlag:
            f.setNumber(r, optionFlag(qobject_cast<const QAbstractButton *>(w)));
            break;
        case FieldKind::ListIndex:
            f.setNumber(r, listIndex(qobject_cast<const QComboBox *>(w)));
            break;
        case FieldKind::Colour:
            f.setNumber(r, backColor(qobject_cast<const QPushButton *>(w)));
            break;
        case FieldKind::Int16:
        case FieldKind::Int32:
        case FieldKind::Position:
            Q_ASSERT_X(false, "GetOptionInfo", f.name); // none in sections 1 to 6
            break;
        }
    }
}

bool frmOption::setOptionField(const FieldDesc &f, const SettingsRecord &record)
{
    auto &r = const_cast<SettingsRecord &>(record); // the field table hands out mutable refs; nothing is changed
    QWidget *w = control(f);
    switch (f.kind) {
    case FieldKind::String:
        setTextOf(w, *f.string(r));
        return true;
    case FieldKind::CheckState:
        return setCheck(qobject_cast<QAbstractButton *>(w), f.number(r));
    case FieldKind::ListIndex:
        return setList(qobject_cast<QComboBox *>(w), f.number(r));
    case FieldKind::Colour:
        setBackColor(qobject_cast<QPushButton *>(w), f.number(r));
        return true;
    case FieldKind::OptionFlag: // only in groups
    case FieldKind::Int16:
    case FieldKind::Int32:
    case FieldKind::Position:
        break;
    }
    Q_ASSERT_X(false, "SetOptionInfo", f.name);
    return true;
}

void frmOption::setOptionGroup(const OptionStep &step, const SettingsRecord &record)
{
    std::vector<std::pair<QAbstractButton *, qint32>> group;
    for (const char *name : step.fields) {
        if (!name)
            break;
        const FieldDesc &f = fieldNamed(name);
        group.emplace_back(qobject_cast<QAbstractButton *>(control(f)), f.number(record));
    }
    setExclusive(group, step.groupDefault);
}

bool frmOption::refreshAfterOptions(OptionStep::Kind kind)
{
    switch (kind) {
    case OptionStep::Kind::BacklightRefresh: {
        // The picture of the backlight state selected on the control panel follows.
        frmCtl *ctl = Windows::ctl();
        const qint16 k = ctl->Option4(0)->isChecked() ? 0 : ctl->Option4(1)->isChecked() ? 1 : 2;
        ctl->Option4_Click(k);
        return !mdlIniIoEx::HasError();
    }
    case OptionStep::Kind::DigitPreview:
        updatePreview();
        return true;
    case OptionStep::Kind::PluginListing:
        SetPlgin(txtSeiriPlgDir->text());
        return true;
    case OptionStep::Kind::Field:
    case OptionStep::Kind::Group:
        break;
    }
    return true;
}

void frmOption::SetOptionInfo()
{
    const SettingsRecord &r = mdlIniIoEx::Record();
    for (const OptionStep &step : kSetOptionOrder) {
        switch (step.kind) {
        case OptionStep::Kind::Field:
            mdlIniIoEx::NoteApplying(step.fields[0]);
            if (!setOptionField(fieldNamed(step.fields[0]), r))
                return;
            break;
        case OptionStep::Kind::Group:
            for (const char *name : step.fields) {
                if (name)
                    mdlIniIoEx::NoteApplying(name);
            }
            setOptionGroup(step, r);
            break;
        default:
            if (!refreshAfterOptions(step.kind))
                return;
            break;
        }
    }
}
