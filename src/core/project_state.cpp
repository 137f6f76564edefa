/*
 * Holds the open project's shared globals and switches those tied to the text mode together.
 */
#include "core/project_state.h"

#include "core/startup_state.h"

QString ProjectFileName;
QString ProjectFileExt = QStringLiteral(".kprj");
QString TextFieldType = QStringLiteral("NVARCHAR");
bool DataModified = false;
bool FullAccess = false;
bool SecondInstance = false;

void SetProjectTextMode(bool legacy)
{
    LegacyAnsiMode = legacy;
    TextFieldType = legacy ? QStringLiteral("VARCHAR") : QStringLiteral("NVARCHAR");
    ProjectFileExt = legacy ? QStringLiteral(".kpj") : QStringLiteral(".kprj");
}

void ResetProjectState()
{
    ProjectFileName.clear();
    // Resets LegacyAnsiMode, the file extension and the field type; SecondInstance keeps its
    // value.
    SetProjectTextMode(false);
    DataModified = false;
    FullAccess = false;
}
