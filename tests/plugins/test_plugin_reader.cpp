// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "supportlib/Plugin.h"
#include "supportlib/QVP4Res.h"

namespace {

QByteArray samplePath(const char *name)
{
    return QByteArray(VED4_SOURCE_ROOT "/data/plugins/") + name;
}

TEST(PluginInfo, PlainSampleFillsTheRecord)
{
    PlgInfo info;
    ASSERT_EQ(QV4_GetPlgInfo(samplePath("plain-number.4SP"), &info), 1);
    EXPECT_EQ(info.PrevWidth, 220);
    EXPECT_EQ(info.PrevHeight, 93);
    EXPECT_EQ(info.CanDate, 0);
    EXPECT_EQ(info.CanBarcode, 0);
    EXPECT_EQ(info.CorpSwitch, 0);
}

} // namespace
