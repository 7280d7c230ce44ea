// SPDX-License-Identifier: MIT
#include "QVP4Res.h"
#include "base/Sjis.h"

#include <QSysInfo>

QByteArray GetOsInfo()
{
    // The system's own name, e.g. "Debian GNU/Linux 12 (bookworm)"; the program only compares it
    // with the one name that turns speech off.
    const Sjis::Encoded pretty = Sjis::encode(QSysInfo::prettyProductName());
    if (pretty.ok() && !pretty.bytes.isEmpty())
        return pretty.bytes;
    return (QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()).toLatin1();
}
