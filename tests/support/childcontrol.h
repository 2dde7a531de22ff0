#pragma once

#include <QWidget>

// A window's control by its objectName, with a warning in the test's output when there is
// none, so a renamed control shows by name rather than as a crash on a null pointer.
template <typename T> T *Child(QWidget *window, const char *name)
{
    T *child = window->findChild<T *>(QLatin1String(name));
    if (!child)
        qWarning("no control %s", name);
    return child;
}
