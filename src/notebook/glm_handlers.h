#pragma once
// The handlers of the GLM analysis of variance (GLMANOVA, code 6) and of
// the partial correlation window (ROVEROZO, code 55).

#include <QStringList>

#include <functional>

class OptionSet;
class PartialCorrelationModel;

// One page per Y variable, the factors being the X variables; only Y must
// be numeric.
void GLMAnova1Click();

// The partial correlation window, shown modally over the model (data read,
// zero-order matrix made) and its option set "OpRoveRozo". True when it
// closed with OK; the window has then set the option set's ControlS for the
// recording. The window fills this when it exists; unset (no screen), the
// window counts as cancelled.
struct PartialCorrelationHooks
{
    std::function<bool(PartialCorrelationModel &, OptionSet &)> showWindow;
};
extern PartialCorrelationHooks PartialCorrelationWindow;

// PARTIAL CORRELATION: the chooser while a list is empty, one data pass,
// the window; OK writes its grid as the page, Cancel writes nothing. The
// command is recorded as comment lines.
void RoveRozoelation();
// What OK writes: the page's lines from the window's state, and the
// option set made ready for the recording (CONTROL with the controls).
QStringList PartialCorrelationPage(const PartialCorrelationModel &model, OptionSet &options);
