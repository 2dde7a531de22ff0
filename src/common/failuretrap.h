#pragma once

#include "common/userinterface.h"
#include "platform/errors.h"

#include <new>
#include <utility>

// "Error: N. text", as ReportError shows it.
QString ErrorReportText(int errorNumber);

// Shows "Error: N. text" with the stop icon and title "URL VORREL", with the default
// pointer over the box and the caller's pointer back afterwards.
void ReportError(UserInterface &ui, int errorNumber);
// The same with a paragraph of its own after the error's text (which file, what now).
void ReportError(UserInterface &ui, int errorNumber, const QString &detail);

// An event handler runs each step through a trap: a failing step is skipped, the last
// failure is remembered, and it is reported once when the handler ends.
class FailureTrap {
public:
    explicit FailureTrap(UserInterface &ui)
        : m_ui(ui)
    {
    }
    ~FailureTrap() { reportPending(); }
    FailureTrap(const FailureTrap &) = delete;
    FailureTrap &operator=(const FailureTrap &) = delete;

    // Runs one step; false when it failed.
    template <typename Step> bool run(Step &&step)
    {
        try {
            std::forward<Step>(step)();
            return true;
        } catch (const VorrelError &error) {
            m_pending = error.number();
        } catch (const std::bad_alloc &) {
            m_pending = ErrorNumber::OutOfMemory;
        }
        return false;
    }

    bool hasPending() const { return m_pending != 0; }
    int pending() const { return m_pending; }
    void setPending(int number) { m_pending = number; }
    void clear() { m_pending = 0; }

    // Reports the pending failure, if any, and clears it.
    void reportPending()
    {
        if (m_pending != 0) {
            const int number = m_pending;
            m_pending = 0;
            ReportError(m_ui, number);
        }
    }

private:
    UserInterface &m_ui;
    int m_pending = 0;
};
