#include "SpinEdit.h"

#include "ConversionError.h"

#include <gtest/gtest.h>

TEST(SpinEdit, TakesWholeNumbersThatFitAndRefusesTheRest)
{
    SpinEdit edit;
    EXPECT_EQ(edit.valueText(), QStringLiteral("0"));
    const struct { const char *text; bool taken; int value; } cases[] = {
        {"12", true, 12}, {"-3", true, -3}, {"+40", true, 40}, {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1}, {"2147483648", false, 0}, {"1e3", false, 0}, {"", false, 0},
        {" 7", false, 0}, {"abc", false, 0}};
    for (const auto &c : cases) {
        edit.setValue(5);
        EXPECT_EQ(edit.setValueText(QLatin1String(c.text)), c.taken) << c.text;
        EXPECT_EQ(edit.value(), c.taken ? c.value : 5) << c.text;
        if (!c.taken) {
            EXPECT_THROW(SpinEdit::valueOf(QLatin1String(c.text)), ConversionError) << c.text;
        }
    }
}

TEST(SpinEdit, BoundsApplyOnlyWhenEnforced)
{
    SpinEdit edit;
    edit.setValue(500);
    edit.enforceBounds(); // no bounds yet: anything goes
    EXPECT_EQ(edit.value(), 500);
    edit.setBounds(0, 128);
    EXPECT_EQ(edit.value(), 500) << "held until the operator leaves";
    edit.enforceBounds();
    EXPECT_EQ(edit.value(), 128);
    edit.setMaxValue(-10); // a maximum below the minimum leaves the minimum
    edit.enforceBounds();
    EXPECT_EQ(edit.value(), 0);
}
