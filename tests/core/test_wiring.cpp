// SPDX-License-Identifier: MIT
// The window registry: the three windows wired together, and an accessor called before the wiring
// (or after it was taken back) refused with a message instead of answering null.
#include <gtest/gtest.h>

#include "FakeOptions.h"
#include "core/Form1.h"
#include "core/Windows.h"
#include "core/frmCtl.h"

namespace {

TEST(WindowRegistry, WiredAccessorsAnswerTheWindowsHandedOver)
{
    Form1 form;
    FakeOptions options;
    frmCtl ctl;
    ASSERT_FALSE(Windows::wired());
    Windows::wire(form, ctl, options);
    EXPECT_TRUE(Windows::wired());
    EXPECT_EQ(Windows::form1(), &form);
    EXPECT_EQ(Windows::ctl(), &ctl);
    EXPECT_EQ(Windows::options(), &options);
    Windows::unwire();
    EXPECT_FALSE(Windows::wired());
}

TEST(WindowRegistryDeathTest, AnAccessorBeforeTheWiringEndsWithAMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Windows::form1(), "Windows::form1\\(\\) before the windows were wired");
    EXPECT_DEATH(Windows::ctl(), "Windows::ctl\\(\\) before the windows were wired");
    EXPECT_DEATH(Windows::options(), "Windows::options\\(\\) before the windows were wired");
}

TEST(WindowRegistryDeathTest, AnAccessorAfterUnwireEndsWithAMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Form1 form;
    FakeOptions options;
    frmCtl ctl;
    Windows::wire(form, ctl, options);
    Windows::unwire();
    EXPECT_DEATH(Windows::ctl(), "before the windows were wired");
}

} // namespace
