/*
 * Checks how errors reach the user. The scripted prompter records each message box instead of
 * showing it, so the tests can read back its kind, text and buttons. showException shows a
 * standard exception's own text in an error box with an Ok button; Application::guarded runs work,
 * shows whatever it throws, and returns false after a throw and true otherwise.
 */
#include "Application.h"
#include "ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(Application, StandardErrorBoxShowsTheExceptionsOwnText)
{
    ScriptedPrompter prompter;
    showException(std::runtime_error("Cannot perform this operation on a closed database"));
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].kind, Prompter::Kind::Error);
    EXPECT_EQ(prompter.shown()[0].text, QStringLiteral("Cannot perform this operation on a closed database"));
    EXPECT_EQ(prompter.shown()[0].buttons, int(Prompter::Ok));
}

TEST(Application, GuardedWorkShowsWhatItThrowsAndReportsIt)
{
    ScriptedPrompter prompter;
    int steps = 0;
    const bool done = Application::guarded([&]() {
        ++steps;
        throw std::runtime_error("Invalid data type for 'Date'");
    });
    EXPECT_FALSE(done);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Invalid data type for 'Date'")});

    // Cleared so that only what the successful run shows is checked next.
    prompter.clear();
    EXPECT_TRUE(Application::guarded([&]() { ++steps; }));
    EXPECT_TRUE(prompter.shown().isEmpty());

    // A thrown value that is no standard exception still gets a box, with the text "Unknown
    // error".
    EXPECT_FALSE(Application::guarded([]() { throw 42; }));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Unknown error")});
}
