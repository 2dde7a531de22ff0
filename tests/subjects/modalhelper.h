#pragma once

#include "testwaits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Acts on the next modal window once it is showing: the test queues this before the call
// that opens the window and blocks. `seen` tells afterwards whether the window appeared.
inline void WhenModalShown(std::function<void(QWidget *)> act, bool *seen = nullptr)
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, seen, timer, poll] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            if (seen)
                *seen = true;
            // Access keys go to the active window only.
            modal->activateWindow();
            (void)QTest::qWaitForWindowActive(modal, WaitLimitMs);
            act(modal);
            *poll = nullptr; // break the cycle
            return;
        }
        if (timer->elapsed() > WaitLimitMs) {
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}
