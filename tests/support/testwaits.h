#pragma once

// How long a test waits for something that must happen. The test suite runs many test
// programs at once, built with the sanitizers, on machines shared with other work: what
// takes milliseconds on a quiet machine has taken seconds there (a wait of 5 s ran out at
// a load of 10). QTRY_*, qWaitFor and QSignalSpy::wait return as soon as the awaited
// thing happens, so a long limit costs a passing test nothing.
//
// Every test program is compiled with this header included first (tests/CMakeLists.txt),
// so that QTRY_* without a limit of its own waits this long too, instead of Qt's 5 s.

#include <QtTest/qtestcase.h>

inline constexpr int WaitLimitMs = 60000;

#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#undef QTRY_COMPARE_EQ
#undef QTRY_COMPARE_NE
#undef QTRY_COMPARE_LT
#undef QTRY_COMPARE_LE
#undef QTRY_COMPARE_GT
#undef QTRY_COMPARE_GE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, WaitLimitMs)
#define QTRY_VERIFY2(expr, messageExpression)                                                      \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, WaitLimitMs)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, WaitLimitMs)
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, WaitLimitMs)
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, WaitLimitMs)
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, WaitLimitMs)
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, WaitLimitMs)
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, WaitLimitMs)
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, WaitLimitMs)
