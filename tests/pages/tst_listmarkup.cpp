/*
 * Checks the list markup helpers: AddListItemTags, which tags the front of a body and the start
 * after every LF that is not the last character, then ends the result with a line break;
 * NumberedList and UnnumberedList, which wrap a tagged body in list tags; and TrimBlanks. Table
 * rows fix each case. A seeded random comparison against PlainAddListItemTags covers the other
 * bodies of AddListItemTags.
 */
#include "pages/listmarkup.h"

#include <QRandomGenerator>
#include <QTest>

// The markup is built in place for speed; these tables pin down the result of every
// shape of body, and a comparison with the plain left-to-right rule checks the in-place
// moves on many random bodies.
class TestListMarkup : public QObject {
    Q_OBJECT

private slots:
    void addListItemTags_data();
    void addListItemTags();
    void lists_data();
    void lists();
    void addListItemTagsMatchesPlainRule();
    void trimBlanks_data();
    void trimBlanks();
};

namespace {

// The rule as written: scan, insert after every LF but the last character, tag the
// front, end with a line break.
QString PlainAddListItemTags(QString text)
{
    // The bound reads text.size() on each pass because every insert lengthens the string. For
    // "A\nB" the LF at 1 is not last, so "<LI>" goes in at 2, giving "A\n<LI>B". Then i becomes 5
    // and ++i lands on B, so the inserted tag is never scanned again.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n')) {
            // An LF as the last character gets no tag, since no item follows it, so "A\n" ends up
            // as "<LI>A\n".
            if (i == text.size() - 1)
                break;
            text.insert(i + 1, QStringLiteral("<LI>"));
            i += 4;
        }
    }
    // The front tag is added after the scan, so it cannot shift the indexes the loop works with.
    text.prepend(QStringLiteral("<LI>"));
    // Only a final LF counts as a line break here. "A\r" gets CR LF appended and becomes
    // "<LI>A\r\r\n", and the empty text becomes "<LI>\r\n".
    if (!text.endsWith(QLatin1Char('\n')))
        text.append(QStringLiteral("\r\n"));
    return text;
}

} // namespace

void TestListMarkup::addListItemTags_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("two lines ending in CR LF") << "A\r\nB\r\n"
                                               << "<LI>A\r\n<LI>B\r\n";
    QTest::newRow("last line without a break") << "A\r\nB"
                                               << "<LI>A\r\n<LI>B\r\n";
    QTest::newRow("single line") << "A"
                                 << "<LI>A\r\n";
    QTest::newRow("single line with break") << "A\r\n"
                                            << "<LI>A\r\n";
    QTest::newRow("LF inside a line starts an item") << "A\nB\r\n"
                                                     << "<LI>A\n<LI>B\r\n";
    QTest::newRow("lone CR starts no item") << "A\rB"
                                            << "<LI>A\rB\r\n";
    QTest::newRow("ends with a lone LF") << "A\n"
                                         << "<LI>A\n";
    QTest::newRow("just LF") << "\n"
                             << "<LI>\n";
    QTest::newRow("two LFs") << "\n\n"
                             << "<LI>\n<LI>\n";
    QTest::newRow("ends with CR") << "A\r"
                                  << "<LI>A\r\r\n";
    QTest::newRow("empty") << ""
                           << "<LI>\r\n";
    QTest::newRow("blank lines between") << "A\r\n\r\nB\r\n"
                                         << "<LI>A\r\n<LI>\r\n<LI>B\r\n";
    QTest::newRow("blanks stay") << " A \r\n"
                                 << "<LI> A \r\n";
    QTest::newRow("tags in the text are not special") << "<LI>\r\n"
                                                      << "<LI><LI>\r\n";
}

void TestListMarkup::addListItemTags()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(AddListItemTags(text), expected);
}

void TestListMarkup::lists_data()
{
    QTest::addColumn<bool>("numbered");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    // The rows fit this rule: trim spaces from both ends of the body, tag it as AddListItemTags
    // does, and wrap it in OL or UL lines ended by CR LF. Double spacing marks and tabs pass
    // through unchanged.
    QTest::newRow("unnumbered two lines") << false << "A\r\nB\r\n"
                                          << "<UL>\r\n<LI>A\r\n<LI>B\r\n</UL>\r\n";
    QTest::newRow("numbered two lines") << true << "A\r\nB\r\n"
                                        << "<OL>\r\n<LI>A\r\n<LI>B\r\n</OL>\r\n";
    QTest::newRow("double spacing marks stay") << false << "A<p>\r\nB<p>\r\n"
                                               << "<UL>\r\n<LI>A<p>\r\n<LI>B<p>\r\n</UL>\r\n";
    QTest::newRow("last line without a break gets one") << true << "A\r\nB"
                                                        << "<OL>\r\n<LI>A\r\n<LI>B\r\n</OL>\r\n";
    QTest::newRow("outer blanks trimmed, inner kept") << false << "   A  x\r\nB   "
                                                      << "<UL>\r\n<LI>A  x\r\n<LI>B\r\n</UL>\r\n";
    QTest::newRow("blanks after the last break trimmed") << false << "A\r\n  "
                                                         << "<UL>\r\n<LI>A\r\n</UL>\r\n";
    QTest::newRow("tabs are not trimmed") << false << "\tA\t"
                                          << "<UL>\r\n<LI>\tA\t\r\n</UL>\r\n";
    QTest::newRow("single line one item") << true << "A"
                                          << "<OL>\r\n<LI>A\r\n</OL>\r\n";
    QTest::newRow("blank body numbered") << true << "   "
                                         << "<OL>\r\n<LI>\r\n</OL>\r\n";
    QTest::newRow("blank body unnumbered") << false << ""
                                           << "<UL>\r\n<LI>\r\n</UL>\r\n";
}

void TestListMarkup::lists()
{
    QFETCH(bool, numbered);
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(numbered ? NumberedList(body) : UnnumberedList(body), expected);
}

void TestListMarkup::addListItemTagsMatchesPlainRule()
{
    // A fixed seed makes every run produce the same 3000 bodies, so a failure can be reproduced.
    QRandomGenerator random(20261213);
    // Only A, space, CR and LF are drawn, so bodies are dense in the CR, LF and CR LF runs the
    // markup reacts to. bounded(40) gives lengths 0 to 39, the empty body included.
    const QChar alphabet[]
        = { QLatin1Char('A'), QLatin1Char(' '), QLatin1Char('\r'), QLatin1Char('\n') };
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int length = random.bounded(40);
        for (int i = 0; i < length; ++i)
            text.append(alphabet[random.bounded(4)]);
        // A buffer shared with another string must not be changed by the in-place work.
        const QString original = text;
        // PlainAddListItemTags takes its argument by value and works on its own copy. The next
        // check shows AddListItemTags left the caller's string as it was.
        QCOMPARE(AddListItemTags(text), PlainAddListItemTags(text));
        QCOMPARE(text, original);
    }
}

void TestListMarkup::trimBlanks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Only spaces count as blanks: tabs, CR and LF stay, and a body of nothing but spaces trims to
    // empty.
    QTest::newRow("blanks both ends") << "  a b  "
                                      << "a b";
    QTest::newRow("only blanks") << "    "
                                 << "";
    QTest::newRow("tabs and breaks stay") << " \ta\r\n "
                                          << "\ta\r\n";
    QTest::newRow("empty") << ""
                           << "";
}

void TestListMarkup::trimBlanks()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The result of TrimBlanks is turned into a QString with toString before the comparison.
    QCOMPARE(TrimBlanks(text).toString(), expected);
}

// No widgets are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestListMarkup)
#include "tst_listmarkup.moc"
