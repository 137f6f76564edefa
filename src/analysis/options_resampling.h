#pragma once
// The dialogs of bootstrap resampling (TopBootstrap) and full-analysis
// resampling (TopFull).
//
// One bootstrap dialog serves three commands: BOOTSTRAP1 shows the
// estimators of one variable, BOOTSTRAP2 and RANDOM the statistics of two
// (RANDOM captions the power estimate as a type I error rate).
#include <QStringList>

class OptionSet;

// The mode the next bootstrap dialog is shown in (1, 2 or 3); the handlers
// set it before the dialog is created, so its activation shows the right
// controls.
extern int BootstrapDialogMode;

// Shows the controls of a mode: the estimators of one variable or of two,
// the group values of the statistics that need them, the sample size while
// SameSize is off.
void ApplyBootstrapMode(OptionSet &set, int mode);

// The items of TopFull's Analysis list, by analysis code 0..30.
const QStringList &FullAnalysisItems();
