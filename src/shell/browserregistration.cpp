/*
 * Registers this program as a native-messaging host with the current user's browsers.
 * HostManifestFolders lists where each browser looks, HostManifest builds the JSON each file
 * holds, and RegisterBrowsers writes or removes one file per folder while collecting the lines to
 * report; RunBrowserRegistration ties these together for the command line. IsOurExtension and
 * StartedAsNativeHost read the arguments a browser passes when it starts the host.
 */
#include "shell/browserregistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cstdio>

QList<HostManifestFolder> HostManifestFolders(const QString &configHome, const QString &home)
{
    // An empty configHome, as when XDG_CONFIG_HOME is unset, falls back to ~/.config; Firefox's
    // place is always under the home folder, whatever configHome says.
    const QString config = configHome.isEmpty() ? home + QStringLiteral("/.config") : configHome;
    const auto chromium = [&config](const QString &browser, const QString &profile) {
        const QString folder = config + QLatin1Char('/') + profile;
        // A config of ~/.config and the profile vivaldi give the manifest folder
        // ~/.config/vivaldi/NativeMessagingHosts, and ~/.config/vivaldi is the folder tested
        // before writing.
        return HostManifestFolder{ browser, folder + QStringLiteral("/NativeMessagingHosts"),
            folder, false };
    };
    return {
        chromium(QStringLiteral("Chromium"), QStringLiteral("chromium")),
        chromium(QStringLiteral("Google Chrome"), QStringLiteral("google-chrome")),
        chromium(QStringLiteral("Brave"), QStringLiteral("BraveSoftware/Brave-Browser")),
        chromium(QStringLiteral("Vivaldi"), QStringLiteral("vivaldi")),
        HostManifestFolder{ QStringLiteral("Firefox"),
            home + QStringLiteral("/.mozilla/native-messaging-hosts"),
            home + QStringLiteral("/.mozilla"), true },
    };
}

QByteArray HostManifest(const QString &programPath, bool firefox)
{
    QJsonObject manifest;
    manifest.insert(QStringLiteral("name"), QLatin1String(NativeHostName));
    manifest.insert(QStringLiteral("description"),
        QStringLiteral("URL Vorrel 95: files the page you are reading"));
    manifest.insert(QStringLiteral("path"), programPath);
    manifest.insert(QStringLiteral("type"), QStringLiteral("stdio"));
    // Firefox names the allowed extensions by ID; the Chromium family names allowed origins, in
    // the form with the trailing slash that IsOurExtension compares against.
    if (firefox) {
        manifest.insert(
            QStringLiteral("allowed_extensions"), QJsonArray{ QLatin1String(FirefoxExtensionId) });
    } else {
        manifest.insert(QStringLiteral("allowed_origins"),
            QJsonArray{
                QStringLiteral("chrome-extension://%1/").arg(QLatin1String(ChromiumExtensionId)) });
    }
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

bool RegisterBrowsers(const QString &programPath, const QList<HostManifestFolder> &folders,
    bool remove, QStringList &lines)
{
    bool allWell = true;
    int touched = 0;
    for (const HostManifestFolder &place : folders) {
        const QString file = place.folder + QLatin1Char('/') + QLatin1String(NativeHostName)
            + QStringLiteral(".json");
        if (remove) {
            // A dangling link does not exist for QFileInfo::exists, so isSymLink is tested as well
            // to remove it; removal does not look at whether the browser's profile folder exists.
            if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink())
                continue;
            if (QFile::remove(file)) {
                lines.append(QStringLiteral("Removed %1").arg(file));
                ++touched;
            } else {
                lines.append(QStringLiteral("Could not remove %1").arg(file));
                allWell = false;
            }
            continue;
        }
        // A browser that has never run here gets no folder of ours in its place.
        if (!QFileInfo(place.profile).isDir()) {
            lines.append(QStringLiteral("Skipped %1: %2 does not exist (start the browser "
                                        "once, then register again)")
                             .arg(place.browser, place.profile));
            // A skipped browser is reported but does not make the result false.
            continue;
        }
        // QSaveFile writes to a temporary file and replaces the manifest only on commit, so a
        // failure anywhere in this chain leaves an existing manifest untouched; the loop then goes
        // on to the next browser.
        QSaveFile out(file);
        if (!QDir().mkpath(place.folder) || !out.open(QIODevice::WriteOnly)
            || out.write(HostManifest(programPath, place.firefox)) < 0 || !out.commit()) {
            lines.append(QStringLiteral("Could not write %1").arg(file));
            allWell = false;
            continue;
        }
        lines.append(QStringLiteral("Wrote %1 (%2)").arg(file, place.browser));
        ++touched;
    }
    // touched counts only successful removals, so this line also appears when every removal
    // failed.
    if (remove && touched == 0)
        lines.append(QStringLiteral("No browser registration to remove."));
    return allWell;
}

bool IsOurExtension(const QStringList &callerArguments)
{
    const QString chromium
        = QStringLiteral("chrome-extension://%1/").arg(QLatin1String(ChromiumExtensionId));
    // Chromium passes one argument, the origin, which must match exactly; for Firefox only the
    // second argument is compared, and the manifest path before it is not checked.
    if (callerArguments.size() == 1)
        return callerArguments.constFirst() == chromium;
    // Firefox: the manifest's path, then the extension's ID.
    return callerArguments.size() == 2
        && callerArguments.at(1) == QLatin1String(FirefoxExtensionId);
}

bool StartedAsNativeHost(const QStringList &arguments)
{
    // Only the shape of the arguments is checked here, not the extension's ID: any
    // chrome-extension origin, or a .json path followed by anything holding '@'.
    if (arguments.size() == 1)
        return arguments.constFirst().startsWith(u"chrome-extension://");
    return arguments.size() == 2 && arguments.constFirst().endsWith(u".json")
        && arguments.at(1).contains(QLatin1Char('@'));
}

int RunBrowserRegistration(const QString &programPath, bool remove)
{
    QStringList lines;
    const bool allWell = RegisterBrowsers(programPath,
        HostManifestFolders(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")), QDir::homePath()),
        remove, lines);
    // Every line is printed in the local 8-bit encoding, failures included; the status is 1 when
    // any write or removal failed.
    for (const QString &line : std::as_const(lines)) {
        const QByteArray text = (line + QLatin1Char('\n')).toLocal8Bit();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    }
    return allWell ? 0 : 1;
}
