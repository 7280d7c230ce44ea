// SPDX-License-Identifier: MIT
// Handlers whose modules have not landed yet; each moves to its own file when they do.
#include "frmCtl.h"

void frmCtl::Form_Load() {}
bool frmCtl::queryUnload() { return false; }
void frmCtl::endSystem() {}
void frmCtl::HScroll1_Change(int index) { m_Label1[index]->setText(QString::number(m_HScroll1[index]->value())); }
void frmCtl::Command4_Click() {}
void frmCtl::Command8_Click() {}
void frmCtl::Option4_Click(qint16) {}
void frmCtl::DispData(qint16) {}
void frmCtl::showCurrentStopName() {}
void frmCtl::showChimeiForRow(qint16) {}
void frmCtl::Command1_Click(int) {}
void frmCtl::CommandButton1_Click(int) {}
void frmCtl::List2_Click(int) {}
void frmCtl::List3_Click(int) {}
void frmCtl::Frame1_DblClick(int) {}
void frmCtl::Command2_Click(int) {}
void frmCtl::Check1_Click() {}
