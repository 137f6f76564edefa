#pragma once
// A fixture with the start-up state set up in a temporary home (folders,
// settings file) and the interaction service answering without a screen;
// the boxes shown are logged afresh for each test.
#include "core/interaction.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "temp_home.h"

#include <QDir>
#include <gtest/gtest.h>

class StartedStateTest : public ::testing::Test
{
protected:
    ScopedTempHome home;
    QString exe = home.root() + "program/";
    QString windows = home.root() + "etc/";

    void SetUp() override
    {
        QDir().mkpath(exe);
        QDir().mkpath(windows);
        InitialiseStartupState(exe, windows);
        InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
        InteractionService::instance().clearShownBoxes();
        InteractionService::instance().clearQueuedAnswers();
        StopRequested = false;
        ScriptRunning = false;
    }
    void TearDown() override
    {
        DataFileName.clear();
        FinaliseStartupState();
        StopRequested = false;
        ScriptRunning = false;
        InteractionService::instance().setMode(InteractionService::Mode::Automatic);
    }

    const std::vector<BoxRecord> &shownBoxes() const { return InteractionService::instance().shownBoxes(); }
};
