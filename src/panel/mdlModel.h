// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>

#include "base/ErrorNumber.h"
#include "base/MainGrid.h"
#include "panel/PanelHost.h"

// mdlModel: panel defaults, backlight pictures and the ticket-number (Seiriken) labels of the main
// window. It reaches the windows through its host (panel/PanelHost.h).
//
// Its callers: start-up calls InitPanel() right after the fare cells are blanked (as the first
// touch of the options dialog, InitPanel has the host create it hidden when none exists yet);
// frmCtl::Option4_Click(k) calls applyBacklight(k) and nothing more; frmOption's SetProp calls
// SeirikenNumSet(Combo2 index, Check2 state) and then frmCtl::Option4_Click with the current state.
namespace mdlModel {

// Faces of the ticket-number labels: the number face, and the face of a worded first label.
QString seiriNumFace();  // "ケイラン数字平体"
QString seiriWordFace(); // "ＭＳ Ｐゴシック"

// ---- Ticket-number labels (Seiriken: numbered boarding ticket) ----

// Number text of v: at least two digits when zeroPad is nonzero, then every digit full-width.
QString seiriNumText(int value, int zeroPad);

// Numbering modes 0..11 (the entries of frmOption's Combo2).
inline constexpr int kSeiriModeCount = 12;
bool isSeiriMode(int mode);

// Text that lblSeiriNum(index) (1..40) shows in the given mode; an empty string for the blank first
// label of modes 10 and 11. Only for modes 0..11.
QString seiriLabelText(int mode, int zeroPad, int index);

// True when label 1 carries a number in the given mode (number face), false for a worded or
// blank first label (word face).
bool seiriFirstLabelIsNumber(int mode);

// Writes the forty labels of Form1 for the mode. Any failure (no main window, a missing label)
// stops it and shows the error box "エラー！"; labels written before keep their texts. A mode
// outside 0..11 (no list entry selected) changes nothing.
void SeirikenNumSet(std::int16_t mode, std::int16_t zeroPad);

// Text of SeirikenNumSet's error box for a failure number and its description.
QString seirikenErrorText(int number, const QString &description);

// Text colour (0x00BBGGRR) of lblSeiriNum(1..40).
void setSeiriNumColor(int color);

// ---- Panel defaults and backlight ----

// Panel defaults at start-up: Check1 checked, the colours of Command5(0..2), the built-in picture
// shown and copied into imgRes(1) and imgRes(2).
void InitPanel();

// True when the path names an existing file (not a folder).
bool FileExists(const QString &path);

// The built-in panel picture, the main window's size (MainGrid), drawn by code: white face in a light grey rounded
// border, "次は", the dark window under the stop-name display, "です", "運　賃", the fare note, and four rows of ten
// grey cells with unlit seven-segment digits at the fare cells' places. The same picture serves
// all three backlight states. At a density above 1 the same face is drawn at that many device
// pixels per pixel (the image's pixel ratio is the density).
QImage builtInPanelPicture(qreal density = 1.0);

struct PictureLoad
{
    QImage image; // null unless error == ErrorNumber::NoError
    int error = ErrorNumber::NoError;
};

// A panel is 671 × 335 pixels; a photo of many times that size still fits.
inline constexpr qint64 kMaxPictureBytes = 64 << 20;

// Loads a .bmp, .gif or .jpg (any format Qt reads) and says why it failed by number: OutOfMemory
// (also a file larger than kMaxPictureBytes), FileNotFound, PathFileAccessError (a folder, a pipe,
// a device, no permission), DeviceIoError, PathNotFound or InvalidPicture.
PictureLoad loadPanelPicture(const QString &path);

// Text of the backlight's error box for an error number ("エラーです。" …).
QString backlightErrorText(int number);

// The backlight switch behind frmCtl::Option4_Click(k), k = 0 OFF, 1 ON1, 2 ON2: shows the state's
// picture (built-in or the user's file, by frmOption's panel options), reports a loading failure in
// the box "エラー", and in every case colours the labels with Command5(k)'s colour.
void applyBacklight(int k);

} // namespace mdlModel
