#include "platform/settingsbackend.h"

#include <QSettings>
#include <QStringList>

namespace {
const QString Organization = QStringLiteral("Calder Fenn");
const QString Application = QStringLiteral("URL Vorrel 95");
const QString Section = QStringLiteral("URL Vorrel 95");
} // namespace

SettingsBackend::SettingsBackend()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             Organization, Application))
{
}

SettingsBackend::~SettingsBackend() = default;

QString SettingsBackend::read(const QString &key) const
{
    const QVariant value = m_settings->value(Section + QLatin1Char('/') + key);
    // A value edited by hand with commas reads back as a list; take it as written.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

void SettingsBackend::write(const QString &key, const QString &text)
{
    m_settings->setValue(Section + QLatin1Char('/') + key, text);
}

bool SettingsBackend::flush()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString SettingsBackend::fileName() const
{
    return m_settings->fileName();
}
