/*
 * Runs both test classes in one process and ORs their results, so the exit status is nonzero if
 * either class has a failure.
 */
#include "tst_platform.h"

#include <QCoreApplication>
#include <QTest>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestCodec test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        TestFiles test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}
