// What the main block wires into the shared services: the random seed and
// the error handler's box.
#include "app/application.h"
#include "core/interaction.h"
#include "app/main_block.h"
#include "core/random_generator.h"
#include "core/startup_state.h"
#include "temp_home.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(MainBlockServices, SeedsTheGeneratorAndShowsEscapedErrors)
{
    ScopedTempHome home;
    QDir().mkpath(home.root() + "program");
    InitialiseStartupState(home.root() + "program", home.root() + "etc");
    auto &service = InteractionService::instance();
    service.setMode(InteractionService::Mode::NonInteractive);
    service.clearShownBoxes();

    RandomSeed = 0x9E3779B9u;
    StartMainBlock();
    EXPECT_NE(RandomSeed, 0x9E3779B9u);  // seeded from the clock

    TolvaraApplication::reportError("Escaped error");
    ASSERT_FALSE(service.shownBoxes().empty());
    EXPECT_EQ(service.shownBoxes().back().kind, BoxKind::Error);
    EXPECT_EQ(service.shownBoxes().back().text, "Escaped error");

    TolvaraApplication::setErrorReporter({});
    FreeLongLivedWindows();
    FinaliseStartupState();
    service.setMode(InteractionService::Mode::Automatic);
}

} // namespace
