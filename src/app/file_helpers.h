#pragma once
// Small file routines shared by the start-up code, the project files and the
// data-file helpers.
#include <QString>

// Deletes a file; when it is still there, makes it writable and deletes it
// again. True when the file is gone.
bool ForceDeleteFile(const QString &fileName);
