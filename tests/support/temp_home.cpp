/*
 * Redirects the process environment to a throwaway folder tree through setEnv, which keeps what
 * each variable held before; the destructor replays that record, removing variables that had not
 * been set.
 */
#include "temp_home.h"

#include <QDir>

ScopedTempHome::ScopedTempHome()
{
    QDir d(m_dir.path());
    for (const char *sub : {"home", "config", "data", "share", "tmp"})
        d.mkpath(sub);
    setEnv("HOME", (root() + "home").toUtf8());
    setEnv("XDG_CONFIG_HOME", configHome().chopped(1).toUtf8());
    setEnv("XDG_DATA_HOME", dataHome().chopped(1).toUtf8());
    setEnv("XDG_DATA_DIRS", dataDirs().chopped(1).toUtf8());
    setEnv("TMPDIR", tmpDir().chopped(1).toUtf8());
}

ScopedTempHome::~ScopedTempHome()
{
    for (auto &[name, old] : m_saved) {
        if (old.first)
            qputenv(name.constData(), old.second);
        else
            qunsetenv(name.constData());
    }
}

QString ScopedTempHome::root() const
{
    return m_dir.path() + "/";
}

void ScopedTempHome::setEnv(const char *name, const QByteArray &value, bool unset)
{
    // Only the first change of a name is recorded, so setting HOME again still restores the value
    // from before the object.
    if (!m_saved.count(name))
        m_saved[name] = {qEnvironmentVariableIsSet(name), qgetenv(name)};
    if (unset)
        qunsetenv(name);
    else
        qputenv(name, value);
}
