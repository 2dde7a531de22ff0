/*
 * Keeps the program's settings in a per-user INI file through QSettings. Each write only goes into
 * m_written, which reads check first, so a value written reads back before anything reaches the
 * disk. flush() merges the file's values with the pending ones and writes them to a temporary file
 * in the same folder. It reads that file back and compares every key and value. Only then does the
 * settings file get the new content, through Files::WriteFileSafely. read and write work in one
 * fixed group; readIn and writeIn take the group.
 */
#include "platform/settingsbackend.h"

#include "platform/errors.h"
#include "platform/files.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTemporaryFile>

namespace {
const QString Organization = QStringLiteral("Calder Fenn");
const QString Application = QStringLiteral("URL Vorrel 95");
const QString Section = QStringLiteral("URL Vorrel 95");
} // namespace

SettingsBackend::SettingsBackend()
    : m_settings(std::make_unique<QSettings>(
        QSettings::IniFormat, QSettings::UserScope, Organization, Application))
{
}

SettingsBackend::~SettingsBackend() = default;

QString SettingsBackend::read(const QString &key) const
{
    return readIn(Section, key);
}

void SettingsBackend::write(const QString &key, const QString &text)
{
    writeIn(Section, key, text);
}

QString SettingsBackend::readIn(const QString &group, const QString &key) const
{
    // Pending values are kept under the same "group/key" form QSettings uses, so flush can merge
    // them directly.
    const QString fullKey = group + QLatin1Char('/') + key;
    if (m_written.contains(fullKey))
        return m_written.value(fullKey);
    const QVariant value = m_settings->value(fullKey);
    // A value edited by hand with commas reads back as a list; take it as written.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

void SettingsBackend::writeIn(const QString &group, const QString &key, const QString &text)
{
    // Stays in memory only; m_written is never emptied, so every later flush writes these values
    // again.
    m_written.insert(group + QLatin1Char('/') + key, text);
}

bool SettingsBackend::flush()
{
    // QSettings writes a file of its own beside the real one; only when that reads back
    // with every value does its content replace the settings file, through the safe writer.
    const QString path = fileName();
    // The folder may not exist yet on first use, and the temporary file must sit in it.
    QDir().mkpath(QFileInfo(path).path());
    // The X's become a unique suffix; the file is removed when `copy` goes out of scope. It is
    // closed at once so that QSettings can open it by name.
    QTemporaryFile copy(path + QStringLiteral(".XXXXXX"));
    if (!copy.open())
        return false;
    copy.close();
    // Values already in the file come first; pending ones then replace them key by key.
    QMap<QString, QVariant> values;
    for (const QString &key : m_settings->allKeys())
        values.insert(key, m_settings->value(key));
    for (auto it = m_written.cbegin(); it != m_written.cend(); ++it)
        values.insert(it.key(), it.value());
    {
        QSettings out(copy.fileName(), QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            out.setValue(it.key(), it.value());
        // On a write error this returns false and the settings file has not been touched.
        out.sync();
        if (out.status() != QSettings::NoError)
            return false;
    }
    const QSettings back(copy.fileName(), QSettings::IniFormat);
    // A count that differs catches a key lost or added in writing; the loop after it catches a
    // changed value.
    if (back.status() != QSettings::NoError || back.allKeys().size() != values.size())
        return false;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (back.value(it.key()) != it.value())
            return false;
    }
    try {
        // Any throw from reading the copy or from the safe writer counts as a failed flush; the
        // old file then stays as it was.
        Files::WriteFileSafely(path, Files::ReadWholeFile(copy.fileName()));
    } catch (const VorrelError &) {
        return false;
    }
    return true;
}

QString SettingsBackend::fileName() const
{
    return m_settings->fileName();
}
