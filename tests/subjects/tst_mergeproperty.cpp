// The fuzz target's property of the three-way merge, run in the normal build over the
// cases that lost lines and over many small inputs drawn from a fixed seed.

#include <QRandomGenerator>
#include <QTest>
#include <cstdint>

bool MergePropertyHolds(const uint8_t *data, size_t size);

class TestMergeProperty : public QObject {
    Q_OBJECT
private slots:
    void sharedLinesKept_data();
    void sharedLinesKept();
    void manyInputs();
};

void TestMergeProperty::sharedLinesKept_data()
{
    // Lines are L0..L6 (byte % 7); 0xFF starts the next text: base, disk, viewer.
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("moved in the viewer, the rest removed on disk")
        << QByteArray("\x00\x01\x02\xFF\x00\xFF\x01\x00", 8);
    QTest::newRow("each side removed another copy of a repeated line")
        << QByteArray("\x00\x01\x00\xFF\x00\x01\xFF\x01\x00", 9);
    QTest::newRow("lines added around a line both sides keep, a copy removed on disk")
        << QByteArray("\x03\x01\x01\xFF\x03\x01\xFF\x04\x03\x02\x01", 11);
}

void TestMergeProperty::sharedLinesKept()
{
    QFETCH(QByteArray, input);
    QVERIFY(MergePropertyHolds(
        reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size())));
}

void TestMergeProperty::manyInputs()
{
    QRandomGenerator random(20261214);
    for (int run = 0; run < 10000; ++run) {
        QByteArray input(int(random.bounded(4, 40)), Qt::Uninitialized);
        for (char &byte : input) {
            // About one byte in eight ends a text.
            byte = random.bounded(8) == 0 ? char(0xFF) : char(random.bounded(7));
        }
        if (!MergePropertyHolds(
                reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size())))
            QFAIL(qPrintable(QStringLiteral("a line both sides hold is lost merging %1")
                                 .arg(QString::fromLatin1(input.toHex(' ')))));
    }
}

QTEST_GUILESS_MAIN(TestMergeProperty)
#include "tst_mergeproperty.moc"
