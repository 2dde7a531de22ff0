#pragma once

#include <QMap>
#include <QString>
#include <memory>

class QSettings;

// The per-user settings store: string values by key in one application and section.
// On disk: an INI file in $XDG_CONFIG_HOME/Calder Fenn/.
class SettingsBackend {
public:
    SettingsBackend();
    ~SettingsBackend();
    SettingsBackend(const SettingsBackend &) = delete;
    SettingsBackend &operator=(const SettingsBackend &) = delete;

    // The stored text; empty when absent.
    QString read(const QString &key) const;
    void write(const QString &key, const QString &text);
    // The same in a group of its own beside the program's section, for what the program
    // keeps besides its settings (the sizes of windows).
    QString readIn(const QString &group, const QString &key) const;
    void writeIn(const QString &group, const QString &key, const QString &text);
    // Writes everything out; false when the store could not be written, and then the
    // file on disk is left as it was.
    bool flush();

    QString fileName() const;

private:
    // Read from, never written: its own sync would replace the file even when the disk
    // fills while it writes.
    std::unique_ptr<QSettings> m_settings;
    QMap<QString, QString> m_written; // by full key
};
