#pragma once
// Shared by the Stata tests: fixture paths, the message log and a fixed
// date format.
#include "io/stata_obj.h"

#include "core/interaction.h"
#include "core/startup_state.h"

#include <QString>
#include <gtest/gtest.h>

inline QString stataFixture(const char *name)
{
    return QStringLiteral(TOLVARA_FIXTURES "/stata/") + QLatin1String(name);
}

// Error boxes shown since the last clear.
inline std::vector<QString> shownErrors()
{
    std::vector<QString> texts;
    for (const BoxRecord &box : InteractionService::instance().shownBoxes())
        if (box.kind == BoxKind::Error)
            texts.push_back(box.text);
    return texts;
}

class StataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
        InteractionService::instance().clearShownBoxes();
        m_savedFormat = AdsDateFormat;
        AdsDateFormat = QStringLiteral("MM/DD/CCYY");
    }
    void TearDown() override { AdsDateFormat = m_savedFormat; }

private:
    QString m_savedFormat;
};
