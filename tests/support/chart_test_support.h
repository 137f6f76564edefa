#pragma once
// Test fixtures of the chart tests: a settings file of their own, a chart
// book without pages and the interaction service answering from a script.
#include "core/interaction.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "chartbook/chart_book.h"
#include "chartbook/chart_preferences.h"
#include "platform/ini_file.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// Points MainIni at an empty settings file in a temporary folder.
class ScopedSettingsFile
{
public:
    ScopedSettingsFile() : m_ini(std::make_unique<IniFile>(m_dir.filePath(QStringLiteral("TOLVA32.INI"))))
    {
        m_old = MainIni;
        MainIni = m_ini.get();
    }
    ~ScopedSettingsFile() { MainIni = m_old; }
    IniFile &ini() { return *m_ini; }
    void setChartPref(const QString &key, const QString &value)
    {
        m_ini->writeBytes(kChartPrefsSection, key, value.toUtf8());
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<IniFile> m_ini;
    IniFile *m_old = nullptr;
};

class ChartBookTest : public ::testing::Test
{
protected:
    ScopedSettingsFile settings;
    ChartBook book;
    InteractionService &service = InteractionService::instance();

    void SetUp() override
    {
        service.setMode(InteractionService::Mode::NonInteractive);
        service.clearQueuedAnswers();
        service.clearShownBoxes();
        StopRequested = false;
    }
    void TearDown() override
    {
        service.clearQueuedAnswers();
        service.setMode(InteractionService::Mode::Automatic);
        StopRequested = false;
    }
};
