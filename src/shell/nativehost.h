#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QIODevice;

// The browser's native-messaging host. Each message is a 32-bit length in the machine's
// byte order followed by that many bytes of JSON; the answer goes back the same way.
// One message shape is taken:
//   {"url": "...", "title": "...", "selection": "...", "kind": "page" | "link"}
// (four strings, nothing else). The answer is {"ok": true|false, "text": "..."}: what
// became of the page, or why it was refused.

// Longest message taken, in bytes; a longer one is refused and ends the conversation.
constexpr quint32 NativeMessageLimit = 64 * 1024;

struct NativeAnswer {
    bool ok = false;
    QString text;
};

// Hands a checked request on (to the running program) and tells what became of it.
using NativeDeliver = std::function<NativeAnswer(
    const QString &url, const QString &title, const QString &selection, const QString &kind)>;

// Reads messages from `in` until it ends, answering each on `out`. A message that is not
// of the one shape is answered with an error and not delivered; a length past the limit
// or longer than what follows ends the conversation after its error answer.
void ServeNativeMessages(QIODevice &in, QIODevice &out, const NativeDeliver &deliver);

// "vorrel --native-host": serves standard input and output for the browser, after
// checking that `callerArguments` name this program's extension. `guiProgram` is started
// when no copy of the program runs. The exit status.
int RunNativeHost(const QStringList &callerArguments, const QString &guiProgram);
