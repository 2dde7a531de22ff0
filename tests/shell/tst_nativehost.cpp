// The browser's native-messaging host: what it takes from the browser's stream, what it
// answers, and what it hands on. Nothing here reaches a running program; the hand-over is
// recorded instead.

#include "capture/entryformat.h"
#include "shell/browserregistration.h"
#include "shell/browserrequest.h"
#include "shell/nativehost.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

namespace {

// Wraps a message as the browser sends it: a four-byte length in the machine's own byte order,
// then the bytes. A non-negative claimed length is written instead of the true size, so a frame
// can announce more than follows, as Frame(json, 500) does for a shorter json.
QByteArray Frame(const QByteArray &json, qint64 claimed = -1)
{
    const quint32 length = quint32(claimed < 0 ? json.size() : claimed);
    char prefix[sizeof length];
    std::memcpy(prefix, &length, sizeof length);
    return QByteArray(prefix, sizeof prefix) + json;
}

// Builds a request with exactly the four fields url, title, selection and kind, as compact JSON.
// Selection defaults to empty and kind to page.
QByteArray Message(const QString &url, const QString &title, const QString &selection = {},
    const QString &kind = QStringLiteral("page"))
{
    QJsonObject object{ { "url", url }, { "title", title }, { "selection", selection },
        { "kind", kind } };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The answers in the host's output, each as "ok: text" or "error: text".
QStringList Answers(QByteArray output)
{
    QStringList answers;
    // Each pass reads one length prefix and its JSON, then drops both. Fewer than four bytes left
    // cannot hold a prefix, so the loop ends. An answer whose ok is missing or false counts as an
    // error.
    while (output.size() >= 4) {
        quint32 length = 0;
        std::memcpy(&length, output.constData(), 4);
        const QJsonObject answer
            = QJsonDocument::fromJson(output.mid(4, qsizetype(length))).object();
        answers.append(
            (answer.value("ok").toBool() ? QStringLiteral("ok: ") : QStringLiteral("error: "))
            + answer.value("text").toString());
        output.remove(0, 4 + qsizetype(length));
    }
    // Leftover bytes mean the host wrote something that is not a whole frame, which makes the
    // comparison fail.
    if (!output.isEmpty())
        answers.append(QStringLiteral("stray bytes"));
    return answers;
}

const QString Good = QStringLiteral("https://example.com/page");

} // namespace

class TestNativeHost : public QObject {
    Q_OBJECT

private slots:
    void protocol_data();
    void protocol();
    void onlyOurExtension_data();
    void onlyOurExtension();
    void registration();
    void extensionManifest();
};

void TestNativeHost::protocol_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("answers");
    // The entry line each delivered request would file, its description as offered.
    QTest::addColumn<QStringList>("entries");

    // The one success answer is the text the delivery callback in protocol() returns, so every
    // error answer in these rows comes from the host itself.
    const QString filed = QStringLiteral("ok: Filed into NEWS.");
    const QString notObject = QStringLiteral("error: The message is not a JSON object.");
    QTest::newRow("a good message")
        << Frame(Message(Good, QStringLiteral("Caf\u00e9 & more"))) << QStringList{ filed }
        << QStringList{ QStringLiteral("https://example.com/page,Caf\u00e9 & more") };
    // A non-empty selection becomes the description, trimmed of its surrounding blanks and
    // newline.
    QTest::newRow("the selection instead of the title")
        << Frame(Message(Good, QStringLiteral("Title"), QStringLiteral("  chosen words\n")))
        << QStringList{ filed }
        << QStringList{ QStringLiteral("https://example.com/page,chosen words") };
    QTest::newRow("a link from the context menu")
        << Frame(Message(QStringLiteral("http://example.org/a"), QStringLiteral("Link text"), {},
               QStringLiteral("link")))
        << QStringList{ filed } << QStringList{ QStringLiteral("http://example.org/a,Link text") };
    QTest::newRow("two messages in one stream")
        << Frame(Message(Good, QStringLiteral("One")))
            + Frame(Message(QStringLiteral("http://example.org/"), QStringLiteral("Two")))
        << QStringList{ filed, filed }
        << QStringList{ QStringLiteral("https://example.com/page,One"),
               QStringLiteral("http://example.org/,Two") };
    // The first frame claims one byte more than NativeMessageLimit. After refusing it the host
    // reads no further, so the good second frame gets neither an answer nor a delivery.
    QTest::newRow("a length past the limit ends the conversation")
        << Frame(QByteArray(int(NativeMessageLimit) + 1, ' ')) + Frame(Message(Good, "After"))
        << QStringList{ QStringLiteral("error: The message is too long.") } << QStringList{};
    QTest::newRow("a length longer than the bytes that follow")
        << Frame(Message(Good, QStringLiteral("Cut")), 500)
        << QStringList{ QStringLiteral("error: The message was cut short.") } << QStringList{};
    // Only two bytes arrive, fewer than the four that a length prefix needs.
    QTest::newRow("a length cut short")
        << QByteArray("\x05\x00", 2)
        << QStringList{ QStringLiteral("error: The message was cut short.") } << QStringList{};
    // Unparsable JSON gets the same answer as JSON that is not an object. Unlike the over-long
    // frame, it does not end the stream: the next frame is still filed.
    QTest::newRow("bad JSON, then a good message")
        << Frame("{\"url\": \"https://example.com/\", ") + Frame(Message(Good, "Next"))
        << QStringList{ notObject, filed }
        << QStringList{ QStringLiteral("https://example.com/page,Next") };
    QTest::newRow("not an object")
        << Frame("[\"https://example.com/\"]") << QStringList{ notObject } << QStringList{};
    QTest::newRow("missing fields")
        << Frame("{\"url\": \"https://example.com/\", \"kind\": \"page\"}")
        << QStringList{ QStringLiteral("error: The message lacks the text \"title\".") }
        << QStringList{};
    // A url given as a number counts as missing text, not as a separate type error.
    QTest::newRow("wrong types") << Frame(
        "{\"url\": 7, \"title\": \"t\", \"selection\": \"\", \"kind\": \"page\"}")
                                 << QStringList{ QStringLiteral(
                                        "error: The message lacks the text \"url\".") }
                                 << QStringList{};
    // Any key beyond the four known ones refuses the whole message.
    QTest::newRow("a field of its own")
        << Frame("{\"url\": \"https://example.com/\", \"title\": \"t\", \"selection\": \"\", "
                 "\"kind\": \"page\", \"command\": \"rm\"}")
        << QStringList{ QStringLiteral("error: The message has a field it should not have.") }
        << QStringList{};
    QTest::newRow("an unknown kind")
        << Frame(Message(Good, QStringLiteral("t"), {}, QStringLiteral("tab")))
        << QStringList{ QStringLiteral("error: Unknown kind of request.") } << QStringList{};
    const QString notWeb = QStringLiteral("error: Only web addresses (http, https, ftp), files "
                                          "and mail addresses can be filed.");
    QTest::newRow("a javascript: URL")
        << Frame(Message(QStringLiteral("javascript:alert(1)"), QStringLiteral("t")))
        << QStringList{ notWeb } << QStringList{};
    // The tab is caught by the check for blanks and control characters, so this URL is refused
    // before its scheme is looked at.
    QTest::newRow("a javascript: URL in capitals with a tab")
        << Frame(Message(QStringLiteral("JAVA\tSCRIPT:alert(1)"), QStringLiteral("t")))
        << QStringList{ QStringLiteral("error: The URL holds blanks or control characters.") }
        << QStringList{};
    QTest::newRow("a data: URL") << Frame(
        Message(QStringLiteral("data:text/html,<script>x</script>"), QStringLiteral("t")))
                                 << QStringList{ notWeb } << QStringList{};
    // A scheme from the allowed list is still refused when the host part is empty.
    QTest::newRow("a URL with no host")
        << Frame(Message(QStringLiteral("https:///path"), QStringLiteral("t")))
        << QStringList{ notWeb } << QStringList{};
    // An empty URL gets its own answer rather than the scheme refusal.
    QTest::newRow("an empty URL") << Frame(Message(QString(), QStringLiteral("t")))
                                  << QStringList{ QStringLiteral("error: No URL to file.") }
                                  << QStringList{};
    // A CR LF inside the URL is refused outright, where in a title it would become a space.
    QTest::newRow("a URL with a line break")
        << Frame(Message(QStringLiteral("https://example.com/\r\nhttp://evil/"), "t"))
        << QStringList{ QStringLiteral("error: The URL holds blanks or control characters.") }
        << QStringList{};
    // The entry line separates URL from description with a comma, as every expected entry shows,
    // so a comma inside the URL is written as %2C.
    QTest::newRow("a URL with a comma is filed as %2C")
        << Frame(Message(QStringLiteral("https://example.com/a,b"), QStringLiteral("Comma")))
        << QStringList{ filed } << QStringList{ QStringLiteral("https://example.com/a%2Cb,Comma") };
    // Traced: the CR LF pair, U+2028 and the tab each leave one space. The run of BEL plus U+0085
    // leaves one space, and U+202E leaves nothing, which gives FifthSixth.
    QTest::newRow("a title with line breaks, controls and U+2028 makes one line")
        << Frame(Message(Good,
               QStringLiteral("First\r\nSecond\u2028Third\tFourth\u0007\u0085Fifth\u202eSixth")))
        << QStringList{ filed }
        << QStringList{ QStringLiteral(
               "https://example.com/page,First Second Third Fourth FifthSixth") };
    // 3000 characters are cut to exactly BrowserDescriptionLimit, and the request is still filed.
    QTest::newRow("an over-long title is cut")
        << Frame(Message(Good, QString(3000, QLatin1Char('x')))) << QStringList{ filed }
        << QStringList{ QStringLiteral("https://example.com/page,")
               + QString(BrowserDescriptionLimit, QLatin1Char('x')) };
    // No input means no answer, no delivery and no stray bytes.
    QTest::newRow("an empty stream") << QByteArray() << QStringList{} << QStringList{};
}

void TestNativeHost::protocol()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, entries);
    // The host works on any pair of QIODevices. Here both are buffers, so its whole output can be
    // inspected after it returns.
    QBuffer in(&stream);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QByteArray output;
    QBuffer out(&output);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QStringList delivered;
    // The callback runs once for each message the host accepts. What it records is the entry line,
    // or the program's own refusal text when its second check disagrees.
    ServeNativeMessages(in, out,
        [&delivered](const QString &url, const QString &title, const QString &selection,
            const QString &kind) {
            // The program checks what reaches it again, with the same rule.
            const BrowserRequest request = CheckBrowserRequest(url, title, selection, kind);
            delivered.append(request.error.isEmpty()
                    ? MakeEntryLine(request.url, request.description, QString())
                    : QStringLiteral("refused by the program: ") + request.error);
            return NativeAnswer{ true, QStringLiteral("Filed into NEWS.") };
        });
    QCOMPARE(Answers(output), answers);
    QCOMPARE(delivered, entries);
    // Whatever the title or URL held, no entry may span lines, since each entry is one line.
    for (const QString &entry : std::as_const(delivered)) {
        QVERIFY(!entry.contains(QLatin1Char('\n')));
        QVERIFY(!entry.contains(QLatin1Char('\r')));
    }
}

void TestNativeHost::onlyOurExtension_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("ours");
    // This is the origin Chromium passes as the host's only argument for our extension.
    const QString chromium
        = QStringLiteral("chrome-extension://%1/").arg(QLatin1String(ChromiumExtensionId));
    QTest::newRow("Chromium, our extension") << QStringList{ chromium } << true;
    QTest::newRow("Chromium, another extension")
        << QStringList{ QStringLiteral("chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/") }
        << false;
    // Any further argument after the origin makes the request not ours, so the match is on the
    // whole argument list.
    QTest::newRow("Chromium, ours with more after it")
        << QStringList{ chromium, QStringLiteral("--parent-window=0") } << false;
    // chopped(1) drops the closing slash. Appending x/ then makes an ID that merely starts with
    // ours, and it must not match.
    QTest::newRow("Chromium, our ID as a prefix")
        << QStringList{ chromium.chopped(1) + QStringLiteral("x/") } << false;
    // Firefox passes two arguments: the path of the host manifest, then the extension's ID. Only
    // the ID differs between the two Firefox rows.
    QTest::newRow("Firefox, our extension")
        << QStringList{ QStringLiteral("/home/u/.mozilla/native-messaging-hosts/x.json"),
               QLatin1String(FirefoxExtensionId) }
        << true;
    QTest::newRow("Firefox, another extension")
        << QStringList{ QStringLiteral("/home/u/.mozilla/native-messaging-hosts/x.json"),
               QStringLiteral("other@example.com") }
        << false;
    QTest::newRow("nothing") << QStringList{} << false;
}

void TestNativeHost::onlyOurExtension()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, ours);
    QCOMPARE(IsOurExtension(arguments), ours);
}

namespace {

// Returns an object with no keys when the file cannot be opened or does not hold a JSON object. A
// missing manifest then fails the comparisons below instead of stopping the test.
QJsonObject ReadJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// The manifests go to the browsers that have run for this user, point at the program's
// absolute path and let in only the extension; unregistering removes exactly them.
void TestNativeHost::registration()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Both roots lie inside the temporary folder, so registering writes only there.
    const QString config = dir.path() + QStringLiteral("/config");
    const QString home = dir.path() + QStringLiteral("/home");
    // Only the Chromium and Brave folders and Firefox's folder exist. The other browsers in the
    // list have none and are to be skipped.
    QVERIFY(QDir().mkpath(config + QStringLiteral("/chromium")));
    QVERIFY(QDir().mkpath(config + QStringLiteral("/BraveSoftware/Brave-Browser")));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.mozilla")));
    const QList<HostManifestFolder> folders = HostManifestFolders(config, home);
    const QString program = QStringLiteral("/opt/vorrel/bin/vorrel");
    QStringList lines;
    // Passing false registers, and the same call with true removes, as below. Each folder adds one
    // line, in the order HostManifestFolders gives.
    QVERIFY(RegisterBrowsers(program, folders, false, lines));
    const QString chromium
        = config + QStringLiteral("/chromium/NativeMessagingHosts/com.calderfenn.vorrel.json");
    const QString brave = config
        + QStringLiteral(
            "/BraveSoftware/Brave-Browser/NativeMessagingHosts/com.calderfenn.vorrel.json");
    const QString firefox
        = home + QStringLiteral("/.mozilla/native-messaging-hosts/com.calderfenn.vorrel.json");
    QCOMPARE(lines,
        QStringList({ QStringLiteral("Wrote %1 (Chromium)").arg(chromium),
            QStringLiteral("Skipped Google Chrome: %1/google-chrome does not exist (start the "
                           "browser once, then register again)")
                .arg(config),
            QStringLiteral("Wrote %1 (Brave)").arg(brave),
            QStringLiteral("Skipped Vivaldi: %1/vivaldi does not exist (start the browser "
                           "once, then register again)")
                .arg(config),
            QStringLiteral("Wrote %1 (Firefox)").arg(firefox) }));
    QVERIFY(!QFileInfo::exists(config + QStringLiteral("/google-chrome")));
    const QJsonObject forChromium = ReadJson(chromium);
    QCOMPARE(forChromium.value("name").toString(), QStringLiteral("com.calderfenn.vorrel"));
    QCOMPARE(forChromium.value("path").toString(), program);
    QCOMPARE(forChromium.value("type").toString(), QStringLiteral("stdio"));
    QCOMPARE(forChromium.value("allowed_origins").toArray(),
        QJsonArray{
            QStringLiteral("chrome-extension://%1/").arg(QLatin1String(ChromiumExtensionId)) });
    // Each manifest carries only its own browser's allow-list key: origins for the Chromium-style
    // browsers, extension IDs for Firefox.
    QVERIFY(!forChromium.contains("allowed_extensions"));
    // The Brave manifest must be identical to Chromium's, key for key.
    QCOMPARE(ReadJson(brave), forChromium);
    const QJsonObject forFirefox = ReadJson(firefox);
    QCOMPARE(forFirefox.value("path").toString(), program);
    QCOMPARE(forFirefox.value("allowed_extensions").toArray(),
        QJsonArray{ QLatin1String(FirefoxExtensionId) });
    QVERIFY(!forFirefox.contains("allowed_origins"));

    lines.clear();
    QVERIFY(RegisterBrowsers(program, folders, true, lines));
    QCOMPARE(lines,
        QStringList({ QStringLiteral("Removed %1").arg(chromium),
            QStringLiteral("Removed %1").arg(brave), QStringLiteral("Removed %1").arg(firefox) }));
    QVERIFY(!QFileInfo::exists(chromium));
    QVERIFY(!QFileInfo::exists(brave));
    QVERIFY(!QFileInfo::exists(firefox));
    lines.clear();
    // Removing again finds nothing, says so in one line, and still succeeds.
    QVERIFY(RegisterBrowsers(program, folders, true, lines));
    QCOMPARE(lines, QStringList{ QStringLiteral("No browser registration to remove.") });
}

// The extension's manifest gives it the ID the host lets in, asks for no more than it
// needs, and reaches no page on its own.
void TestNativeHost::extensionManifest()
{
    // VORREL_EXTENSION_MANIFEST is a path the build defines. If the file is missing or unreadable,
    // every check below fails.
    const QJsonObject manifest = ReadJson(QStringLiteral(VORREL_EXTENSION_MANIFEST));
    QCOMPARE(manifest.value("manifest_version").toInt(), 3);
    // Chromium's ID of an unpacked extension with a key: the first 16 bytes of the key's
    // SHA-256, each half-byte written as a letter from a to p.
    const QByteArray key = QByteArray::fromBase64(manifest.value("key").toString().toLatin1());
    QVERIFY(!key.isEmpty());
    const QByteArray hash
        = QCryptographicHash::hash(key, QCryptographicHash::Sha256).left(16).toHex();
    QByteArray id;
    // Each hex digit from 0 to 15 becomes a letter from a to p: '0' gives 'a', 'b' gives 'l' and
    // 'f' gives 'p', so 16 bytes give 32 letters.
    for (const char digit : hash)
        id.append(char('a' + QByteArray(1, digit).toInt(nullptr, 16)));
    QCOMPARE(id, QByteArray(ChromiumExtensionId));
    QCOMPARE(manifest.value("browser_specific_settings")
                 .toObject()
                 .value("gecko")
                 .toObject()
                 .value("id")
                 .toString(),
        QLatin1String(FirefoxExtensionId));
    QStringList permissions;
    for (const QJsonValue &permission : manifest.value("permissions").toArray())
        permissions.append(permission.toString());
    // The list is sorted so that the manifest's own order of permissions does not matter.
    permissions.sort();
    QCOMPARE(
        permissions, QStringList({ "activeTab", "contextMenus", "nativeMessaging", "scripting" }));
    // Neither fixed nor optional host permissions, nor content scripts, may be declared. Page
    // access is limited to the four permissions above.
    QVERIFY(!manifest.contains("host_permissions"));
    QVERIFY(!manifest.contains("content_scripts"));
    QVERIFY(!manifest.contains("optional_host_permissions"));
    // A default keyboard shortcut must be suggested for the toolbar action.
    QVERIFY(!manifest.value("commands")
                 .toObject()
                 .value("_execute_action")
                 .toObject()
                 .value("suggested_key")
                 .toObject()
                 .value("default")
                 .toString()
                 .isEmpty());
}

QTEST_GUILESS_MAIN(TestNativeHost)
#include "tst_nativehost.moc"
