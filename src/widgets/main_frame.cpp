/*
 * Holds the pointer to the registered main frame without owning it.
 */
#include "widgets/main_frame.h"

namespace {
MainFrame *g_frame = nullptr;
} // namespace

MainFrame *TheMainFrame()
{
    return g_frame;
}

void SetMainFrame(MainFrame *frame)
{
    g_frame = frame;
}
