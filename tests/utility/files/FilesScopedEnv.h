#pragma once

// Sets an environment variable for the length of a test, so that the desktop
// folders (trash, autostart) point into a test's own folder.

#include <QByteArray>
#include <QtGlobal>

class TScopedEnv
{
public:
    TScopedEnv(const char *name, const QByteArray &value)
        : FName(name), FOld(qgetenv(name)), FHad(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~TScopedEnv()
    {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }

    TScopedEnv(const TScopedEnv &) = delete;
    TScopedEnv &operator=(const TScopedEnv &) = delete;

private:
    const char *FName;
    QByteArray FOld;
    bool FHad;
};
