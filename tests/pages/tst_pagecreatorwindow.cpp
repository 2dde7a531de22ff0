/*
 * Drives PageCreatorWindow through its controls, found by object name. It checks the page the
 * window puts in its box, the files it writes, and the settings and paths it leaves in the shared
 * AppState. init gives every test a fresh temporary data directory holding a two-entry subject
 * file, a reset AppState and ScriptedUserInterface, and a new window built from both; cleanup
 * destroys the window. Dialog answers are queued on the scripted interface before the click that
 * asks for them, and its records of messages and requests are read afterwards. Most tests click
 * Create first, since Save, Open browser and Choose Browser depend on a created page.
 */
#include "browser/browser.h"
#include "capture/entryformat.h"
#include "common/appstate.h"
#include "common/common.h"
#include "common/windowhelpers.h"
#include "pages/pagecreatorwindow.h"
#include "platform/browserconversation.h"
#include "scripteduserinterface.h"
#include "subjects/textboxmarks.h"
#include "testbrowsersupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

// The page creator driven through its controls' names, with a subject file on disk, the
// scripted user interface for messages and dialogs, and the test browser on the test's
// own session bus for "Open browser".
class TestPageCreatorWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensCompactWithDefaults_data();
    void opensCompactWithDefaults();
    void captionsAndPositions_data();
    void captionsAndPositions();
    void focusSelectsAll();
    void create_data();
    void create();
    void createAgainReplacesEdits();
    void createWithoutEntries_data();
    void createWithoutEntries();
    void createWhenPreviewCannotBeWritten();
    void showPageText_data();
    void showPageText();
    void createShowsPageAtStartUnmodified();
    void save_data();
    void save();
    void saveEmptyText();
    void saveKeepsTypedCharacters();
    void saveKeepsCharactersThatAreNoLineBreaks();
    void enterSavesAndEscCloses();
    void listStyleAndSpacingAreSettings();
    void chooseBrowser_data();
    void chooseBrowser();
    void openBrowserShowsEditedPage();
    void openBrowserStartsBrowserAndCloses();
    void openBrowserWithoutBrowserChosen();
    void openBrowserStartFailureKeepsWindowOpen_data();
    void openBrowserStartFailureKeepsWindowOpen();

private:
    // Builds a window over m_state and m_ui with a bus conversation. Tests that change settings
    // before opening call it again to get a window built with them.
    std::unique_ptr<PageCreatorWindow> makeWindow();
    // Looks a control up by object name anywhere below the window and stops the whole run with
    // qFatal when none of type T has that name. A renamed control therefore fails loudly instead
    // of being used through a null pointer.
    template <typename T> T *find(const char *name) const
    {
        T *widget = m_window->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    QByteArray readFile(const QString &path) const;
    void writeFile(const QString &path, const QByteArray &content) const;
    // The preview file that Create writes. dataDirectory ends with a slash, so plain concatenation
    // gives a path inside it.
    QString previewPath() const { return m_state.dataDirectory + QStringLiteral("~htmltst.htm"); }

    // Replaced in each init, so every test gets its own empty directory, which QTemporaryDir
    // removes when destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Settings and paths shared with the window; tests read them back after each action.
    AppState m_state;
    ScriptedUserInterface m_ui;
    // Declared after m_state and m_ui, so when the test object is destroyed the window goes before
    // the state and interface it was built from.
    std::unique_ptr<PageCreatorWindow> m_window;
};

namespace {

// Passed to each window's BrowserConversation as its answer timeout.
constexpr int AnswerTimeout = 10000;

// Two entries, each an address, a comma and a caption. The second caption's run of spaces and
// bracketed suffix reach the page unchanged, as DefaultPage shows.
const QByteArray SubjectText
    = "http://a.example/,Alpha\r\nhttp://b.example/,Beta   [12/13/2026]\r\n";

// The page for SubjectText with the window's defaults and the given heading and subheading.
QString DefaultPage(const QString &heading, const QString &subheading)
{
    // With an empty title the page has no HEAD section. Lines end in LF, as the box shows them,
    // and the only hr is the one after the subheading, the separator that is on by default.
    return QStringLiteral("<HTML>\n<BODY>\n<h1>") + heading + QStringLiteral("</h1>\n<h3>")
        + subheading
        + QStringLiteral("</h3>\n<hr>\n<UL>\n<LI><a href=\"http://a.example/\">Alpha</a>\n"
                         "<LI><a href=\"http://b.example/\">Beta   [12/13/2026]</a>\n</UL>\n"
                         "</BODY>\n</HTML>\n");
}

// Turns box text into the bytes expected on disk: each LF becomes CR LF and the result is Latin-1,
// so it fits only pages whose characters Latin-1 can hold.
QByteArray Crlf(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toLatin1();
}

} // namespace

// The state is reset before the subject file is written and the window made, so no setting or path
// from an earlier test reaches the new window.
void TestPageCreatorWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_state = AppState();
    // The trailing slash matters because file names, such as the preview's, are appended to this
    // directory directly.
    m_state.dataDirectory = m_dir->path() + QLatin1Char('/');
    m_state.currentFileName = m_state.dataDirectory + QStringLiteral("Links.URL");
    writeFile(m_state.currentFileName, SubjectText);
    m_ui = ScriptedUserInterface();
    // Built last, once the subject file exists and the state holds its paths.
    m_window = makeWindow();
}

void TestPageCreatorWindow::cleanup()
{
    // Destroying the window after each test means none is alive when the next init reassigns the
    // state and interface it was built from.
    m_window.reset();
}

std::unique_ptr<PageCreatorWindow> TestPageCreatorWindow::makeWindow()
{
    auto window = std::make_unique<PageCreatorWindow>(m_state, m_ui);
    window->setConversation(std::make_unique<BrowserConversation>(AnswerTimeout));
    return window;
}

QByteArray TestPageCreatorWindow::readFile(const QString &path) const
{
    QFile file(path);
    // A file that cannot be opened reads as the marker "<missing>", so a missing file never equals
    // an expected empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void TestPageCreatorWindow::writeFile(const QString &path, const QByteArray &content) const
{
    QFile file(path);
    // A failed open or a short write aborts the whole run, since every later check would rest on
    // that file.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

void TestPageCreatorWindow::opensCompactWithDefaults_data()
{
    // The flags are qint16, 0 for off and -1 for on, the values the window writes back when the
    // options are clicked.
    QTest::addColumn<qint16>("numbered");
    QTest::addColumn<qint16>("doubleSpace");
    QTest::newRow("unnumbered, single") << qint16(0) << qint16(0);
    QTest::newRow("numbered, double") << qint16(-1) << qint16(-1);
}

void TestPageCreatorWindow::opensCompactWithDefaults()
{
    QFETCH(qint16, numbered);
    QFETCH(qint16, doubleSpace);
    m_state.numberedListFlag = numbered;
    m_state.doubleSpaceFlag = doubleSpace;
    m_state.currentPageFile = QStringLiteral("/some/earlier/page.htm");
    // The date is taken before and after building the window, so a clock change between the two
    // still matches one of them.
    const QString dateBefore = GeneralDateText(SystemClock(), LocaleDateFormats());
    m_window = makeWindow();
    const QString dateAfter = GeneralDateText(SystemClock(), LocaleDateFormats());
    // Placed as every form is, then moved up by a third of what it grows when expanded
    // (the outer heights: the frame is a typical one before the window is shown).
    const QRect screen = m_window->screen()->geometry();
    const int frame = Twips(405);
    const QPointF placed
        = PlaceFormPosition(screen.width(), screen.height(), Twips(5655), Twips(3120));
    // Integer division rounds the third down. The check below allows one pixel for that and for
    // the rounding of the placed top.
    const int expectedTop = qRound(placed.y()) - (Twips(5490) - (Twips(3120) + frame)) / 3;
    QVERIFY(qAbs(m_window->y() - expectedTop) <= 1);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), WaitLimitMs));

    QCOMPARE(m_window->objectName(), QStringLiteral("frmAutoPageCreate"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("URL Vorrel 95 - WWW Page Creator"));
    QCOMPARE(m_window->size(), QSize(Twips(5655), Twips(3120)));
    // Equal minimum and maximum sizes fix the window at its compact size.
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize()); // not resizable
    QVERIFY(!find<QPushButton>("cmdSave")->isEnabled());
    QVERIFY(!find<QPushButton>("cmdBrowser")->isEnabled());
    // By default the separator after the main heading is off and the one after the subheading is
    // on.
    QVERIFY(!find<QCheckBox>("chkSeparator_0")->isChecked());
    QVERIFY(find<QCheckBox>("chkSeparator_1")->isChecked());
    QCOMPARE(find<QLineEdit>("txtHeading1")->text(), QStringLiteral("Links"));
    // The same general date as a capture's date stamp.
    const QString subheading = find<QLineEdit>("txtSubHead")->text();
    QVERIFY2(subheading == dateBefore || subheading == dateAfter, qPrintable(subheading));
    // Any nonzero flag shows as checked, so -1 checks Numbered and Double Space.
    QCOMPARE(find<QRadioButton>("optNumbered")->isChecked(), numbered != 0);
    QCOMPARE(find<QRadioButton>("optUnnumbered")->isChecked(), numbered == 0);
    QCOMPARE(find<QCheckBox>("chkUseSpaces")->isChecked(), doubleSpace != 0);
    QVERIFY(find<QPlainTextEdit>("Text1")->toPlainText().isEmpty());
    // Opening changes no setting and keeps the current page file.
    QCOMPARE(m_state.numberedListFlag, numbered);
    QCOMPARE(m_state.doubleSpaceFlag, doubleSpace);
    QCOMPARE(m_state.currentPageFile, QStringLiteral("/some/earlier/page.htm"));
    QVERIFY(m_ui.messages.isEmpty());
}

// Rectangles are in twips and converted with Twips in the test. As widget geometry they are
// relative to each control's parent, so several sit near the origin of their container. An
// ampersand marks a caption's Alt letter, so Label2 carries the Alt+H that create uses.
void TestPageCreatorWindow::captionsAndPositions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");

    QTest::newRow("Label3") << "Label3"
                            << "Document Title:" << QRect(120, 60, 1395, 195);
    QTest::newRow("txtTitle") << "txtTitle"
                              << "" << QRect(105, 300, 3915, 300);
    QTest::newRow("Label4") << "Label4"
                            << "Main Heading:" << QRect(105, 30, 1275, 195);
    QTest::newRow("txtHeading1") << "txtHeading1"
                                 << "" << QRect(120, 240, 3900, 285);
    QTest::newRow("chkSeparator_0") << "chkSeparator_0"
                                    << "Horizontal L&ine" << QRect(1680, 540, 1575, 195);
    QTest::newRow("Label5") << "Label5"
                            << "Subheading:" << QRect(120, 570, 1095, 195);
    QTest::newRow("txtSubHead") << "txtSubHead"
                                << "" << QRect(120, 780, 3915, 315);
    QTest::newRow("chkSeparator_1") << "chkSeparator_1"
                                    << "Horizontal &Line" << QRect(1680, 1125, 1515, 195);
    QTest::newRow("optUnnumbered") << "optUnnumbered"
                                   << "&Unnumbered List" << QRect(45, 135, 1695, 195);
    QTest::newRow("optNumbered") << "optNumbered"
                                 << "&Numbered List" << QRect(1935, 135, 1515, 195);
    QTest::newRow("chkUseSpaces") << "chkUseSpaces"
                                  << "&Double Space" << QRect(3780, 150, 1515, 255);
    QTest::newRow("cmdCreateInvisible") << "cmdCreateInvisible"
                                        << "Command1" << QRect(2400, 3780, 915, 375);
    QTest::newRow("Text1") << "Text1"
                           << "" << QRect(120, 3675, 5415, 1320);
    QTest::newRow("Label2") << "Label2"
                            << "Create &HTML Page" << QRect(90, 1035, 1035, 435);
    QTest::newRow("cmdCreatePage") << "cmdCreatePage"
                                   << "" << QRect(60, 60, 1035, 915);
    QTest::newRow("cmdSave") << "cmdSave"
                             << "&Save HTML file ..." << QRect(3825, 3240, 1710, 330);
    QTest::newRow("cmdExit") << "cmdExit"
                             << "E&xit" << QRect(4380, 1680, 1155, 675);
    QTest::newRow("cmdBrowser") << "cmdBrowser"
                                << "&Open browser" << QRect(2385, 3240, 1335, 330);
    QTest::newRow("cmdChooseBrowser") << "cmdChooseBrowser"
                                      << "&Choose Browser..." << QRect(120, 3240, 1755, 330);
    QTest::newRow("p3dTitles") << "p3dTitles"
                               << "" << QRect(120, 60, 4140, 795);
    QTest::newRow("p3dText") << "p3dText"
                             << "" << QRect(120, 960, 4155, 1395);
    QTest::newRow("p3dURL") << "p3dURL"
                            << "" << QRect(120, 2460, 5415, 555);
    QTest::newRow("Frame3D1") << "Frame3D1"
                              << "" << QRect(135, 45, 3480, 375);
    QTest::newRow("Panel3D1") << "Panel3D1"
                              << "" << QRect(4380, 60, 1155, 1515);
}

void TestPageCreatorWindow::captionsAndPositions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    // Only buttons and labels carry captions here; any other control must have an empty caption in
    // its row.
    const QWidget *widget = find<QWidget>(name.toLatin1().constData());
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        QCOMPARE(button->text(), caption);
    else if (const auto *label = qobject_cast<const QLabel *>(widget))
        QCOMPARE(label->text(), caption);
    else
        QVERIFY(caption.isEmpty());
    QCOMPARE(widget->geometry(),
        QRect(Twips(twips.x()), Twips(twips.y()), Twips(twips.width()), Twips(twips.height())));
    // Every caption fits its control.
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        // Push buttons are exempt, and other buttons may need up to two pixels more than their
        // width.
        QVERIFY2(button->sizeHint().width() <= widget->width() + 2
                || qobject_cast<const QPushButton *>(button),
            qPrintable(QStringLiteral("%1 needs %2 px, has %3")
                           .arg(name)
                           .arg(button->sizeHint().width())
                           .arg(widget->width())));
    }
    // Word-wrapped labels are exempt, since their text may take more than one line.
    if (const auto *label = qobject_cast<const QLabel *>(widget); label && !label->wordWrap())
        QVERIFY(label->sizeHint().width() <= widget->width());
}

void TestPageCreatorWindow::focusSelectsAll()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), WaitLimitMs));
    // Each box gets text, loses its selection and gives focus away first. The full selection can
    // then only come from the focus the box takes afterwards.
    for (const char *name : { "txtTitle", "txtHeading1", "txtSubHead" }) {
        auto *box = find<QLineEdit>(name);
        box->setText(QStringLiteral("some text"));
        box->deselect();
        find<QPushButton>("cmdExit")->setFocus();
        box->setFocus(Qt::OtherFocusReason);
        QCOMPARE(box->selectedText(), QStringLiteral("some text"));
    }
}

void TestPageCreatorWindow::create_data()
{
    // The trigger chooses between a mouse click on cmdCreatePage and Alt+H, the shortcut in
    // Label2's caption.
    QTest::addColumn<int>("trigger");
    QTest::newRow("create button") << 0;
    QTest::newRow("Alt+H of its label") << 2;
}

void TestPageCreatorWindow::create()
{
    QFETCH(int, trigger);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), WaitLimitMs));
    // The window is made active because the Alt+H shortcut only reaches an active window.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), WaitLimitMs));
    // The compact outer height is taken before Create; the expanded height must exceed it.
    const int compactOuter = m_window->frameGeometry().height();
    find<QLineEdit>("txtSubHead")->setText(QStringLiteral("Today"));

    if (trigger == 2) {
        QTest::keyClick(m_window.get(), Qt::Key_H, Qt::AltModifier);
        // QTRY_VERIFY polls until the window reports it has expanded, giving the shortcut time to
        // be handled.
        QTRY_VERIFY(m_window->isExpanded());
    } else {
        QTest::mouseClick(find<QPushButton>("cmdCreatePage"), Qt::LeftButton);
    }

    const QString page = DefaultPage(QStringLiteral("Links"), QStringLiteral("Today"));
    QCOMPARE(find<QPlainTextEdit>("Text1")->toPlainText(), page);
    QVERIFY(m_window->isExpanded());
    QVERIFY(m_window->frameGeometry().height() > compactOuter);
    // The expanded height must at least hold Text1, whose top plus height is 3675 + 1320 twips.
    QVERIFY(m_window->height() >= Twips(3675 + 1320));
    QVERIFY(find<QPushButton>("cmdSave")->isEnabled());
    QVERIFY(find<QPushButton>("cmdBrowser")->isEnabled());
    // The preview: the page and the line break the writer adds.
    QCOMPARE(m_state.currentPageFile, previewPath());
    // On disk each LF is CR LF and the writer adds one more CR LF, so the file ends with an empty
    // line after </HTML>.
    QCOMPARE(readFile(previewPath()), Crlf(page) + "\r\n");
    QVERIFY(readFile(previewPath()).endsWith("</HTML>\r\n\r\n"));
    QVERIFY(m_ui.messages.isEmpty());
}

void TestPageCreatorWindow::createAgainReplacesEdits()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), WaitLimitMs));
    find<QLineEdit>("txtSubHead")->setText(QStringLiteral("S"));
    auto *text1 = find<QPlainTextEdit>("Text1");
    QTest::mouseClick(find<QPushButton>("cmdCreatePage"), Qt::LeftButton);
    // Taken after the first Create, so the second can be checked for not growing the window again.
    const int expandedHeight = m_window->height();
    // A page saved elsewhere, then edited and created again.
    m_state.currentPageFile = m_dir->filePath(QStringLiteral("saved.htm"));
    text1->setPlainText(QStringLiteral("edited"));
    find<QLineEdit>("txtTitle")->setText(QStringLiteral("T"));
    QTest::mouseClick(find<QPushButton>("cmdCreatePage"), Qt::LeftButton);

    // The non-empty title now adds a HEAD section, so the box holds a newly built page, not the
    // edit.
    QVERIFY(text1->toPlainText().startsWith(QStringLiteral("<HTML>\n<HEAD>\n<title>T</title>\n")));
    QCOMPARE(m_window->height(), expandedHeight);
    // Create moves the current page file back to the preview even after a page was saved
    // elsewhere.
    QCOMPARE(m_state.currentPageFile, previewPath());
    QCOMPARE(readFile(previewPath()), Crlf(text1->toPlainText()) + "\r\n");
}

void TestPageCreatorWindow::createWithoutEntries_data()
{
    // The message names the current file as the program holds it, however it is stored.
    QTest::addColumn<QString>("stored");
    QTest::newRow("stored as named") << "Links.URL";
    QTest::newRow("stored in other letters") << "links.url";
}

void TestPageCreatorWindow::createWithoutEntries()
{
    QFETCH(QString, stored);
    // The subject file is replaced by one with no usable entry: blank lines and a caption without
    // an address.
    QVERIFY(QFile::remove(m_state.currentFileName));
    writeFile(m_state.dataDirectory + stored, "\r\n   \r\n,no url\r\n");
    find<QLineEdit>("txtSubHead")->setText(QString());
    QTest::mouseClick(find<QPushButton>("cmdCreatePage"), Qt::LeftButton);

    QCOMPARE(m_ui.messages.size(), 1);
    QCOMPARE(m_ui.lastMessage().title, QStringLiteral("HTML ASSISTANT"));
    QCOMPARE(m_ui.lastMessage().text,
        m_state.currentFileName + QStringLiteral(" could not be converted to HTML."));
    // Everything goes on as with a list.
    const QString skeleton
        = QStringLiteral("<HTML>\n<BODY>\n<h1>Links</h1>\n<hr>\n</BODY>\n</HTML>\n");
    // With the subheading empty its h3 line is left out, but the second separator's hr still
    // appears, and no list is added.
    QCOMPARE(find<QPlainTextEdit>("Text1")->toPlainText(), skeleton);
    QVERIFY(m_window->isExpanded());
    QVERIFY(find<QPushButton>("cmdBrowser")->isEnabled());
    QCOMPARE(readFile(previewPath()), Crlf(skeleton) + "\r\n");
}

void TestPageCreatorWindow::createWhenPreviewCannotBeWritten()
{
    // The data directory names a folder that does not exist, so the preview cannot be written.
    m_state.dataDirectory = m_dir->filePath(QStringLiteral("gone")) + QLatin1Char('/');
    m_state.currentPageFile = QStringLiteral("/earlier.htm");
    QTest::mouseClick(find<QPushButton>("cmdCreatePage"), Qt::LeftButton);

    QCOMPARE(m_ui.messageTexts(), QStringList{ QStringLiteral("Error: 76. Path not found") });
    // The page is still built and shown and Save stays usable. Only Open browser stays disabled,
    // and the current page file keeps its earlier value.
    QVERIFY(!find<QPlainTextEdit>("Text1")->toPlainText().isEmpty());
    QVERIFY(m_window->isExpanded());
    QVERIFY(find<QPushButton>("cmdSave")->isEnabled());
    QVERIFY(!find<QPushButton>("cmdBrowser")->isEnabled());
    QCOMPARE(m_state.currentPageFile, QStringLiteral("/earlier.htm"));
}

void TestPageCreatorWindow::showPageText_data()
{
    // The page as a file holds it, and the box's raw text: a paragraph separator per line
    // break, a lone LF or CR and the separators shown as their marks.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("raw");

    const QString ps(QChar::ParagraphSeparator);
    const QString mark(QChar(0x240A));
    // Each CR LF is one block break, so "<UL>\r\n<LI>a\r\n</UL>\r\n" gives three separators and an
    // empty last block.
    QTest::newRow("CR LF lines") << "<UL>\r\n<LI>a\r\n</UL>\r\n"
                                 << "<UL>" + ps + "<LI>a" + ps + "</UL>" + ps;
    QTest::newRow("empty lines") << "\r\n\r\na\r\n" << ps + ps + "a" + ps;
    QTest::newRow("lone LF inside a line") << "<LI>a\nb\r\n"
                                           << "<LI>a" + mark + "b" + ps;
    QTest::newRow("lone LF first") << "\na\r\n" << mark + "a" + ps;
    QTest::newRow("lone LF after CR LF") << "a\r\n\nb"
                                         << "a" + ps + mark + "b";
    const QString cr(QChar(0x240D));
    QTest::newRow("lone CR") << "a\rb\r\n"
                             << "a" + cr + "b" + ps;
    QTest::newRow("CR before CR LF") << "a\r\r\nb"
                                     << "a" + cr + ps + "b";
    QTest::newRow("CR last") << "a\r"
                             << "a" + cr;
    // Line and paragraph separators in the page show as other marks, and the two noncharacters as
    // replacement characters, yet TextFromBox must still return the page.
    QTest::newRow("separators and noncharacters")
        << QStringLiteral("a\u00A0\u240A\u2028b\u2029\uFDD0\uFDD1")
        << QStringLiteral("a\u00A0\u240A\u2424b\u00B6\uFFFD\uFFFD");
    QTest::newRow("nothing") << ""
                             << "";
}

void TestPageCreatorWindow::showPageText()
{
    QFETCH(QString, page);
    QFETCH(QString, raw);
    auto *text1 = find<QPlainTextEdit>("Text1");
    // Text is put in first, so the checks show that ShowPageText replaces it.
    text1->setPlainText(QStringLiteral("before"));

    ShowPageText(text1, page);

    QCOMPARE(text1->document()->toRawText(), raw);
    // A document has one more block than block breaks, so three separators mean four blocks.
    QCOMPARE(text1->blockCount(), int(raw.count(QChar::ParagraphSeparator)) + 1);
    // The box gives back exactly the page it was given.
    QCOMPARE(TextFromBox(text1), page);
}

void TestPageCreatorWindow::createShowsPageAtStartUnmodified()
{
    QByteArray subject;
    // Sixty entries make the page taller than the box, so typing at its end scrolls it.
    for (int i = 0; i < 60; ++i)
        subject += "http://a.example/" + QByteArray::number(i) + ",Entry\r\n";
    writeFile(m_state.currentFileName, subject);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), WaitLimitMs));
    auto *text1 = find<QPlainTextEdit>("Text1");
    auto *create = find<QPushButton>("cmdCreatePage");
    QTest::mouseClick(create, Qt::LeftButton);
    const QString page = text1->toPlainText();
    // The user works at the end of the page, then creates it again.
    text1->setFocus();
    QTest::keyClick(text1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(text1, QStringLiteral("typed"));
    QVERIFY(text1->verticalScrollBar()->value() > 0);
    QVERIFY(text1->document()->isModified());
    // The second Create runs while the box is scrolled, modified and holding undo steps.
    QTest::mouseClick(create, Qt::LeftButton);

    QCOMPARE(text1->toPlainText(), page);
    QCOMPARE(text1->textCursor().position(), 0);
    QCOMPARE(text1->verticalScrollBar()->value(), 0);
    QVERIFY(!text1->document()->isModified());
    // Nothing to undo: not the page, not the typing before it.
    QVERIFY(!text1->document()->isUndoAvailable());
    text1->setFocus();
    // Typing after it makes the first undo step, so one Ctrl+Z brings back the created page and
    // the unmodified state, with nothing left to undo.
    QTest::keyClicks(text1, QStringLiteral("x"));
    QCOMPARE(text1->toPlainText(), QLatin1Char('x') + page);
    QVERIFY(text1->document()->isModified());
    QTest::keyClick(text1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text1->toPlainText(), page);
    QVERIFY(!text1->document()->isModified());
    QVERIFY(!text1->document()->isUndoAvailable());
}

void TestPageCreatorWindow::save_data()
{
    QTest::addColumn<QString>("answer"); // the name picked in the dialog, relative to the folder
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("error");

    // An empty answer queues an empty path, the cancelled case. Links.URL replaces the subject
    // file itself, and gone/page.htm names a folder that does not exist.
    QTest::newRow("with extension") << "page.htm" << true << QString();
    QTest::newRow("without extension stays without") << "page" << true << QString();
    QTest::newRow("replaces an existing file") << "Links.URL" << true << QString();
    QTest::newRow("cancelled") << QString() << false << QString();
    QTest::newRow("folder missing") << "gone/page.htm" << false << "Error: 76. Path not found";
}

void TestPageCreatorWindow::save()
{
    QFETCH(QString, answer);
    QFETCH(bool, written);
    QFETCH(QString, error);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), WaitLimitMs));
    // Create comes first, since Save is disabled until a page exists.
    QTest::mouseClick(find<QPushButton>("cmdCreatePage"), Qt::LeftButton);
    auto *text1 = find<QPlainTextEdit>("Text1");
    // Blanks typed around the page are not saved; the line breaks are.
    text1->setPlainText(QStringLiteral("   <HTML>edited</HTML>\n  "));
    const QString path = answer.isEmpty() ? QString() : m_dir->filePath(answer);
    m_ui.saveAnswers.enqueue(path);
    QTest::mouseClick(find<QPushButton>("cmdSave"), Qt::LeftButton);

    QCOMPARE(m_ui.saveRequests.size(), 1);
    const UserInterface::FileDialogRequest &request = m_ui.saveRequests.constFirst();
    QCOMPARE(request.title, QStringLiteral("Save HTML File as..."));
    QCOMPARE(request.filter, QStringLiteral("HTML file (*.htm)|*.htm"));
    QCOMPARE(request.filterIndex, 1);
    QVERIFY(request.hideReadOnly && request.pathMustExist && request.noChangeDirectory);
    QVERIFY(!request.fileMustExist);
    // The dialog asks before replacing an existing file.
    QVERIFY(request.overwritePrompt);
    QVERIFY(request.fileName.isEmpty());
    QCOMPARE(request.initialDirectory, m_state.dataDirectory);

    if (written) {
        // From "   <HTML>edited</HTML>\n  " the outer spaces go, the LF becomes CR LF and the
        // writer adds a final CR LF.
        QCOMPARE(readFile(path), QByteArray("<HTML>edited</HTML>\r\n\r\n"));
        QCOMPARE(m_state.currentPageFile, path);
    } else {
        // When nothing is written, the preview set by Create stays the current page file.
        QCOMPARE(m_state.currentPageFile, previewPath());
        QVERIFY(path.isEmpty() || !QFile::exists(path));
    }
    QCOMPARE(m_ui.messageTexts(), error.isEmpty() ? QStringList() : QStringList{ error });
    // Open browser stays enabled whatever the save did.
    QVERIFY(find<QPushButton>("cmdBrowser")->isEnabled());
}

void TestPageCreatorWindow::saveEmptyText()
{
    QTest::mouseClick(find<QPushButton>("cmdCreatePage"), Qt::LeftButton);
    // Text of spaces only counts as empty, so no save dialog is asked for.
    find<QPlainTextEdit>("Text1")->setPlainText(QStringLiteral("    "));
    QTest::mouseClick(find<QPushButton>("cmdSave"), Qt::LeftButton);
    QCOMPARE(m_ui.messages.size(), 1);
    QCOMPARE(m_ui.lastMessage().icon, UserInterface::Icon::Exclamation);
    QCOMPARE(m_ui.lastMessage().title, QStringLiteral("URL VORREL"));
    QCOMPARE(
        m_ui.lastMessage().text, QStringLiteral("No text available. There is nothing to save!"));
    QVERIFY(m_ui.saveRequests.isEmpty());
}

void TestPageCreatorWindow::saveKeepsTypedCharacters()
{
    QTest::mouseClick(find<QPushButton>("cmdCreatePage"), Qt::LeftButton);
    // A no-break space stays one; it is not a blank to trim or to write.
    find<QPlainTextEdit>("Text1")->setPlainText(QStringLiteral("<HTML>a\u00a0b\n</HTML>\u00a0"));
    const QString path = m_dir->filePath(QStringLiteral("typed.htm"));
    m_ui.saveAnswers.enqueue(path);
    QTest::mouseClick(find<QPushButton>("cmdSave"), Qt::LeftButton);
    // The literal is split after \xa0 because a hex escape would otherwise take in the following
    // b. The no-break space is saved as that single byte.
    QCOMPARE(readFile(path),
        QByteArray("<HTML>a\xa0"
                   "b\r\n</HTML>\xa0\r\n"));
    QVERIFY(m_ui.messages.isEmpty());
}

// Characters the text box would make line breaks of, from the subject file and typed in
// a heading, reach the saved page as the characters they are.
void TestPageCreatorWindow::saveKeepsCharactersThatAreNoLineBreaks()
{
    // Written as UTF-8 so the line and paragraph separators and the two noncharacters reach the
    // caption as they are.
    writeFile(m_state.currentFileName,
        QStringLiteral("http://a.example/,x\u2028y\u2029z\uFDD0\uFDD1\r\n").toUtf8());
    find<QLineEdit>("txtHeading1")->setText(QStringLiteral("A\u2028B\rC"));
    QTest::mouseClick(find<QPushButton>("cmdCreatePage"), Qt::LeftButton);
    const QString path = m_dir->filePath(QStringLiteral("kept.htm"));
    m_ui.saveAnswers.enqueue(path);
    QTest::mouseClick(find<QPushButton>("cmdSave"), Qt::LeftButton);
    const QByteArray saved = readFile(path);
    // Each of these characters is saved as a decimal character reference to the same code point,
    // while the CR in the heading is written as it is.
    QVERIFY2(saved.contains("<h1>A&#8232;B\rC</h1>\r\n"), saved.constData());
    QVERIFY2(saved.contains(">x&#8232;y&#8233;z&#64976;&#64977;</a>\r\n"), saved.constData());
    // The preview that Create wrote holds the same bytes as the saved file.
    QCOMPARE(readFile(previewPath()), saved);
}

void TestPageCreatorWindow::enterSavesAndEscCloses()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), WaitLimitMs));
    auto *title = find<QLineEdit>("txtTitle");
    // Enter does nothing while Save is disabled.
    QTest::keyClick(title, Qt::Key_Return);
    QVERIFY(m_ui.saveRequests.isEmpty());
    QVERIFY(m_window->isVisible());

    QTest::mouseClick(find<QPushButton>("cmdCreatePage"), Qt::LeftButton);
    title->setFocus();
    // After Create, Return in a line box triggers Save, which asks for a file.
    QTest::keyClick(title, Qt::Key_Return);
    QCOMPARE(m_ui.saveRequests.size(), 1);

    // Escape closes the window as a rejected dialog.
    QTest::keyClick(title, Qt::Key_Escape);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_window->result(), int(QDialog::Rejected));
}

void TestPageCreatorWindow::listStyleAndSpacingAreSettings()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), WaitLimitMs));
    // Clicking an option writes its flag to the state at once, -1 for on.
    QTest::mouseClick(find<QRadioButton>("optNumbered"), Qt::LeftButton);
    QCOMPARE(m_state.numberedListFlag, qint16(-1));
    QTest::mouseClick(find<QCheckBox>("chkUseSpaces"), Qt::LeftButton);
    QCOMPARE(m_state.doubleSpaceFlag, qint16(-1));
    // Both separators flip: the one after the heading turns on, the one after the subheading turns
    // off.
    QTest::mouseClick(find<QCheckBox>("chkSeparator_0"), Qt::LeftButton);
    QTest::mouseClick(find<QCheckBox>("chkSeparator_1"), Qt::LeftButton);

    // The page follows the choices.
    QTest::mouseClick(find<QPushButton>("cmdCreatePage"), Qt::LeftButton);
    const QString page = find<QPlainTextEdit>("Text1")->toPlainText();
    QVERIFY(page.contains(QStringLiteral("<h1>Links</h1>\n<hr>\n<h3>")));
    QVERIFY(page.contains(
        QStringLiteral("</h3>\n<OL>\n<LI><a href=\"http://a.example/\">Alpha</a><p>\n")));

    // Closed without saving: the settings stay, the line boxes start afresh.
    QTest::mouseClick(find<QPushButton>("cmdExit"), Qt::LeftButton);
    QVERIFY(!m_window->isVisible());
    m_window = makeWindow();
    QVERIFY(find<QRadioButton>("optNumbered")->isChecked());
    QVERIFY(find<QCheckBox>("chkUseSpaces")->isChecked());
    QVERIFY(!find<QCheckBox>("chkSeparator_0")->isChecked());
    QVERIFY(find<QCheckBox>("chkSeparator_1")->isChecked());

    // Clicking back writes 0 to both flags.
    QTest::mouseClick(find<QRadioButton>("optUnnumbered"), Qt::LeftButton);
    QTest::mouseClick(find<QCheckBox>("chkUseSpaces"), Qt::LeftButton);
    QCOMPARE(m_state.numberedListFlag, qint16(0));
    QCOMPARE(m_state.doubleSpaceFlag, qint16(0));
}

void TestPageCreatorWindow::chooseBrowser_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("noDdeAfter");
    // A browser path different from the stored one clears browserNoDDE. Choosing the same path
    // again, or cancelling with an empty answer, keeps it set.
    QTest::newRow("another browser clears the flag") << "/usr/bin/yes"
                                                     << "/usr/bin/true"
                                                     << "/usr/bin/true" << false;
    QTest::newRow("the same browser keeps it") << "/usr/bin/yes"
                                               << "/usr/bin/yes"
                                               << "/usr/bin/yes" << true;
    QTest::newRow("cancelled keeps it") << "/usr/bin/yes"
                                        << ""
                                        << "/usr/bin/yes" << true;
    QTest::newRow("first choice") << ""
                                  << "/usr/bin/true"
                                  << "/usr/bin/true" << false;
}

void TestPageCreatorWindow::chooseBrowser()
{
    QFETCH(QString, before);
    QFETCH(QString, answer);
    QFETCH(QString, after);
    QFETCH(bool, noDdeAfter);
    // browserNoDDE starts set in every row, so the rows show when choosing clears it.
    m_state.browserPath = before;
    m_state.browserNoDDE = true;
    // The button is below the line: shown once a page is created.
    QTest::mouseClick(find<QPushButton>("cmdCreatePage"), Qt::LeftButton);
    QVERIFY(find<QPushButton>("cmdChooseBrowser")->isVisibleTo(m_window.get()));
    m_ui.openAnswers.enqueue(answer);
    QTest::mouseClick(find<QPushButton>("cmdChooseBrowser"), Qt::LeftButton);
    QCOMPARE(m_ui.openRequests.size(), 1);
    // The dialog's title names the current browser when one is stored.
    QCOMPARE(m_ui.openRequests.constFirst().title,
        before.isEmpty() ? QStringLiteral("Select Browser")
                         : QStringLiteral("Current browser: ") + before);
    QCOMPARE(m_state.browserPath, after);
    QCOMPARE(m_state.browserNoDDE, noDdeAfter);
    QVERIFY(m_ui.messages.isEmpty());
}

void TestPageCreatorWindow::openBrowserShowsEditedPage()
{
    TestBrowser browser;
    QVERIFY(browser.isValid());
    m_state.browserPath = browser.install(QStringLiteral("pagebrowser"));
    // The test browser is running before the click, so it answers the window's requests on the
    // bus.
    QVERIFY(browser.startRunning(m_state.browserPath));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), WaitLimitMs));
    QTest::mouseClick(find<QPushButton>("cmdCreatePage"), Qt::LeftButton);
    find<QPlainTextEdit>("Text1")->setPlainText(QStringLiteral(" <HTML>edited</HTML>\n "));

    QTest::mouseClick(find<QPushButton>("cmdBrowser"), Qt::LeftButton);

    // The edited box text, trimmed and with CR LF breaks, is written to the preview before the
    // browser is asked to show it.
    QCOMPARE(readFile(previewPath()), QByteArray("<HTML>edited</HTML>\r\n\r\n"));
    const QList<TestBrowser::Record> requests = browser.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).topic, QStringLiteral("WWW_Activate"));
    QCOMPARE(requests.at(1).topic, QStringLiteral("WWW_OpenURL"));
    // The open request's item is the preview's page address followed by a fixed suffix.
    QCOMPARE(requests.at(1).item, PageAddress(previewPath()) + QStringLiteral(",,0xFFFFFFFF,0x3"));
    QVERIFY(m_ui.messages.isEmpty());
    // Delivered: the page creator closes.
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_window->result(), int(QDialog::Accepted));
}

void TestPageCreatorWindow::openBrowserStartsBrowserAndCloses()
{
    TestBrowser browser;
    QVERIFY(browser.isValid());
    // Installed but not started before the click.
    m_state.browserPath = browser.install(QStringLiteral("notrunning"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), WaitLimitMs));
    QTest::mouseClick(find<QPushButton>("cmdCreatePage"), Qt::LeftButton);
    m_ui.saveAnswers.enqueue(m_dir->filePath(QStringLiteral("mine.htm")));
    QTest::mouseClick(find<QPushButton>("cmdSave"), Qt::LeftButton);

    QTest::mouseClick(find<QPushButton>("cmdBrowser"), Qt::LeftButton);

    QVERIFY(browser.waitForStarts(1));
    // It is started with its own path and the address of the page just saved, not the preview,
    // since Save made that file the current page file.
    QCOMPARE(browser.starts().constFirst().arguments,
        (QStringList{
            m_state.browserPath, PageAddress(m_dir->filePath(QStringLiteral("mine.htm"))) }));
    QVERIFY(m_ui.messages.isEmpty());
    QVERIFY(!m_window->isVisible());
}

void TestPageCreatorWindow::openBrowserWithoutBrowserChosen()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), WaitLimitMs));
    QTest::mouseClick(find<QPushButton>("cmdCreatePage"), Qt::LeftButton);
    // The user is asked for a browser and cancels: nothing happens, the window stays.
    QTest::mouseClick(find<QPushButton>("cmdBrowser"), Qt::LeftButton);
    // No browser is stored, so Open browser first asks for one; no answer is queued for that
    // request.
    QCOMPARE(m_ui.openRequests.size(), 1);
    QCOMPARE(m_ui.openRequests.constFirst().title, QStringLiteral("Select Browser"));
    QVERIFY(m_state.browserPath.isEmpty());
    QVERIFY(m_ui.messages.isEmpty());
    QVERIFY(m_window->isVisible());
}

void TestPageCreatorWindow::openBrowserStartFailureKeepsWindowOpen_data()
{
    QTest::addColumn<bool>("noDde");
    QTest::addColumn<QString>("title");
    // With browserNoDDE set the browser is started at once; otherwise the bus is tried first. Both
    // paths report the same text under different titles.
    QTest::newRow("started directly") << true << "URL Vorrel";
    QTest::newRow("started after nobody answered on the bus") << false << "URL VORREL 95";
}

void TestPageCreatorWindow::openBrowserStartFailureKeepsWindowOpen()
{
    QFETCH(bool, noDde);
    QFETCH(QString, title);
    // A chosen "browser" that is no program at all.
    m_state.browserPath = m_dir->filePath(QStringLiteral("hostname"));
    writeFile(m_state.browserPath, "not a program\n");
    m_state.browserNoDDE = noDde;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), WaitLimitMs));
    QTest::mouseClick(find<QPushButton>("cmdCreatePage"), Qt::LeftButton);

    QTest::mouseClick(find<QPushButton>("cmdBrowser"), Qt::LeftButton);

    QCOMPARE(m_ui.messageTexts(),
        QStringList{ QStringLiteral(
            "Error starting browser. If your browser is running, close it and try again.") });
    QCOMPARE(m_ui.lastMessage().title, title);
    QCOMPARE(m_ui.lastMessage().icon, UserInterface::Icon::Exclamation);
    QVERIFY(m_window->isVisible());
    // The page was written all the same, ready for the next try.
    QCOMPARE(readFile(previewPath()), Crlf(find<QPlainTextEdit>("Text1")->toPlainText()) + "\r\n");
}

// Widgets need a full application object, so QTEST_MAIN is used here.
QTEST_MAIN(TestPageCreatorWindow)
#include "tst_pagecreatorwindow.moc"
