#pragma once

#include "ConsoleStack.h"

#include <gtest/gtest.h>

// A GoogleTest fixture around a console stack, its parts under the names the
// tests use: the derived fixture's SetUp opens what it needs, TearDown frees
// everything it opened in reverse.
class StackFixture : public ::testing::Test
{
protected:
    void TearDown() override { m_stack.close(); }

    ConsoleStack m_stack;
    ScriptedPrompter &m_prompter = m_stack.prompter;
    TempSettings &m_settings = m_stack.settings;
    NetworkSettings &m_network = m_stack.network;
    TempDatabase &m_db = m_stack.db;
    FakeMainWindow &m_window = m_stack.window;
    BackgroundErrors &m_errors = m_stack.errors;
    FleetSimulator *m_fleet = nullptr;
    TDMod *m_dmod = nullptr;
};
