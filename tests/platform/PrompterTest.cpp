#include "Prompter.h"

#include <gtest/gtest.h>

TEST(Prompter, FileFiltersShowEachPatternOnce)
{
    const struct {
        const char *given;
        const char *shown;
    } cases[] = {
        // The log's own filter names its pattern already.
        {"Text Files (*.txt)|*.txt", "Text Files (*.txt)"},
        {"Text Files|*.txt", "Text Files (*.txt)"},
        {"Firmware|*.bin;*.hex|All Files|*.*", "Firmware (*.bin *.hex);;All Files (*.*)"},
        {"Text Files (*.txt)|*.txt|All Files (*.*)|*.*", "Text Files (*.txt);;All Files (*.*)"},
        // A name that mentions another pattern keeps it and gets its own.
        {"Old Logs (*.log)|*.txt", "Old Logs (*.log) (*.txt)"},
        // Qt's own form passes unchanged.
        {"Text Files (*.txt)", "Text Files (*.txt)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Prompter::qtFileFilter(QString::fromLatin1(c.given)), QString::fromLatin1(c.shown)) << c.given;
}
