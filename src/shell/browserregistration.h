#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The browsers' way to this program: the name of its native-messaging host and the one
// extension allowed to talk to it.
constexpr char NativeHostName[] = "com.calderfenn.vorrel";
// The ID Chromium-family browsers give the extension: fixed by the public key in its
// manifest.
constexpr char ChromiumExtensionId[] = "ejcjhaddljncapflifbfdjgnbinahjab";
// The ID Firefox knows it by (browser_specific_settings.gecko.id).
constexpr char FirefoxExtensionId[] = "vorrel@calderfenn.example";

// Where one browser looks for this user's host manifests.
struct HostManifestFolder {
    QString browser; // "Chromium", "Firefox", ...
    QString folder; // the folder the manifest goes into
    QString profile; // the browser's own folder: it has run for this user when it exists
    bool firefox = false;
};

// The folders of Chromium, Google Chrome, Brave, Vivaldi and Firefox under the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config) and home folder.
QList<HostManifestFolder> HostManifestFolders(const QString &configHome, const QString &home);

// The manifest that lets the browser start `programPath` for the extension, and only it.
QByteArray HostManifest(const QString &programPath, bool firefox);

// Writes (or, with `remove`, removes) the manifests for every browser that has run for
// this user; the lines to print, one per file or browser. False when a file could not be
// written or removed.
bool RegisterBrowsers(const QString &programPath, const QList<HostManifestFolder> &folders,
    bool remove, QStringList &lines);

// Whether the browser started the host for the extension this program knows: the
// arguments after the program's name (Chromium: "chrome-extension://ID/"; Firefox: the
// manifest's path, then the extension's ID).
bool IsOurExtension(const QStringList &callerArguments);

// Whether these arguments (the program's name not counted) are how a browser starts a
// native-messaging host, which cannot pass options of its own.
bool StartedAsNativeHost(const QStringList &arguments);

// "vorrel --register-browsers" / "--unregister-browsers" for the program at
// `programPath`: prints what it wrote or removed; the exit status.
int RunBrowserRegistration(const QString &programPath, bool remove);
