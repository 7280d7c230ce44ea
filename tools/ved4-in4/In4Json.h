// SPDX-License-Identifier: MIT
#pragma once

// The settings record as JSON: the field names of the record as keys, in file order; sections 1
// to 8 flat, then CustColors (17 numbers), CellCount and CellSetting (40 objects).

#include <QByteArray>
#include <QString>

#include "settings/SettingsRecord.h"

namespace In4Json {

QByteArray toJson(const SettingsRecord &record);

// Fills `record` (which holds the defaults) from the JSON text; keys left out keep their
// default. Returns an empty string on success, else what is wrong. A CellCount given in the
// JSON lands in record.CellCount (the codec itself always writes 40).
QString fromJson(const QByteArray &json, SettingsRecord &record);

} // namespace In4Json
