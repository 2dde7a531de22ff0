#include "shell/nativehost.h"

#include "platform/instancelock.h"
#include "shell/browserregistration.h"
#include "shell/browserrequest.h"
#include "shell/commandbus.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char **environ;

namespace {

// Reads exactly `size` bytes, however the pipe hands them over; fewer at the end.
QByteArray ReadFully(QIODevice &in, qint64 size)
{
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        // A pipe blocks until some bytes come; nothing at all means its end.
        const QByteArray part = in.read(size - bytes.size());
        if (part.isEmpty())
            break;
        bytes.append(part);
    }
    return bytes;
}

void Answer(QIODevice &out, const NativeAnswer &answer)
{
    QJsonObject object;
    object.insert(QStringLiteral("ok"), answer.ok);
    object.insert(QStringLiteral("text"), answer.text);
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const quint32 length = quint32(json.size());
    char prefix[sizeof length];
    std::memcpy(prefix, &length, sizeof length);
    out.write(prefix, sizeof prefix);
    out.write(json);
    if (auto *file = qobject_cast<QFile *>(&out))
        file->flush();
}

NativeAnswer Refusal(const QString &text)
{
    return NativeAnswer{ false, text };
}

// One message's JSON: the answer to give, after delivering it when it has the one shape.
NativeAnswer Take(const QByteArray &json, const NativeDeliver &deliver)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return Refusal(QStringLiteral("The message is not a JSON object."));
    const QJsonObject object = document.object();
    static const QStringList fields = { QStringLiteral("url"), QStringLiteral("title"),
        QStringLiteral("selection"), QStringLiteral("kind") };
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!fields.contains(it.key()))
            return Refusal(QStringLiteral("The message has a field it should not have."));
    }
    QStringList values;
    for (const QString &field : fields) {
        const QJsonValue value = object.value(field);
        if (!value.isString())
            return Refusal(QStringLiteral("The message lacks the text \"%1\".").arg(field));
        values.append(value.toString());
    }
    const BrowserRequest request
        = CheckBrowserRequest(values.at(0), values.at(1), values.at(2), values.at(3));
    if (!request.error.isEmpty())
        return Refusal(request.error);
    return deliver(values.at(0), values.at(1), values.at(2), values.at(3));
}

} // namespace

void ServeNativeMessages(QIODevice &in, QIODevice &out, const NativeDeliver &deliver)
{
    for (;;) {
        const QByteArray prefix = ReadFully(in, sizeof(quint32));
        if (prefix.isEmpty())
            return; // the browser is done
        if (prefix.size() < qsizetype(sizeof(quint32))) {
            Answer(out, Refusal(QStringLiteral("The message was cut short.")));
            return;
        }
        quint32 length = 0;
        std::memcpy(&length, prefix.constData(), sizeof length);
        if (length > NativeMessageLimit) {
            // What follows cannot be told apart from the next message: the end.
            Answer(out, Refusal(QStringLiteral("The message is too long.")));
            return;
        }
        const QByteArray json = ReadFully(in, length);
        if (json.size() < qsizetype(length)) {
            Answer(out, Refusal(QStringLiteral("The message was cut short.")));
            return;
        }
        Answer(out, Take(json, deliver));
    }
}

namespace {

bool NobodyHasTheName(const QDBusMessage &reply)
{
    const QDBusError error(reply);
    return error.type() == QDBusError::ServiceUnknown
        || error.name() == u"org.freedesktop.DBus.Error.NameHasNoOwner";
}

// Starts the program for the browser, in a session of its own (the browser may end its
// host's process group), with nothing of the browser's pipes.
bool StartProgram(const QString &guiProgram)
{
    const QByteArray path = QFile::encodeName(guiProgram);
    char option[] = "--for-browser";
    char *const arguments[] = { const_cast<char *>(path.constData()), option, nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(
            &actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int failed
        = posix_spawn(&pid, path.constData(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return failed == 0;
}

// Hands the page to the running program, starting it when none runs, and waits for the
// capture dialog's outcome.
NativeAnswer Deliver(const QString &guiProgram, const QString &url, const QString &title,
    const QString &selection, const QString &kind)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Refusal(QStringLiteral("URL Vorrel 95 cannot be reached: no session bus."));
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(CommandChannel::ServiceName),
        QLatin1String(CommandChannel::ObjectPath), QLatin1String(CommandChannel::Interface),
        QStringLiteral("File"));
    call << url << title << selection << kind;
    // The user may take a while over the description.
    constexpr int DialogPatienceMs = 30 * 60 * 1000;
    // A program just started takes a moment to take its name (longer on a loaded machine).
    constexpr int StartPatienceMs = 60 * 1000;
    QElapsedTimer waited;
    waited.start();
    bool started = false;
    for (;;) {
        const QDBusMessage reply = bus.call(call, QDBus::Block, DialogPatienceMs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            const QList<QVariant> values = reply.arguments();
            return NativeAnswer{ true,
                values.isEmpty() ? QString() : values.constFirst().toString() };
        }
        if (!NobodyHasTheName(reply))
            return Refusal(reply.errorMessage().isEmpty()
                    ? QStringLiteral("URL Vorrel 95 did not answer.")
                    : reply.errorMessage());
        if (waited.elapsed() >= StartPatienceMs)
            return Refusal(QStringLiteral("URL Vorrel 95 did not start."));
        if (!started && !InstanceLock::HeldByAnotherProcess()) {
            if (!StartProgram(guiProgram))
                return Refusal(QStringLiteral("URL Vorrel 95 could not be started."));
            started = true;
        }
        QThread::msleep(100);
    }
}

} // namespace

int RunNativeHost(const QStringList &callerArguments, const QString &guiProgram)
{
    QFile in;
    QFile out;
    if (!in.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered)
        || !out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 1;
    if (!IsOurExtension(callerArguments)) {
        // Only the extension the manifests name; anything else hears why and nothing more.
        Answer(out, Refusal(QStringLiteral("This host answers only the URL Vorrel 95 extension.")));
        return 1;
    }
    ServeNativeMessages(in, out,
        [&guiProgram](const QString &url, const QString &title, const QString &selection,
            const QString &kind) { return Deliver(guiProgram, url, title, selection, kind); });
    return 0;
}
