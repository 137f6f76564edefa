// Tolvara: a desktop statistics package.
#include "app/application.h"
#include "app/main_block.h"
#include "platform/folders.h"

int main(int argc, char **argv)
{
    // Without any display the program still runs, on Qt's offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TolvaraApplication app(argc, argv);
    return RunTolvara(QCoreApplication::applicationDirPath(), GetWindowsFolder());
}
