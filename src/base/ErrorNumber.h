// SPDX-License-Identifier: MIT
#pragma once

// The error numbers the program's messages show ("エラー Code:53", "エラーコード：481"): the numbers
// its users know from the run-time errors of the original unit's software, in one list.
namespace ErrorNumber {

enum Value : int {
    NoError = 0,
    Overflow = 6,
    OutOfMemory = 7,
    OutOfStackSpace = 28,
    InternalError = 51,
    BadFileName = 52,
    FileNotFound = 53,
    DeviceIoError = 57,
    DiskFull = 61,
    InputPastEnd = 62,
    DeviceUnavailable = 68,
    PermissionDenied = 70,
    PathFileAccessError = 75,
    PathNotFound = 76,
    ObjectNotSet = 91,
    ControlArrayElementMissing = 340,
    InvalidPropertyValue = 380,
    InvalidPicture = 481,
    UnrepresentableText = 1001, // ours: a text the code page cannot hold was written empty
};

} // namespace ErrorNumber
