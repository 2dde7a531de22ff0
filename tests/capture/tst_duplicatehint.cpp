// The capture dialog's "Already filed" line: which subject files it names for the URL
// in the box, that it follows the box, that it leaves every other control in its order,
// and that it only informs.

#include "capture/capturedialog.h"
#include "common/appstate.h"
#include "common/windowhelpers.h"
#include "find/linkindex.h"
#include "scripteduserinterface.h"
#include "subjects/datadirectory.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Each test gets a fresh data folder holding three subject files and an empty link index from
// init, opens a CaptureDialog on the shared state, and reads the "Already filed" line through
// hintOf.
class TestDuplicateHint : public QObject {
    Q_OBJECT

private slots:
    void init();
    void namesTheFiles_data();
    void namesTheFiles();
    void readsFilesOfOtherPrograms();
    void followsTheUrlBox();
    void keepsTheLayout();
    void onlyInforms();
    void withoutIndexNothing();

private:
    // Writes the bytes under the given name in the data folder, replacing any earlier content; a
    // failed open ends only this helper, so the calling test goes on and fails later on content.
    void write(const QString &name, const QByteArray &content);
    // Yields "<no line>" when the label is absent, so a missing line fails every comparison,
    // including one against an empty hint.
    QString hintOf(QWidget *dialog);
    // Held by pointer so init can drop the previous test's folder and make a new one, keeping
    // files written by one test out of the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared with every dialog a test opens; the dialog's index is the one held here.
    AppState m_state;
    // Collects any message the dialog shows; onlyInforms expects none.
    ScriptedUserInterface m_ui;
};

void TestDuplicateHint::write(const QString &name, const QByteArray &content)
{
    // dataDirectory ends in a slash, so plain concatenation forms the path.
    QFile file(m_state.dataDirectory + name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QString TestDuplicateHint::hintOf(QWidget *dialog)
{
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("lblAlreadyFiled"));
    return label ? label->text() : QStringLiteral("<no line>");
}

void TestDuplicateHint::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_state = AppState();
    // The trailing slash is needed because write and the dialog join names onto this text
    // directly.
    m_state.dataDirectory = m_dir->path() + QStringLiteral("/DATA/");
    QDir().mkpath(m_state.dataDirectory);
    // A new, empty index per test; withoutIndexNothing clears it to check the dialog copes with
    // none.
    m_state.linkIndex = std::make_shared<LinkIndex>();
    m_ui = ScriptedUserInterface();
    write(QStringLiteral("NEWS.URL"), "http://example.com/a,A page\r\n");
    write(QStringLiteral("SPORT.URL"), "HTTP://WWW.EXAMPLE.COM/a/,Same page\r\n");
    write(QStringLiteral("TRAVEL.URL"), "http://example.com/A,Other path\r\n");
    // NEWS is the chosen file, so onlyInforms can check that the hint does not change it.
    m_state.currentFileName = SubjectFilePath(m_state, QStringLiteral("NEWS"));
}

void TestDuplicateHint::namesTheFiles_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("extraFiles");
    QTest::addColumn<QString>("hint");
    QTest::newRow("two files") << "http://www.example.com/a" << 0 << "Already filed in NEWS, SPORT";
    // Path case counts and a trailing slash does not: only TRAVEL matches.
    QTest::newRow("one file") << "http://example.com/A/" << 0 << "Already filed in TRAVEL";
    // No match leaves the line present but empty.
    QTest::newRow("none") << "http://example.com/b" << 0 << "";
    // https and http name the same page here.
    QTest::newRow("https for http")
        << "https://example.com/a" << 0 << "Already filed in NEWS, SPORT";
    // Five files match; EXTRA0 to EXTRA2 come before NEWS and SPORT by name, so those three are
    // named and the other two are counted, as "and 2 more".
    QTest::newRow("more than three")
        << "http://example.com/a" << 3 << "Already filed in EXTRA0, EXTRA1, EXTRA2 and 2 more";
}

void TestDuplicateHint::namesTheFiles()
{
    QFETCH(QString, url);
    QFETCH(int, extraFiles);
    QFETCH(QString, hint);
    // Written before the dialog opens, so the index reads them with the others.
    for (int i = 0; i < extraFiles; ++i)
        write(QStringLiteral("EXTRA%1.URL").arg(i), "http://example.com/a,extra\r\n");
    m_state.captureUrl = url;
    CaptureDialog dialog(m_state, m_ui);
    dialog.show();
    // The index fills after the dialog shows; QTRY_COMPARE keeps processing events until every
    // file is counted, so the hint is judged only on a full index.
    QTRY_COMPARE(m_state.linkIndex->fileCount(), 3 + extraFiles);
    QTRY_COMPARE(hintOf(&dialog), hint);
}

// Files written by other programs (LF line ends, a byte-order mark before the first URL)
// and a URL written escaped or not, with the host in capitals: the same page.
void TestDuplicateHint::readsFilesOfOtherPrograms()
{
    // An LF-only file whose first line is another entry and whose URL has é percent-escaped, under
    // https.
    write(QStringLiteral("LINUX.URL"), "x,X\nhttps://en.example.org/wiki/Caf%C3%A9,Y\n");
    // A byte-order mark, a capitalised host and é as raw UTF-8 bytes.
    write(QStringLiteral("MARKED.URL"), "\xef\xbb\xbfhttp://EN.example.org/wiki/Caf\xc3\xa9,Z\r\n");
    m_state.captureUrl = QString::fromUtf8("http://en.example.org/wiki/Caf\u00e9");
    CaptureDialog dialog(m_state, m_ui);
    dialog.show();
    // The three files from init plus these two.
    QTRY_COMPARE(m_state.linkIndex->fileCount(), 5);
    // Both files match: escaped and raw é, https and http, and host case all compare equal.
    QTRY_COMPARE(hintOf(&dialog), QStringLiteral("Already filed in LINUX, MARKED"));
}

void TestDuplicateHint::followsTheUrlBox()
{
    // A URL filed nowhere, so the line starts empty.
    m_state.captureUrl = QStringLiteral("http://example.com/b");
    CaptureDialog dialog(m_state, m_ui);
    dialog.show();
    QTRY_COMPARE(m_state.linkIndex->fileCount(), 3);
    auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("txtURL"));
    box->setFocus();
    // Key_End clears the select-all, so the following Backspace deletes only the trailing "b".
    QTest::keyClick(box, Qt::Key_End); // the box selects all of itself on focus
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, QStringLiteral("A"));
    QCOMPARE(hintOf(&dialog), QStringLiteral("Already filed in TRAVEL"));
    QTest::keyClicks(box, QStringLiteral("x"));
    QCOMPARE(hintOf(&dialog), QString());
    // A capture made meanwhile is known at the next opening.
    write(QStringLiteral("NEWS.URL"),
        "http://example.com/a,A page\r\nhttp://example.com/Ax,new\r\n\r\n");
    // A second dialog on the same state and index; the NEWS file rewritten above holds the new
    // URL.
    CaptureDialog again(m_state, m_ui);
    again.show();
    QTRY_COMPARE(hintOf(&again), QString());
    // Setting the text programmatically updates the line as typing does.
    again.findChild<QLineEdit *>(QStringLiteral("txtURL"))
        ->setText(QStringLiteral("http://example.com/Ax"));
    // NEWS is named only if the index has read the file as it now stands.
    QTRY_COMPARE(hintOf(&again), QStringLiteral("Already filed in NEWS"));
}

void TestDuplicateHint::keepsTheLayout()
{
    // Geometry is checked without showing the dialog.
    CaptureDialog dialog(m_state, m_ui);
    auto *frame = dialog.findChild<QGroupBox *>(QStringLiteral("Frame3D3"));
    auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("txtURL"));
    auto *line = dialog.findChild<QLabel *>(QStringLiteral("lblAlreadyFiled"));
    QVERIFY(frame && box && line);
    // The line is inside the URL frame, under the box, the width of the box.
    QCOMPARE(line->parentWidget(), frame);
    QVERIFY(line->y() >= box->geometry().bottom());
    // Both values are in the frame's own coordinates, so the line ends within the frame.
    QVERIFY(line->geometry().bottom() < frame->height());
    QCOMPARE(line->x(), box->x());
    QCOMPARE(line->width(), box->width());
    // The box keeps the design rectangle (135, 270, 6180, 285 twips) converted through Twips.
    QCOMPARE(box->geometry(),
        QRect(Twips(135, box), Twips(270, box), Twips(6180, box), Twips(285, box)));
    // Everything below the frame moved down together, by the room the line takes.
    const int room = frame->height() - Twips(690, frame);
    QVERIFY(room >= line->height());
    // The description frame grows in turn for the title suggestion's check box.
    auto *description = dialog.findChild<QGroupBox *>(QStringLiteral("Frame3D1"));
    QVERIFY(description);
    // Frame3D1's growth beyond its 1140-twip design height.
    const int suggestion = description->height() - Twips(1140, description);
    QVERIFY(suggestion >= 0);
    // The dialog is its 3615-twip design height plus both growths.
    QCOMPARE(dialog.height(), Twips(3615, &dialog) + room + suggestion);
    // Design rectangle in twips, then pixels moved down and pixels grown, per control.
    struct Below {
        const char *name;
        QRect twips;
        int moved;
        int grown;
    };
    // The two buttons and Frame3D1 sit under the URL frame and move by room; Frame3D1 also grows
    // by suggestion, so cmdCancel and Frame3D2, lying below it, move by room + suggestion.
    const QList<Below> below = {
        { "cmdSelectBrowser", QRect(135, 855, 1410, 330), room, 0 },
        { "cmdBrowseURLNow", QRect(4860, 855, 1725, 330), room, 0 },
        { "Frame3D1", QRect(135, 1395, 6450, 1140), room, suggestion },
        { "cmdCancel", QRect(135, 3015, 1140, 330), room + suggestion, 0 },
        { "Frame3D2", QRect(1530, 2745, 5055, 735), room + suggestion, 0 },
    };
    for (const auto &control : below) {
        auto *widget = dialog.findChild<QWidget *>(QLatin1String(control.name));
        // Names the control in the failure message when it is missing.
        QVERIFY2(widget, control.name);
        const QRect twips = control.twips;
        // x and width stay as designed; only y shifts and the height grows.
        QCOMPARE(widget->geometry(),
            QRect(Twips(twips.x(), widget), Twips(twips.y(), widget) + control.moved,
                Twips(twips.width(), widget), Twips(twips.height(), widget) + control.grown));
    }
}

void TestDuplicateHint::onlyInforms()
{
    m_state.captureUrl = QStringLiteral("http://example.com/a");
    CaptureDialog dialog(m_state, m_ui);
    dialog.show();
    QTRY_COMPARE(hintOf(&dialog), QStringLiteral("Already filed in NEWS, SPORT"));
    // OK still accepts while the hint names two files.
    dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The URL, the chosen file and the message list are all left as they were.
    QCOMPARE(m_state.captureUrl, QStringLiteral("http://example.com/a"));
    QCOMPARE(m_state.currentFileName, SubjectFilePath(m_state, QStringLiteral("NEWS")));
    QVERIFY(m_ui.messages.isEmpty());
}

void TestDuplicateHint::withoutIndexNothing()
{
    // A null index pointer.
    m_state.linkIndex.reset();
    m_state.captureUrl = QStringLiteral("http://example.com/a");
    CaptureDialog dialog(m_state, m_ui);
    dialog.show();
    // A plain wait, since QTRY_COMPARE against an empty text could pass before the dialog had done
    // anything.
    QTest::qWait(50);
    // Expects the label present and empty; a missing label yields "<no line>" and fails.
    QCOMPARE(hintOf(&dialog), QString());
}

// QTEST_MAIN provides the application object the widgets need.
QTEST_MAIN(TestDuplicateHint)
#include "tst_duplicatehint.moc"
