#pragma once
// Places the outside-program stand-in (standin_program.cpp) under the name a
// test needs and picks its mode through the environment.
#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QString>

// Copies the stand-in to folder/name, executable; returns the path.
inline QString PlaceStandIn(const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QFile::remove(path);
    QFile::copy(QStringLiteral(TOLVARA_STANDIN), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Mode, log file and fixture folder of the stand-in's next runs.
inline void SetStandInMode(ScopedTempHome &home, const QByteArray &mode, const QString &log = {},
                           const QString &fixtures = {})
{
    home.setEnv("TOLVARA_STANDIN_MODE", mode);
    home.setEnv("TOLVARA_STANDIN_LOG", log.toUtf8());
    home.setEnv("TOLVARA_STANDIN_FIXTURES", fixtures.toUtf8());
}
