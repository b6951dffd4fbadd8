/*
 * Tests SpinEdit's conversion of text to a whole int, its bounds, which clamp the value only when
 * enforceBounds is called, and its shown text. The shown text can hold something that is not a
 * number until the operator steps the value; checkShown reports such text, or a number out of
 * range, with a message.
 */
#include "SpinEdit.h"

#include "ConversionError.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>

TEST(SpinEdit, TakesWholeNumbersThatFitAndRefusesTheRest)
{
    SpinEdit edit;
    EXPECT_EQ(edit.valueText(), QStringLiteral("0"));
    const struct {
        const char *text;
        bool taken;
        int value;
    } cases[] = {{"12", true, 12},
                 {"-3", true, -3},
                 {"+40", true, 40},
                 {"2147483647", true, 2147483647},
                 {"-2147483648", true, -2147483647 - 1},
                 {"2147483648", false, 0},
                 {"1e3", false, 0},
                 {"", false, 0},
                 {" 7", false, 0},
                 {"abc", false, 0}};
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
    // setBounds does not clamp: 500 stays until enforceBounds, which brings it down to 128.
    edit.setBounds(0, 128);
    EXPECT_EQ(edit.value(), 500) << "held until the operator leaves";
    edit.enforceBounds();
    EXPECT_EQ(edit.value(), 128);
    // With the maximum at -10, below the minimum of 0, enforcing gives 0: the minimum wins.
    edit.setMaxValue(-10); // a maximum below the minimum leaves the minimum
    edit.enforceBounds();
    EXPECT_EQ(edit.value(), 0);
}

TEST(SpinEdit, AShownTextThatIsNoNumberStaysUntilTheOperatorChangesIt)
{
    SpinEdit edit;
    edit.setBounds(4096, 65535);
    edit.setValue(8192);
    QString problem;
    const struct {
        const char *shown;
        bool inRange;
    } cases[] = {{"9000", true}, {"4096", true}, {"1", false}, {"70000", false}, {"lots", false}, {"", false}};
    for (const auto &c : cases) {
        edit.setShownText(QLatin1String(c.shown));
        EXPECT_EQ(edit.text(), QLatin1String(c.shown)) << c.shown;
        EXPECT_EQ(edit.checkShown(QStringLiteral("Text Buffer"), &problem), c.inRange) << c.shown;
    }
    // Holds the message of the last failed check, here the empty text.
    EXPECT_EQ(problem, QStringLiteral("Text Buffer: \"\" is not a number from 4096 to 65535."));

    // Shown, entered and left without typing: the text stays and is still refused.
    edit.setValue(5000);
    edit.setShownText(QStringLiteral("lots"));
    edit.show();
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // Focus in and out with no typing must not replace the shown text with the held value 5000.
    QApplication::sendEvent(&edit, &in);
    QApplication::sendEvent(&edit, &out);
    EXPECT_EQ(edit.text(), QStringLiteral("lots"));
    EXPECT_FALSE(edit.checkShown(QStringLiteral("Text Buffer"), &problem));
    EXPECT_EQ(problem, QStringLiteral("Text Buffer: \"lots\" is not a number from 4096 to 65535."));
    // A step of the operator's puts a number there.
    edit.stepBy(1);
    EXPECT_TRUE(edit.checkShown(QStringLiteral("Text Buffer"), &problem)) << edit.text().toStdString();
    EXPECT_NE(edit.text(), QStringLiteral("lots"));
}
