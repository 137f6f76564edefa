#pragma once
// Shared by the Stata tests: fixture paths, the message log, a fixed date
// format and whole-file helpers.
#include "io/stata_obj.h"

#include "core/interaction.h"
#include "core/startup_state.h"
#include "file_utils.h"

#include <QString>
#include <gtest/gtest.h>

inline QString stataFixture(const char *name)
{
    return QStringLiteral(TOLVARA_FIXTURES "/stata/") + QLatin1String(name);
}

// The texts of the boxes of one kind shown since the last clear.
inline std::vector<QString> shownTexts(BoxKind kind)
{
    std::vector<QString> texts;
    for (const BoxRecord &box : InteractionService::instance().shownBoxes())
        if (box.kind == kind)
            texts.push_back(box.text);
    return texts;
}

inline std::vector<QString> shownErrors()
{
    return shownTexts(BoxKind::Error);
}

inline std::vector<QString> shownInfos()
{
    return shownTexts(BoxKind::Information);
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
