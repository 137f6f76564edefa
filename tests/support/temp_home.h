#pragma once
// Points HOME, the XDG folders and TMPDIR at a fresh temporary folder for the
// lifetime of the object, and puts the old values back afterwards.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>

class ScopedTempHome
{
public:
    ScopedTempHome();
    ~ScopedTempHome();
    ScopedTempHome(const ScopedTempHome &) = delete;
    ScopedTempHome &operator=(const ScopedTempHome &) = delete;

    // Root of the temporary tree, with a trailing "/".
    QString root() const;
    QString configHome() const { return root() + "config/"; }
    QString dataHome() const { return root() + "data/"; }
    QString dataDirs() const { return root() + "share/"; }
    QString tmpDir() const { return root() + "tmp/"; }

    // Sets (or, with an empty value and unset=true, removes) one variable;
    // the old value comes back at destruction.
    void setEnv(const char *name, const QByteArray &value, bool unset = false);

private:
    QTemporaryDir m_dir;
    std::map<QByteArray, std::pair<bool, QByteArray>> m_saved;
};
