#pragma once

#include <QString>

// The program's channel to a running browser: a method call on the session bus to the
// name the browser owns, "org.vorrel.DDE." + its program name. The browser carries out
// the request and the answer is ignored. Three outcomes, as a conversation with a browser
// has them: answered; nobody answered (error 282: no owner of the name, or no session
// bus at all); failed (error 286 for a time-out, any other error with the D-Bus
// message as its description).
//
// The window that talks to the browser owns one of these, the way it would own a link.
// The three calls are virtual so that a window test can put a fake in its place.
class BrowserConversation {
public:
    // Names and strings of the exchange.
    static constexpr const char *BusNamePrefix = "org.vorrel.DDE.";
    static constexpr const char *ObjectPath = "/";
    static constexpr const char *Interface = "org.vorrel.DDE";
    static constexpr const char *Method = "Request";
    // The number for a request the browser refused; its text is the browser's own.
    static constexpr int RequestFailed = 285;

    // The time-out is per request: 5 seconds in the program, short in tests.
    explicit BrowserConversation(int timeoutMs = 5000);
    virtual ~BrowserConversation();
    BrowserConversation(const BrowserConversation &) = delete;
    BrowserConversation &operator=(const BrowserConversation &) = delete;

    int timeout() const { return m_timeoutMs; }

    // Ends the conversation held, if any.
    virtual void close();

    // Starts a conversation on a topic with the browser of that service name. Throws
    // VorrelError 282 when there is no session bus.
    virtual void open(const QString &serviceName, const QString &topic);

    // Sends the item on the open topic and waits for the answer, up to the time-out.
    // Windows repaint and timers run while it waits; keyboard and mouse input waits.
    // Throws VorrelError 282, 286 or RequestFailed. Returns the browser's answer.
    virtual QString request(const QString &item);

    bool isOpen() const { return !m_busName.isEmpty(); }
    const QString &busName() const { return m_busName; }
    const QString &topic() const { return m_topic; }

    // The bus name for a browser name: characters outside A-Z, a-z, 0-9 and "_" become
    // "_", a leading digit or an empty name gets "_" in front, cut to 255 characters.
    static QString BusName(const QString &serviceName);

    // Whether libdbus accepts the name as a well-known bus name. An invalid one would
    // make it abort the process, so nothing is sent to a name that fails this.
    static bool IsValidBusName(const QString &name);

private:
    int m_timeoutMs;
    QString m_busName;
    QString m_topic;
};
