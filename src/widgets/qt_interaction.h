#pragma once
// The interactive side of the interaction service (core/interaction.h): the
// program's Qt dialogs for boxes, input, progress, notices, the page
// description editor, the hourglass and the Shift key.
class InteractionAdapter;

InteractionAdapter *qtInteractionAdapter();
// Makes the Qt dialogs the service's screen adapter (the main block does it
// at start-up, before any box can be shown).
void InstallQtInteraction();
