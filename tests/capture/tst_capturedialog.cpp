// The capture dialog and the Capture sequence on real widgets (offscreen): how the user
// confirms, cancels, chooses a file in the list, makes a new one and reaches the browser,
// and what lands in the subject file.

#include "capture/capture.h"
#include "capture/capturedialog.h"
#include "capture/entryformat.h"
#include "childcontrol.h"
#include "common/appstate.h"
#include "pages/pagegeneration.h"
#include "platform/browserconversation.h"
#include "platform/files.h"
#include "recordingconversation.h"
#include "scripteduserinterface.h"
#include "subjects/datadirectory.h"
#include "ui/qtuserinterface.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cerrno>
#include <functional>
#include <unistd.h>

namespace {

// A fixed moment handed to every dialog through setClock, so date stamps in filed entries come out
// the same on every run.
const QDateTime Confirmed(QDate(2026, 12, 13), QTime(21, 5, 7));

// The file as the program finds it: letter case of the name ignored.
QByteArray ReadBytes(const QString &path)
{
    // Falls back to the name as asked when the lookup returns an empty string; a file that cannot
    // be opened reads as "<missing>", which no expected content equals, so the comparison fails
    // visibly.
    const QFileInfo asked(path);
    const QString stored = Files::FindEntry(asked.path(), asked.fileName());
    QFile file(asked.path() + QLatin1Char('/') + (stored.isEmpty() ? asked.fileName() : stored));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// On failure the QVERIFY and QCOMPARE here return from this helper only; the calling test goes on
// but is already marked as failed.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A caption as shown: "&" marks the access key, "&&" shows one "&".
QString VisibleCaption(const QString &caption)
{
    // Example: "&&Save" gives "&Save" and "&OK" gives "OK"; a lone "&" at the very end is dropped.
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // The ++i skips the marking "&" and takes the next character as it is, which is how "&&"
        // shows one "&".
        if (caption.at(i) == QLatin1Char('&') && ++i >= caption.size())
            break;
        shown += caption.at(i);
    }
    return shown;
}

// Returns the list's items in order, so a whole list can be compared in one QCOMPARE.
QStringList ListItems(QComboBox *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->itemText(i));
    return items;
}

} // namespace

// Each test starts from init's data folder holding A.URL, an empty NEWS.URL as the current file
// and sport.url, with a scripted user interface whose clipboard holds one URL; cleanup closes any
// dialog a failed test left open.
class TestCaptureDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void confirmFilesEntry_data();
    void confirmFilesEntry();
    void ctrlEnterBreaksLine();
    void dateOptions_data();
    void dateOptions();
    void optionRemembered();
    void unknownStoredOptionSelectsFirst();
    void listChoiceFilesAtOnce_data();
    void listChoiceFilesAtOnce();
    void wheelOverListChoosesNothing();
    void cancelFilesNothing_data();
    void cancelFilesNothing();
    void emptyUrlBoxFilesNothing();
    void emptyListFilesNothing();
    void newFile_data();
    void newFile();
    void cancelAfterNewKeepsNewFile();
    void newWithTheRealNameDialog();
    void unloadableFileKeepsDialogOpen_data();
    void unloadableFileKeepsDialogOpen();
    void entryThatWouldMakeFileTooLong_data();
    void entryThatWouldMakeFileTooLong();
    void failedWriteKeepsDialogOpen_data();
    void failedWriteKeepsDialogOpen();
    void currentFilePreselectedAsStored_data();
    void currentFilePreselectedAsStored();
    void descriptionKeepsEveryCharacter_data();
    void descriptionKeepsEveryCharacter();
    void fileDeletedBeforeOk();
    void clipboardToFile_data();
    void clipboardToFile();
    void megabyteClipboard();
    void nothingToPaste_data();
    void nothingToPaste();
    void clipboardTakenOnceActive_data();
    void clipboardTakenOnceActive();
    void programEndingUnderDialogFilesNothing();
    void focusBackToDescriptionOnEveryReturn();
    void browseUrlNowKeepsDialogOpen();
    void browseUrlNowWithoutBrowser();
    void selectBrowser_data();
    void selectBrowser();
    void loadShowsUrlAndCurrentFile();
    void tabOrder();
    void captionsFit();
    void askedFromOutsideHoldsBackOk_data();
    void askedFromOutsideHoldsBackOk();
    void userPasteOpensReady();
    void pageFromBrowser_data();
    void pageFromBrowser();

private:
    // One temporary folder serves all tests; init empties it and rebuilds its DATA folder each
    // time.
    QTemporaryDir m_dir;
    // State and scripted interface are reset in init, so no test sees what another left behind.
    AppState m_state;
    ScriptedUserInterface m_ui;

    // dataDirectory always ends in "/", so a file name can be appended directly.
    QString data(const QString &name) const { return m_state.dataDirectory + name; }
    // Runs Capture; `whileOpen` acts on the dialog once it is open (within its event loop).
    void runCapture(const std::function<void(CaptureDialog *)> &whileOpen);
    // Opens the dialog on its own, after the steps Capture takes before it.
    std::unique_ptr<CaptureDialog> openDialog();
};

void TestCaptureDialog::init()
{
    QVERIFY(m_dir.isValid());
    // removeRecursively deletes the temporary folder itself; mkpath then makes it again with DATA
    // below it.
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path() + QStringLiteral("/DATA")));
    m_state = AppState();
    m_ui = ScriptedUserInterface();
    m_state.dataDirectory = m_dir.path() + QStringLiteral("/DATA/");
    // The stored names differ in letter case on purpose: the list shows them as "A", "NEWS" and
    // "sport", and several tests depend on that.
    WriteBytes(data(QStringLiteral("A.URL")), "a,A\r\n");
    WriteBytes(data(QStringLiteral("NEWS.URL")), "");
    WriteBytes(data(QStringLiteral("sport.url")), "s,S\r\n");
    // NEWS.URL is current and empty, so whatever a test files shows up in it alone;
    // LoadCurrentFile reads it into the state as Capture expects.
    m_state.currentFileName = data(QStringLiteral("NEWS.URL"));
    LoadCurrentFile(m_state, m_ui);
    m_ui.clipboard = QStringLiteral("http://x.example/page\n");
    // Titles are cleared after loading, so a test sees only titles set while its dialog was open;
    // an empty list means no file was loaded since.
    m_ui.titles.clear();
}

void TestCaptureDialog::cleanup()
{
    // A dialog a failed test left open must not answer for the next one.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // Only visible capture dialogs are rejected; rejecting ends the modal loop that Capture
        // would otherwise still be waiting in.
        if (qobject_cast<CaptureDialog *>(w) && w->isVisible())
            static_cast<QDialog *>(w)->reject();
    }
}

// Acts on the capture dialog once it is the active modal window; gives up after a while
// (Capture then did not open it). A failed check inside leaves no dialog open.
static void WhenCaptureDialogShown(
    QObject *context, const std::function<void(CaptureDialog *)> &act, bool *seen)
{
    // The poll repeats every 10 ms until WaitLimitMs has passed since this call.
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    // The lambda keeps its own shared pointer, so it stays alive as long as it is stored in *poll;
    // the timers run copies of it.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [=] {
        // Only a modal dialog is found this way, which is how Capture shows it.
        auto *dialog = qobject_cast<CaptureDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (since->elapsed() < WaitLimitMs)
                QTimer::singleShot(10, context, *poll);
            else
                *poll = nullptr; // break the cycle
            return;
        }
        *poll = nullptr;
        *seen = true;
        if (QTest::qWaitForWindowActive(dialog, WaitLimitMs))
            act(dialog);
        // A failed check returns from act early; rejecting the dialog then ends Capture's modal
        // loop so the test can finish and report.
        if (QTest::currentTestFailed() && dialog->isVisible())
            dialog->reject();
    };
    // The first poll runs at 0 ms, which is once Capture's dialog loop is processing events.
    QTimer::singleShot(0, context, *poll);
}

// Queues the dialog handler, then calls Capture, which returns only after the dialog has closed,
// so every check after runCapture sees the result.
void TestCaptureDialog::runCapture(const std::function<void(CaptureDialog *)> &whileOpen)
{
    bool seen = false;
    WhenCaptureDialogShown(
        this,
        [&](CaptureDialog *dialog) {
            // The fixed clock is set before the test acts, so any entry filed carries the
            // Confirmed stamp.
            dialog->setClock([] { return Confirmed; });
            whileOpen(dialog);
        },
        &seen);
    Capture(m_state, m_ui, nullptr);
    QVERIFY(seen);
}

// Fills captureUrl and captureText as Capture would, then shows the dialog without a modal loop;
// the caller owns it and it goes away at the end of the test.
std::unique_ptr<CaptureDialog> TestCaptureDialog::openDialog()
{
    m_state.captureUrl = QStringLiteral("http://x.example/page");
    m_state.captureText = m_state.captureUrl;
    auto dialog = std::make_unique<CaptureDialog>(m_state, m_ui);
    dialog->setClock([] { return Confirmed; });
    dialog->show();
    return dialog;
}

// Every way of confirming must file the same entry into NEWS.URL.
void TestCaptureDialog::confirmFilesEntry_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK clicked") << "click";
    QTest::newRow("Enter in the description") << "enter-text";
    QTest::newRow("keypad Enter in the description") << "keypad-text";
    QTest::newRow("Enter in the URL box") << "enter-url";
    QTest::newRow("Enter on the list") << "enter-list";
    QTest::newRow("access key Alt+O") << "alt-o";
}

void TestCaptureDialog::confirmFilesEntry()
{
    QFETCH(QString, how);
    // Option 2 is "no date", so the filed entries carry no stamp.
    m_state.dateTimeOption = 2;
    runCapture([&](CaptureDialog *d) {
        // Focus starts in the description box.
        auto *text1 = Child<QPlainTextEdit>(d, "Text1");
        QCOMPARE(d->focusWidget(), text1);
        // The blanks around the typed text are trimmed when filed, as the expected bytes show.
        QTest::keyClicks(text1, QStringLiteral("  A page "));
        if (how == QLatin1String("click"))
            QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
        else if (how == QLatin1String("enter-text"))
            QTest::keyClick(text1, Qt::Key_Return);
        else if (how == QLatin1String("keypad-text"))
            QTest::keyClick(text1, Qt::Key_Enter, Qt::KeypadModifier);
        else if (how == QLatin1String("enter-url"))
            QTest::keyClick(Child<QLineEdit>(d, "txtURL"), Qt::Key_Return);
        else if (how == QLatin1String("enter-list"))
            QTest::keyClick(Child<QComboBox>(d, "list1"), Qt::Key_Return);
        else if (how == QLatin1String("alt-o"))
            QTest::keyClick(d, Qt::Key_O, Qt::AltModifier);
    });
    QCOMPARE(ReadBytes(data(QStringLiteral("NEWS.URL"))),
        QByteArray("\r\nhttp://x.example/page,A page\r\n\r\n"));
    QCOMPARE(m_state.currentFileName, data(QStringLiteral("NEWS.URL")));
    QCOMPARE(m_ui.messages.size(), 0);
}

// Ctrl+Enter breaks the line instead of confirming, so the dialog is still open; the break is
// filed as CR LF between "one" and "two".
void TestCaptureDialog::ctrlEnterBreaksLine()
{
    m_state.dateTimeOption = 2;
    runCapture([&](CaptureDialog *d) {
        auto *text1 = Child<QPlainTextEdit>(d, "Text1");
        QTest::keyClicks(text1, QStringLiteral("one"));
        QTest::keyClick(text1, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(text1, QStringLiteral("two"));
        QVERIFY(d->isVisible());
        QTest::keyClick(text1, Qt::Key_Return);
    });
    QCOMPARE(ReadBytes(data(QStringLiteral("NEWS.URL"))),
        QByteArray("\r\nhttp://x.example/page,one\r\ntwo\r\n\r\n"));
}

// The option number matches the buttons optDateTime0 to optDateTime2; the stamp is three blanks
// and the bracketed date text in the locale's formats, appended to the description.
void TestCaptureDialog::dateOptions_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("stamp");
    const DateFormats formats = LocaleDateFormats();
    QTest::newRow("date and time") << 0 << "   [" + GeneralDateText(Confirmed, formats) + "]";
    QTest::newRow("date only") << 1 << "   [" + ShortDateText(Confirmed, formats) + "]";
    QTest::newRow("no date") << 2 << "";
}

void TestCaptureDialog::dateOptions()
{
    QFETCH(int, option);
    QFETCH(QString, stamp);
    m_state.dateTimeOption = 2 - option; // start elsewhere: the click must count
    runCapture([&](CaptureDialog *d) {
        QTest::mouseClick(Child<QRadioButton>(d,
                              QByteArray("optDateTime" + QByteArray::number(option)).constData()),
            Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
    });
    // With nothing typed, the URL serves as the description too, so the stamp follows the second
    // copy of the URL.
    QCOMPARE(QString::fromLatin1(ReadBytes(data(QStringLiteral("NEWS.URL")))),
        "\r\nhttp://x.example/page,http://x.example/page" + stamp + "\r\n\r\n");
    QCOMPARE(int(m_state.dateTimeOption), option);
}

void TestCaptureDialog::optionRemembered()
{
    // The option changes with the click, also when the capture is then cancelled, and is
    // preselected next time.
    m_state.dateTimeOption = 0;
    runCapture([&](CaptureDialog *d) {
        QTest::mouseClick(Child<QRadioButton>(d, "optDateTime1"), Qt::LeftButton);
        // Escape cancels the capture, yet the option chosen by the click stays in the state.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QCOMPARE(int(m_state.dateTimeOption), 1);
    runCapture([&](CaptureDialog *d) {
        QVERIFY(Child<QRadioButton>(d, "optDateTime1")->isChecked());
        QVERIFY(!Child<QRadioButton>(d, "optDateTime0")->isChecked());
        // The second run only checks the preselection and cancels.
        d->reject();
    });
}

// An option outside 0 to 2 preselects option 0 and is corrected to 0 in the state as soon as the
// dialog is built.
void TestCaptureDialog::unknownStoredOptionSelectsFirst()
{
    m_state.dateTimeOption = 7;
    auto d = openDialog();
    QVERIFY(Child<QRadioButton>(d.get(), "optDateTime0")->isChecked());
    QCOMPARE(int(m_state.dateTimeOption), 0);
}

void TestCaptureDialog::listChoiceFilesAtOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("arrow key down") << "down";
    QTest::newRow("arrow key up") << "up";
    QTest::newRow("mouse in the drop-down") << "mouse";
}

void TestCaptureDialog::listChoiceFilesAtOnce()
{
    QFETCH(QString, how);
    m_state.dateTimeOption = 2;
    // The list holds A, NEWS, sport with NEWS selected: Up goes to A, Down and the mouse on row 2
    // go to sport.
    const QString target
        = how == QLatin1String("up") ? QStringLiteral("A.URL") : QStringLiteral("sport.url");
    bool closedBeforeOk = false;
    runCapture([&](CaptureDialog *d) {
        auto *list = Child<QComboBox>(d, "list1");
        QCOMPARE(ListItems(list), QStringList({ "A", "NEWS", "sport" }));
        QCOMPARE(list->currentText(), QStringLiteral("NEWS"));
        // A description typed first must go with the entry that the list choice files.
        QTest::keyClicks(Child<QPlainTextEdit>(d, "Text1"), QStringLiteral("T"));
        if (how == QLatin1String("down")) {
            QTest::keyClick(list, Qt::Key_Down);
        } else if (how == QLatin1String("up")) {
            QTest::keyClick(list, Qt::Key_Up);
        } else {
            // The popup is a separate window that must be exposed before its item can be clicked.
            list->showPopup();
            QAbstractItemView *view = list->view();
            QVERIFY(QTest::qWaitForWindowExposed(view->window(), WaitLimitMs));
            // Row 2 of A, NEWS, sport is sport.
            const QRect item = view->visualRect(view->model()->index(2, 0));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        }
        // Filed by the timer, without OK.
        QTRY_VERIFY(!d->isVisible());
        closedBeforeOk = true;
    });
    QVERIFY(closedBeforeOk);
    // The current file path uses the upper-case name, "SPORT.URL", even though the stored file is
    // "sport.url".
    const QString path = m_state.dataDirectory + target.toUpper();
    QCOMPARE(m_state.currentFileName, path);
    const QByteArray before = target.startsWith(QLatin1Char('A')) ? "a,A" : "s,S";
    // The entry goes after the chosen file's existing line, and NEWS.URL stays empty.
    QCOMPARE(ReadBytes(data(target)), before + "\r\nhttp://x.example/page,T\r\n\r\n");
    QCOMPARE(ReadBytes(data(QStringLiteral("NEWS.URL"))), QByteArray());
}

void TestCaptureDialog::wheelOverListChoosesNothing()
{
    runCapture([&](CaptureDialog *d) {
        auto *list = Child<QComboBox>(d, "list1");
        const QPoint at = list->rect().center();
        // One notch (120 units) of the wheel downwards, sent straight to the closed list: it must
        // neither change the choice nor file anything.
        QWheelEvent wheel(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &wheel);
        // A short wait gives any timer-driven filing a chance to happen before the checks.
        QTest::qWait(20);
        QCOMPARE(list->currentText(), QStringLiteral("NEWS"));
        QVERIFY(d->isVisible());
        d->reject();
    });
    // sport.url is unchanged and no title was set, so no file was loaded or written.
    QCOMPARE(ReadBytes(data(QStringLiteral("sport.url"))), QByteArray("s,S\r\n"));
    QCOMPARE(m_ui.titles, QStringList());
}

void TestCaptureDialog::cancelFilesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel paste clicked") << "click";
    QTest::newRow("Esc in the description") << "esc";
    QTest::newRow("access key Alt+C") << "alt-c";
    QTest::newRow("window frame closed") << "close";
}

void TestCaptureDialog::cancelFilesNothing()
{
    QFETCH(QString, how);
    runCapture([&](CaptureDialog *d) {
        QTest::keyClicks(Child<QPlainTextEdit>(d, "Text1"), QStringLiteral("typed"));
        // Text and option are changed first, so the checks show that cancelling discards them.
        QTest::mouseClick(Child<QRadioButton>(d, "optDateTime2"), Qt::LeftButton);
        if (how == QLatin1String("click"))
            QTest::mouseClick(Child<QPushButton>(d, "cmdCancel"), Qt::LeftButton);
        else if (how == QLatin1String("esc"))
            QTest::keyClick(Child<QPlainTextEdit>(d, "Text1"), Qt::Key_Escape);
        else if (how == QLatin1String("alt-c"))
            QTest::keyClick(d, Qt::Key_C, Qt::AltModifier);
        else
            d->close();
    });
    // Cancelling also clears captureUrl and captureText in the state and keeps NEWS current.
    QCOMPARE(ReadBytes(data(QStringLiteral("NEWS.URL"))), QByteArray());
    QCOMPARE(m_state.captureUrl, QString());
    QCOMPARE(m_state.captureText, QString());
    QCOMPARE(m_state.currentFileName, data(QStringLiteral("NEWS.URL")));
    QCOMPARE(m_ui.messages.size(), 0);
}

void TestCaptureDialog::emptyUrlBoxFilesNothing()
{
    runCapture([&](CaptureDialog *d) {
        // A URL box holding only blanks makes OK close the dialog without filing and without a
        // message.
        Child<QLineEdit>(d, "txtURL")->setText(QStringLiteral("   "));
        QTest::keyClicks(Child<QPlainTextEdit>(d, "Text1"), QStringLiteral("T"));
        QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
        QVERIFY(!d->isVisible());
    });
    QCOMPARE(ReadBytes(data(QStringLiteral("NEWS.URL"))), QByteArray());
    QCOMPARE(m_ui.messages.size(), 0);
}

void TestCaptureDialog::emptyListFilesNothing()
{
    // The current file went away and no other is there: OK has nothing to file into, says
    // so, and no ".URL" file is made; the dialog stays for New... or Cancel.
    QVERIFY(QDir(m_state.dataDirectory).removeRecursively());
    QVERIFY(QDir().mkpath(m_state.dataDirectory));
    runCapture([&](CaptureDialog *d) {
        QCOMPARE(Child<QComboBox>(d, "list1")->count(), 0);
        // Both OK and Enter are refused with the same message, which makes two messages in all.
        QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
        QVERIFY(d->isVisible());
        QTest::keyClick(Child<QPlainTextEdit>(d, "Text1"), Qt::Key_Return);
        QVERIFY(d->isVisible());
        d->reject();
    });
    QCOMPARE(m_ui.messages.size(), 2);
    QCOMPARE(m_ui.lastMessage().icon, UserInterface::Icon::Information);
    QCOMPARE(m_ui.lastMessage().title, QStringLiteral("URL Vorrel 95"));
    // The way out is at hand in the dialog: New..., not the main window's File...
    QCOMPARE(m_ui.lastMessage().text,
        QStringLiteral("Unable to paste. No file has been selected, so there is nothing to "
                       "paste into.\r\n\r\nYou can use the \"New...\" button to create a file."));
    // No file, hidden ones included, was created in the data folder.
    QCOMPARE(QDir(m_state.dataDirectory).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Each row gives the name typed in New..., the list items afterwards, the item selected and the
// message expected; names are upper-cased with their blanks kept, so " TIPS " sorts before "A".
void TestCaptureDialog::newFile_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("message");

    QTest::newRow("new name") << "Ideas" << QStringList({ "A", "IDEAS", "NEWS", "sport" })
                              << "IDEAS"
                              << "";
    QTest::newRow("new name with blanks around")
        << " Tips " << QStringList({ " TIPS ", "A", "NEWS", "sport" }) << " TIPS "
        << "";
    // A name that exists in another letter case selects the existing item and says so instead of
    // creating a file.
    QTest::newRow("existing name, other case")
        << "SPORT" << QStringList({ "A", "NEWS", "sport" }) << "sport"
        << "File already exists. Please select another file name.";
    QTest::newRow("cancelled") << "" << QStringList({ "A", "NEWS", "sport" }) << "NEWS"
                               << "";
}

void TestCaptureDialog::newFile()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, items);
    QFETCH(QString, selected);
    QFETCH(QString, message);
    // Only non-empty names are queued; the cancelled row leaves the queue empty.
    if (!typed.isEmpty())
        m_ui.nameAnswers.enqueue({ typed, false });
    m_state.dateTimeOption = 2;
    runCapture([&](CaptureDialog *d) {
        auto *list = Child<QComboBox>(d, "list1");
        QTest::mouseClick(Child<QPushButton>(d, "cmdnew"), Qt::LeftButton);
        QVERIFY(d->isVisible());
        QCOMPARE(ListItems(list), items);
        QCOMPARE(list->currentText(), selected);
        // After New..., focus is on OK, so one Return files into the selected file.
        QCOMPARE(d->focusWidget(), Child<QPushButton>(d, "cmdOK"));
        QTest::keyClick(d->focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(m_ui.nameRequests.size(), 1);
    QCOMPARE(m_ui.messageTexts(), message.isEmpty() ? QStringList() : QStringList(message));
    // The current file becomes the folder, the selected name upper-cased, then ".URL":
    // "IDEAS.URL", or "SPORT.URL" for the existing-name row.
    QCOMPARE(m_state.currentFileName, m_state.dataDirectory + selected.toUpper() + ".URL");
    // Only the end is compared, since the chosen file may hold earlier lines.
    QVERIFY(ReadBytes(m_state.currentFileName)
                .endsWith("http://x.example/page,http://x.example/page\r\n\r\n"));
}

// New... creates IDEAS.URL empty at once; Cancel leaves it there and NEWS stays current.
void TestCaptureDialog::cancelAfterNewKeepsNewFile()
{
    m_ui.nameAnswers.enqueue({ QStringLiteral("Ideas"), false });
    runCapture([&](CaptureDialog *d) {
        QTest::mouseClick(Child<QPushButton>(d, "cmdnew"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(d, "cmdCancel"), Qt::LeftButton);
    });
    QCOMPARE(ReadBytes(data(QStringLiteral("IDEAS.URL"))), QByteArray());
    QCOMPARE(m_state.currentFileName, data(QStringLiteral("NEWS.URL")));
}

void TestCaptureDialog::newWithTheRealNameDialog()
{
    // The whole way through the windows the user sees: New... opens "New File" over the
    // dialog, the typed name comes back, and Enter then files into the new file.
    QtUserInterface realUi;
    // The real interface reads the system clipboard, so the URL is put there.
    QGuiApplication::clipboard()->setText(QStringLiteral("http://x.example/page\n"));
    m_state.dateTimeOption = 2;
    bool seen = false;
    bool named = false;
    WhenCaptureDialogShown(
        this,
        [&](CaptureDialog *d) {
            // A second poll answers the "New File" window, which opens over the capture dialog in
            // its own modal loop.
            auto answerNameDialog = std::make_shared<std::function<void()>>();
            *answerNameDialog = [&, d, answerNameDialog] {
                QWidget *modal = QApplication::activeModalWidget();
                // While the capture dialog is still the active modal window, the name window has
                // not opened yet.
                if (!modal || modal == d) {
                    QTimer::singleShot(10, this, *answerNameDialog);
                    return;
                }
                *answerNameDialog = nullptr;
                // named shows the window answered was the real "frmFileName" and not some other
                // modal window.
                named = modal->objectName() == QLatin1String("frmFileName");
                auto *box = modal->findChild<QLineEdit *>(QStringLiteral("txtFileName"));
                // Without the name box the window is rejected, so the click below can return and
                // the test fails on named.
                if (!box) {
                    static_cast<QDialog *>(modal)->reject();
                    return;
                }
                QTest::keyClicks(box, QStringLiteral("Ideas"));
                QTest::keyClick(box, Qt::Key_Return);
            };
            // The poll is queued before the click because the click does not return until the name
            // window has closed.
            QTimer::singleShot(0, this, *answerNameDialog);
            QTest::mouseClick(Child<QPushButton>(d, "cmdnew"), Qt::LeftButton);
            // The typed "Ideas" comes back upper-cased as the selected item.
            QCOMPARE(Child<QComboBox>(d, "list1")->currentText(), QStringLiteral("IDEAS"));
            QCOMPARE(d->focusWidget(), Child<QPushButton>(d, "cmdOK"));
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
        },
        &seen);
    Capture(m_state, realUi, nullptr);
    QVERIFY(seen);
    QVERIFY(named);
    QCOMPARE(ReadBytes(data(QStringLiteral("IDEAS.URL"))),
        QByteArray("\r\nhttp://x.example/page,http://x.example/page\r\n\r\n"));
    QCOMPARE(m_state.currentFileName, data(QStringLiteral("IDEAS.URL")));
}

void TestCaptureDialog::unloadableFileKeepsDialogOpen_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("problem");
    // The "ok" row shows one message, as the file is only reached through OK.
    QTest::addColumn<int>("messages"); // the reason, once for the choice and once for OK
    QTest::newRow("too long, chosen in the list") << "list"
                                                  << "long" << 2;
    QTest::newRow("too long, preselected, OK") << "ok"
                                               << "long" << 1;
    QTest::newRow("unreadable, chosen in the list") << "list"
                                                    << "unreadable" << 2;
}

void TestCaptureDialog::unloadableFileKeepsDialogOpen()
{
    // The file chosen cannot be loaded: the reason is shown, the file is given up and
    // stays as it is, and the dialog stays open with everything typed, so the entry can
    // go into another file.
    QFETCH(QString, how);
    QFETCH(QString, problem);
    QFETCH(int, messages);
    // 31999 b's plus CR LF make 32001 bytes, over the 32000-byte limit; the message must name
    // 32001.
    const QByteArray big = QByteArray(31999, 'b') + "\r\n";
    const QByteArray before = problem == QLatin1String("long") ? big : QByteArray("u,U\r\n");
    const QString path = data(QStringLiteral("BAD.URL"));
    WriteBytes(path, before);
    // Clearing every permission makes the file unreadable; if it still opens, the user may read
    // any file and the row is skipped.
    if (problem == QLatin1String("unreadable")) {
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        QFile probe(path);
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("Running as a user who may read any file (root)");
    }
    // For "ok", BAD is made the current file, so the dialog preselects it and Enter tries to file
    // into it.
    if (how == QLatin1String("ok")) {
        m_state.currentFileName = path;
        m_state.currentFileText = QStringLiteral("\r\n");
    }
    m_state.dateTimeOption = 2;
    runCapture([&](CaptureDialog *d) {
        auto *list = Child<QComboBox>(d, "list1");
        QCOMPARE(ListItems(list), QStringList({ "A", "BAD", "NEWS", "sport" }));
        QTest::keyClicks(Child<QPlainTextEdit>(d, "Text1"), QStringLiteral("typed"));
        Child<QLineEdit>(d, "txtURL")->setText(QStringLiteral("http://edited/"));
        // With NEWS preselected, Up moves to BAD; in the "ok" row BAD is already selected and
        // Enter confirms.
        if (how == QLatin1String("list"))
            QTest::keyClick(list, Qt::Key_Up);
        else
            QTest::keyClick(Child<QPlainTextEdit>(d, "Text1"), Qt::Key_Return);
        // Waits for the expected messages, then 50 ms more to see that no further message follows.
        QTRY_COMPARE(m_ui.messages.size(), messages);
        QTest::qWait(50);
        QVERIFY(d->isVisible());
        QCOMPARE(m_ui.messages.size(), messages);
        // The bad file is given up: no current file, and the window title reads "[No file]".
        QCOMPARE(m_state.currentFileName, QString());
        QCOMPARE(m_ui.titles.constLast(), QStringLiteral("[No file]"));
        // Everything typed is still there; another file takes the entry.
        QCOMPARE(Child<QPlainTextEdit>(d, "Text1")->toPlainText(), QStringLiteral("typed"));
        QCOMPARE(Child<QLineEdit>(d, "txtURL")->text(), QStringLiteral("http://edited/"));
        QCOMPARE(list->currentText(), QStringLiteral("BAD"));
        // Down from BAD selects NEWS, which files the entry and closes the dialog.
        QTest::keyClick(list, Qt::Key_Down);
        QTRY_VERIFY(!d->isVisible());
    });
    // Each message is checked against the row's problem: the too-long file names its length 32001,
    // the unreadable one gives the exact text compared.
    for (const auto &m : std::as_const(m_ui.messages)) {
        if (problem == QLatin1String("long")) {
            QCOMPARE(m.title, QStringLiteral("File Error"));
            QVERIFY(m.text.contains(QStringLiteral("32001")));
        } else {
            QCOMPARE(m.text, QStringLiteral("Error: 70. Permission denied"));
        }
    }
    QCOMPARE(m_ui.messages.size(), messages);
    // Read permission is restored so the file can be read back and shown to be unchanged.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(ReadBytes(path), before);
    QCOMPARE(m_state.currentFileName, data(QStringLiteral("NEWS.URL")));
    // The edited URL and the typed description end up in NEWS.URL.
    QCOMPARE(ReadBytes(m_state.currentFileName), QByteArray("\r\nhttp://edited/,typed\r\n\r\n"));
}

void TestCaptureDialog::entryThatWouldMakeFileTooLong_data()
{
    // The file holds `length` bytes: a line of "x" and CR LF. Filing the entry
    // "http://x.example/page,T" (23 characters) rewrites it as the line, CR LF, the entry,
    // CR LF, CR LF: 27 bytes more.
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("filed");
    // 32000 - 27 = 31973 bytes grow to exactly 32000 and are accepted; one byte more gives 32001
    // and is refused; a file already at 32000 is refused with any entry.
    QTest::newRow("becomes 32000 bytes: filed") << 32000 - 27 << true;
    QTest::newRow("would become 32001 bytes: kept open") << 32001 - 27 << false;
    QTest::newRow("exactly 32000 bytes already: kept open") << 32000 << false;
}

void TestCaptureDialog::entryThatWouldMakeFileTooLong()
{
    // The program never writes a subject file it could not load again; the entry is not
    // lost either: the dialog says why and stays open for another file.
    QFETCH(int, length);
    QFETCH(bool, filed);
    // length - 2 x's plus CR LF make a file of exactly length bytes.
    const QByteArray before = QByteArray(length - 2, 'x') + "\r\n";
    WriteBytes(data(QStringLiteral("NEWS.URL")), before);
    // The file is reloaded so the state holds its new text before Capture starts.
    LoadCurrentFile(m_state, m_ui);
    m_state.dateTimeOption = 2;
    bool keptOpen = false;
    runCapture([&](CaptureDialog *d) {
        QTest::keyClicks(Child<QPlainTextEdit>(d, "Text1"), QStringLiteral("T"));
        QTest::keyClick(Child<QPlainTextEdit>(d, "Text1"), Qt::Key_Return);
        // In the row that files, Enter closes the dialog and there is nothing more to do inside
        // it.
        if (filed)
            return;
        QVERIFY(d->isVisible());
        keptOpen = true;
        QCOMPARE(m_ui.messages.size(), 1);
        // The file is still the current one: it loads.
        QCOMPARE(m_state.currentFileName, data(QStringLiteral("NEWS.URL")));
        QCOMPARE(Child<QPlainTextEdit>(d, "Text1")->toPlainText(), QStringLiteral("T"));
        // Down from NEWS selects sport, which takes the entry.
        QTest::keyClick(Child<QComboBox>(d, "list1"), Qt::Key_Down);
        QTRY_VERIFY(!d->isVisible());
    });
    if (filed) {
        const QByteArray after = before + "http://x.example/page,T\r\n\r\n";
        QCOMPARE(after.size(), 32000);
        QCOMPARE(ReadBytes(data(QStringLiteral("NEWS.URL"))), after);
        QCOMPARE(m_ui.messages.size(), 0);
        return;
    }
    QVERIFY(keptOpen);
    QCOMPARE(m_ui.messages.size(), 1);
    const ScriptedUserInterface::Message &m = m_ui.messages.constFirst();
    QCOMPARE(m.icon, UserInterface::Icon::Critical);
    QCOMPARE(m.title, QStringLiteral("File Error"));
    // The length named is the file's length with the entry: 32001 for the middle row, 32027 for
    // the last.
    QCOMPARE(m.text,
        QStringLiteral("Sorry...maximum allowable file length is just under 32K.\r\n\r\n"
                       "With this entry your file NEWS (length = %1 bytes) would be too big. "
                       "Please paste into another file, or create one with \"New...\".")
            .arg(length + 27));
    QCOMPARE(ReadBytes(data(QStringLiteral("NEWS.URL"))), before);
    QCOMPARE(ReadBytes(data(QStringLiteral("sport.url"))),
        QByteArray("s,S\r\nhttp://x.example/page,T\r\n\r\n"));
    // sport becomes current under its upper-case path.
    QCOMPARE(m_state.currentFileName, data(QStringLiteral("SPORT.URL")));
}

void TestCaptureDialog::failedWriteKeepsDialogOpen_data()
{
    // atSync decides whether the write itself or the later data sync fails.
    QTest::addColumn<bool>("atSync"); // the disk fails the data sync, not the write
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");
    QTest::newRow("disk full") << false << ENOSPC << "Error: 61. Disk full";
    QTest::newRow("lost when synced") << true << EIO << "Error: 57. Device I/O error";
}

void TestCaptureDialog::failedWriteKeepsDialogOpen()
{
    // The disk refuses the entry: the user is told, the file stays as it was, and the
    // dialog stays open with everything typed, so that OK simply files it once the disk
    // takes it again.
    QFETCH(bool, atSync);
    QFETCH(int, error);
    QFETCH(QString, message);
    bool failing = true;
    // For its lifetime ScopedWriteCalls replaces the write and data-sync calls; failing switches
    // the replacements from reporting the row's error to passing through to the real calls.
    Files::ScopedWriteCalls disk({
        [&](int fd, const void *data, size_t size) -> ssize_t {
            if (failing && !atSync) {
                // errno is set before returning -1, as the real calls report a failure; the
                // expected message text is compared exactly.
                errno = error;
                return -1;
            }
            return ::write(fd, data, size);
        },
        [&](int fd) {
            if (failing && atSync) {
                errno = error;
                return -1;
            }
            return ::fdatasync(fd);
        },
    });
    // Starting at option 0 and clicking option 2 shows that the dialog keeps the chosen option
    // across the failure.
    m_state.dateTimeOption = 0;
    bool keptOpen = false;
    runCapture([&](CaptureDialog *d) {
        auto *url = Child<QLineEdit>(d, "txtURL");
        auto *text1 = Child<QPlainTextEdit>(d, "Text1");
        url->setText(QStringLiteral("http://y.example/"));
        QTest::keyClicks(text1, QStringLiteral("A page"));
        QTest::mouseClick(Child<QRadioButton>(d, "optDateTime2"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);

        QVERIFY(d->isVisible());
        keptOpen = true;
        QCOMPARE(m_ui.messageTexts(), QStringList{ message });
        // After the failure NEWS.URL still holds nothing.
        QCOMPARE(ReadBytes(data(QStringLiteral("NEWS.URL"))), QByteArray());
        QCOMPARE(url->text(), QStringLiteral("http://y.example/"));
        QCOMPARE(text1->toPlainText(), QStringLiteral("A page"));
        QVERIFY(Child<QRadioButton>(d, "optDateTime2")->isChecked());
        QCOMPARE(Child<QComboBox>(d, "list1")->currentText(), QStringLiteral("NEWS"));

        // The disk takes writes again, and the same OK now files the kept entry.
        failing = false;
        QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
        QTRY_VERIFY(!d->isVisible());
    });
    QVERIFY(keptOpen);
    // Filed once, when the disk took it.
    QCOMPARE(ReadBytes(data(QStringLiteral("NEWS.URL"))),
        QByteArray("\r\nhttp://y.example/,A page\r\n\r\n"));
    // Only the first failure produced a message.
    QCOMPARE(m_ui.messages.size(), 1);
}

void TestCaptureDialog::currentFilePreselectedAsStored_data()
{
    // files are created empty; current is the name the current path is formed from; selected is
    // the list item expected.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("current"); // the name the current file's path was formed from
    QTest::addColumn<QString>("selected");
    QTest::newRow("blanks around the name") << QStringList({ "TIPS.URL", " TIPS .URL" }) << " Tips "
                                            << " TIPS ";
    QTest::newRow("blank after the name") << QStringList({ "TIPS.URL", "TIPS .URL" }) << "Tips "
                                          << "TIPS ";
    QTest::newRow("the same name without the blanks")
        << QStringList({ " TIPS .URL", "TIPS.URL" }) << "Tips"
        << "TIPS";
    // Both case spellings exist, and the one matching the formed upper-case name is chosen.
    QTest::newRow("two names differing in case: the one formed")
        << QStringList({ "tips.url", "TIPS.URL" }) << "tips"
        << "TIPS";
    // Only the small-letter file exists, so the stored " tips " is selected for the formed " TIPS
    // ".
    QTest::newRow("stored in small letters")
        << QStringList({ " tips .url", "tips.url" }) << " TIPS "
        << " tips ";
}

void TestCaptureDialog::currentFilePreselectedAsStored()
{
    QFETCH(QStringList, files);
    QFETCH(QString, current);
    QFETCH(QString, selected);
    for (const QString &file : std::as_const(files))
        WriteBytes(data(file), "");
    // SubjectFilePath forms the current path from the given name, and the list must select the
    // stored file that matches it.
    m_state.currentFileName = SubjectFilePath(m_state, current);
    m_state.dateTimeOption = 2;
    runCapture([&](CaptureDialog *d) {
        QCOMPARE(Child<QComboBox>(d, "list1")->currentText(), selected);
        QTest::keyClick(Child<QPlainTextEdit>(d, "Text1"), Qt::Key_Return);
    });
    // Enter filed into the current file, which stays current.
    QCOMPARE(m_state.currentFileName, SubjectFilePath(m_state, current));
    // The entry lands in the file shown as selected, under its stored name.
    QCOMPARE(ReadBytes(data(selected + QStringLiteral(".URL"))),
        QByteArray("\r\nhttp://x.example/page,http://x.example/page\r\n\r\n"));
    QCOMPARE(m_ui.messages.size(), 0);
}

void TestCaptureDialog::descriptionKeepsEveryCharacter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filed");
    QTest::newRow("no-break space stays one")
        << QStringLiteral("a\u00a0b") << QStringLiteral("a\u00a0b");
    QTest::newRow("narrow no-break and ideographic space")
        << QStringLiteral("a\u202fb\u3000c") << QStringLiteral("a\u202fb\u3000c");
    // The box shows a line separator as a line break: it is filed as one.
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a\r\nb");
}

void TestCaptureDialog::descriptionKeepsEveryCharacter()
{
    // The description is taken from the box as typed, not as plain text made for
    // copying; a line break typed with Ctrl+Enter is the entry's line break.
    QFETCH(QString, typed);
    QFETCH(QString, filed);
    m_state.dateTimeOption = 2;
    runCapture([&](CaptureDialog *d) {
        auto *text1 = Child<QPlainTextEdit>(d, "Text1");
        // insertPlainText puts the characters in as they are, which key clicks could not type.
        text1->insertPlainText(typed);
        QTest::keyClick(text1, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(text1, QStringLiteral("e"));
        QTest::keyClick(text1, Qt::Key_Return);
    });
    // captureText holds the description as filed, with CR LF for each break.
    QCOMPARE(m_state.captureText, filed + QStringLiteral("\r\ne"));
    QVERIFY(m_state.currentFileText.endsWith(
        QStringLiteral("http://x.example/page,") + filed + QStringLiteral("\r\ne\r\n")));
}

void TestCaptureDialog::fileDeletedBeforeOk()
{
    // Chosen (preselected), then deleted by someone else before OK: the reload makes it
    // again and the entry is filed, not lost.
    m_state.dateTimeOption = 2;
    runCapture([&](CaptureDialog *d) {
        // The file is deleted while the dialog is open, before OK.
        QVERIFY(QFile::remove(data(QStringLiteral("NEWS.URL"))));
        QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
    });
    QCOMPARE(ReadBytes(data(QStringLiteral("NEWS.URL"))),
        QByteArray("\r\nhttp://x.example/page,http://x.example/page\r\n\r\n"));
}

void TestCaptureDialog::clipboardToFile_data()
{
    // The last column is text that the page made from the reloaded file must contain.
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("shownUrl");
    QTest::addColumn<QByteArray>("filed");
    QTest::addColumn<QString>("inPage"); // what the next page made from the file holds

    // Blanks and line breaks are trimmed from both ends of the clipboard; with no description the
    // URL is used for it too.
    QTest::newRow("trailing line breaks with blanks between")
        << " http://a/  \r\n  \r\n\r\n \n "
        << ""
        << "http://a/" << QByteArray("\r\nhttp://a/,http://a/\r\n\r\n") << "http://a/";
    // A line break inside the URL stays in the box and in the file, and the page holds its second
    // line.
    QTest::newRow("line break inside stays")
        << "http://a/\r\nsecond\r\n"
        << "T"
        << "http://a/\r\nsecond" << QByteArray("\r\nhttp://a/\r\nsecond,T\r\n\r\n") << "second";
    // The box shows the comma, but the file holds it as %2C, since a comma ends the URL in a filed
    // line.
    QTest::newRow("url with a comma")
        << "http://a/?x=1,2"
        << "T"
        << "http://a/?x=1,2" << QByteArray("\r\nhttp://a/?x=1%2C2,T\r\n\r\n")
        << "<a href=\"http://a/?x=1%2C2\">T</a>";
    // The metacharacters are filed byte for byte; only the page escapes the description's markup.
    const QString meta = QStringLiteral("http://a/?q=$(touch pwned);`id`|&x=<b>\"'*\\ #");
    QTest::newRow("shell and html metacharacters")
        << meta << "<i>&amp;</i>" << meta
        << QByteArray("\r\n") + meta.toLatin1() + ",<i>&amp;</i>\r\n\r\n"
        << "&lt;i&gt;&amp;amp;&lt;/i&gt;";
    // Characters beyond ASCII are filed as their UTF-8 bytes.
    QTest::newRow("beyond ASCII, filed as UTF-8")
        << QString::fromUtf8("http://a/\u0161\u03a9") << QString::fromUtf8("\u65e5\u672c caf\u00e9")
        << QString::fromUtf8("http://a/\u0161\u03a9")
        << QByteArray("\r\nhttp://a/\xc5\xa1\xce\xa9,\xe6\x97\xa5\xe6\x9c\xac caf\xc3\xa9\r\n\r\n")
        << QString::fromUtf8("\u65e5\u672c caf\u00e9");
}

void TestCaptureDialog::clipboardToFile()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, description);
    QFETCH(QString, shownUrl);
    QFETCH(QByteArray, filed);
    QFETCH(QString, inPage);
    m_ui.clipboard = clipboard;
    m_state.dateTimeOption = 2;
    runCapture([&](CaptureDialog *d) {
        QCOMPARE(Child<QLineEdit>(d, "txtURL")->text(), shownUrl);
        auto *text1 = Child<QPlainTextEdit>(d, "Text1");
        text1->insertPlainText(description);
        QTest::keyClick(text1, Qt::Key_Return);
    });
    QCOMPARE(ReadBytes(data(QStringLiteral("NEWS.URL"))), filed);
    QCOMPARE(m_ui.messages.size(), 0);
    // The file loads again, and the next page carries the text as typed (its markup
    // escaped, so that the browser shows it as it reads in the file).
    LoadCurrentFile(m_state, m_ui);
    const QString page = CreateHtmlPage(m_ui, data(QStringLiteral("NEWS.URL")), PageOptions());
    QVERIFY2(page.contains(inPage), qPrintable(page));
    QCOMPARE(m_ui.messages.size(), 0);
}

void TestCaptureDialog::megabyteClipboard()
{
    // Taken whole into the URL box; no subject file may grow that long, so the dialog
    // says why and stays open, and the file stays as it is.
    const QString url = QStringLiteral("http://a/") + QString(1 << 20, QLatin1Char('m'));
    m_ui.clipboard = url + QStringLiteral("\r\n");
    m_state.dateTimeOption = 2;
    runCapture([&](CaptureDialog *d) {
        // The URL box keeps the whole length; it has no limit of its own.
        QCOMPARE(Child<QLineEdit>(d, "txtURL")->text().size(), url.size());
        QTest::keyClick(Child<QPlainTextEdit>(d, "Text1"), Qt::Key_Return);
        QVERIFY(d->isVisible());
        QCOMPARE(Child<QLineEdit>(d, "txtURL")->text().size(), url.size());
        d->reject();
    });
    QCOMPARE(m_ui.messages.size(), 1);
    QCOMPARE(m_ui.lastMessage().title, QStringLiteral("File Error"));
    // The message names the file NEWS.
    QVERIFY(m_ui.lastMessage().text.contains(QStringLiteral("your file NEWS ")));
    QCOMPARE(ReadBytes(data(QStringLiteral("NEWS.URL"))), QByteArray());
    QCOMPARE(m_state.currentFileName, data(QStringLiteral("NEWS.URL")));
}

void TestCaptureDialog::nothingToPaste_data()
{
    QTest::addColumn<QString>("currentFile");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("title");

    // The message title differs between the rows and is compared exactly.
    QTest::newRow("no current file") << ""
                                     << "http://a/"
                                     << "URL Vorrel 95";
    QTest::newRow("empty clipboard") << "NEWS.URL"
                                     << ""
                                     << "URL VORREL";
    QTest::newRow("only blanks and line breaks") << "NEWS.URL"
                                                 << " \r\n  \n"
                                                 << "URL VORREL";
}

void TestCaptureDialog::nothingToPaste()
{
    QFETCH(QString, currentFile);
    QFETCH(QString, clipboard);
    QFETCH(QString, title);
    m_state.currentFileName = currentFile.isEmpty() ? QString() : data(currentFile);
    m_ui.clipboard = clipboard;
    bool dialogSeen = false;
    // Fires on the next pass of the event loop; a modal dialog then would be rejected and flagged,
    // but Capture must return without opening one.
    QTimer::singleShot(0, this, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            dialogSeen = true;
            d->reject();
        }
    });
    Capture(m_state, m_ui, nullptr);
    // processEvents lets the queued check run if Capture returned without entering any loop.
    QCoreApplication::processEvents();
    QVERIFY(!dialogSeen);
    QCOMPARE(m_ui.messages.size(), 1);
    QCOMPARE(m_ui.lastMessage().title, title);
    QCOMPARE(ReadBytes(data(QStringLiteral("NEWS.URL"))), QByteArray());
}

void TestCaptureDialog::clipboardTakenOnceActive_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QByteArray>("filed");
    QTest::newRow("a URL") << "http://w.example/\n"
                           << QByteArray("\r\nhttp://w.example/,W\r\n\r\n");
    QTest::newRow("nothing") << " \r\n" << QByteArray();
}

// Where the clipboard is given only to the window with the focus, the dialog opens first
// and takes the clipboard once it is active; only a clipboard that is really empty then
// says "No URL to paste!".
void TestCaptureDialog::clipboardTakenOnceActive()
{
    QFETCH(QString, clipboard);
    QFETCH(QByteArray, filed);
    m_state.dateTimeOption = 2;
    m_ui.clipboard = clipboard;
    bool seen = false;
    WhenCaptureDialogShown(
        this,
        [&](CaptureDialog *d) {
            // Waits until the dialog has either closed on its own, as for an empty clipboard, or
            // filled its URL box.
            QTRY_VERIFY(!d->isVisible() || !Child<QLineEdit>(d, "txtURL")->text().isEmpty());
            if (!d->isVisible())
                return;
            QCOMPARE(Child<QLineEdit>(d, "txtURL")->text(), QStringLiteral("http://w.example/"));
            QTRY_COMPARE(d->focusWidget(), Child<QPlainTextEdit>(d, "Text1"));
            QTest::keyClicks(d->focusWidget(), QStringLiteral("W"));
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
        },
        &seen);
    // ClipboardTiming::WhenDialogActive makes Capture open the dialog first and read the clipboard
    // once it is active.
    Capture(m_state, m_ui, nullptr, ClipboardTiming::WhenDialogActive);
    QVERIFY(seen);
    QCOMPARE(ReadBytes(data(QStringLiteral("NEWS.URL"))), filed);
    if (filed.isEmpty()) {
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.lastMessage().text, QStringLiteral("No URL to paste!"));
    } else {
        QCOMPARE(m_ui.messages.size(), 0);
    }
}

// The program ending (Quit, logging off) while the dialog is open ends its event loop:
// that is no OK, so nothing is filed.
void TestCaptureDialog::programEndingUnderDialogFilesNothing()
{
    runCapture([&](CaptureDialog *d) {
        QTest::keyClicks(Child<QPlainTextEdit>(d, "Text1"), QStringLiteral("never confirmed"));
        // Exiting the application's loop while the dialog's loop runs ends that loop, which must
        // count as no OK.
        QCoreApplication::exit(0);
    });
    // The application's own loop clears the ending for the tests that follow.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    // The pending exit ends this loop at once; the single-shot call makes sure it ends even if
    // none is pending.
    QCoreApplication::exec();
    QCOMPARE(ReadBytes(data(QStringLiteral("NEWS.URL"))), QByteArray());
    QCOMPARE(m_ui.messages.size(), 0);
}

// Back from another window (the browser, a message), the focus is on the description with
// its text selected, wherever it was before.
void TestCaptureDialog::focusBackToDescriptionOnEveryReturn()
{
    auto d = openDialog();
    QVERIFY(QTest::qWaitForWindowActive(d.get(), WaitLimitMs));
    auto *text1 = Child<QPlainTextEdit>(d.get(), "Text1");
    QTRY_COMPARE(d->focusWidget(), text1);
    QTest::keyClicks(text1, QStringLiteral("typed"));
    // Two rounds show the focus comes back on each return, not only the first.
    for (int round = 0; round < 2; ++round) {
        // Focus is moved to the URL box before leaving, so the dialog has to move it back to the
        // description.
        Child<QLineEdit>(d.get(), "txtURL")->setFocus();
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other, WaitLimitMs));
        other.close();
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d.get(), WaitLimitMs));
        QTRY_COMPARE(d->focusWidget(), text1);
        // The whole description is selected, ready to be typed over.
        QCOMPARE(text1->textCursor().selectedText(), QStringLiteral("typed"));
    }
}

void TestCaptureDialog::browseUrlNowKeepsDialogOpen()
{
    QStringList log;
    m_state.browserPath = QStringLiteral("/opt/web/firefox");
    m_state.dateTimeOption = 2;
    runCapture([&](CaptureDialog *d) {
        // The recording conversation logs each open as "name|topic", then each request's item.
        d->setConversation(std::make_unique<RecordingConversation>(
            &log, RecordingConversation::Service::Recorded));
        auto *url = Child<QLineEdit>(d, "txtURL");
        // Blanks around the URL are trimmed before it is sent to the browser.
        url->setText(QStringLiteral("  http://y/  "));
        QTest::mouseClick(Child<QPushButton>(d, "cmdBrowseURLNow"), Qt::LeftButton);
        QVERIFY(d->isVisible());
        // The URL changed after browsing is the one filed at OK.
        url->setText(QStringLiteral("http://z/"));
        QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
    });
    // The browser is activated first, then asked to open the URL; its name is taken from the path
    // without the folder.
    QCOMPARE(log,
        QStringList({ "firefox|WWW_Activate", "0xFFFFFFFF,0", "firefox|WWW_OpenURL",
            "http://y/,,0xFFFFFFFF,0x3" }));
    QCOMPARE(
        ReadBytes(data(QStringLiteral("NEWS.URL"))), QByteArray("\r\nhttp://z/,http://z/\r\n\r\n"));
}

void TestCaptureDialog::browseUrlNowWithoutBrowser()
{
    QStringList log;
    // No browser is set, so Browse URL Now asks for one with the "Select Browser" window and sends
    // nothing.
    runCapture([&](CaptureDialog *d) {
        d->setConversation(std::make_unique<RecordingConversation>(
            &log, RecordingConversation::Service::Recorded));
        QTest::mouseClick(Child<QPushButton>(d, "cmdBrowseURLNow"), Qt::LeftButton);
        QVERIFY(d->isVisible());
        d->reject();
    });
    QCOMPARE(m_ui.openRequests.size(), 1);
    QCOMPARE(m_ui.openRequests.constFirst().title, QStringLiteral("Select Browser"));
    QCOMPARE(log, QStringList());
    QCOMPARE(m_ui.messages.size(), 0);
}

void TestCaptureDialog::selectBrowser_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("noDDE");
    QTest::newRow("another browser") << "/usr/bin/true"
                                     << "/usr/bin/true" << false;
    QTest::newRow("the same browser") << "/usr/bin/yes"
                                      << "/usr/bin/yes" << true;
    QTest::newRow("cancelled") << ""
                               << "/usr/bin/yes" << true;
}

void TestCaptureDialog::selectBrowser()
{
    QFETCH(QString, chosen);
    QFETCH(QString, path);
    QFETCH(bool, noDDE);
    m_state.browserPath = QStringLiteral("/usr/bin/yes");
    m_state.browserNoDDE = true;
    // The empty answer is the cancelled choice.
    m_ui.openAnswers.enqueue(chosen);
    runCapture([&](CaptureDialog *d) {
        // An access key clicks its button a moment later, as a click would look.
        QTest::keyClick(d, Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(m_ui.openRequests.size(), 1);
        QVERIFY(d->isVisible());
        d->reject();
    });
    QCOMPARE(m_ui.openRequests.size(), 1);
    QCOMPARE(m_state.browserPath, path);
    QCOMPARE(m_state.browserNoDDE, noDDE);
}

void TestCaptureDialog::loadShowsUrlAndCurrentFile()
{
    // The current file is found whatever its letter case on disk; the URL box holds the
    // clipboard's URL and the description starts empty, focused.
    m_state.currentFileName = data(QStringLiteral("SPORT.URL"));
    auto d = openDialog();
    QCOMPARE(Child<QComboBox>(d.get(), "list1")->currentText(), QStringLiteral("sport"));
    QCOMPARE(Child<QLineEdit>(d.get(), "txtURL")->text(), QStringLiteral("http://x.example/page"));
    QCOMPARE(Child<QPlainTextEdit>(d.get(), "Text1")->toPlainText(), QString());
    QCOMPARE(d->windowTitle(), QStringLiteral("URL Vorrel"));
    QCOMPARE(d->objectName(), QStringLiteral("frmInquire"));
    QCOMPARE(d->focusWidget(), Child<QPlainTextEdit>(d.get(), "Text1"));
    // The program's own selection is no choice: nothing was filed, nothing reloaded.
    QCOMPARE(ReadBytes(data(QStringLiteral("sport.url"))), QByteArray("s,S\r\n"));
    QCOMPARE(m_ui.titles, QStringList());
}

void TestCaptureDialog::tabOrder()
{
    auto d = openDialog();
    QApplication::setActiveWindow(d.get());
    QVERIFY(QTest::qWaitForWindowActive(d.get(), WaitLimitMs));
    Child<QLineEdit>(d.get(), "txtURL")->setFocus();
    QStringList visited;
    // Twelve steps visit the ten controls and wrap round to the first two.
    for (int i = 0; i < 12; ++i) {
        visited.append(QApplication::focusWidget()->objectName());
        // Coming to the URL box by Tab selects its whole text, ready to be replaced.
        if (i == 10)
            QCOMPARE(Child<QLineEdit>(d.get(), "txtURL")->selectedText(),
                QStringLiteral("http://x.example/page"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // As the eye goes: from the top, each row from the left.
    QCOMPARE(visited,
        QStringList({ "txtURL", "cmdSelectBrowser", "cmdBrowseURLNow", "Text1", "optDateTime0",
            "chkSuggestTitle", "cmdCancel", "list1", "cmdnew", "cmdOK", "txtURL",
            "cmdSelectBrowser" }));
}

void TestCaptureDialog::captionsFit()
{
    // Each caption fits its control at the fixed layout: beside the indicator of an option
    // button, between the margins of a push button, within the width of a frame.
    auto d = openDialog();
    for (QRadioButton *option : d->findChildren<QRadioButton *>()) {
        QStyleOptionButton look;
        look.initFrom(option);
        // The caption begins after the option's indicator and the spacing that follows it.
        const int indicator
            = option->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &look, option)
            + option->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &look, option);
        const QString caption = VisibleCaption(option->text());
        QVERIFY2(indicator + option->fontMetrics().horizontalAdvance(caption) <= option->width(),
            qPrintable(option->objectName()));
        // Inside its frame, clear of the frame's line.
        QVERIFY2(option->x() + indicator + option->fontMetrics().horizontalAdvance(caption)
                <= option->parentWidget()->width() - 6,
            qPrintable(option->objectName()));
    }
    for (QPushButton *button : d->findChildren<QPushButton *>()) {
        const QString caption = VisibleCaption(button->text());
        QStyleOptionButton look;
        look.initFrom(button);
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &look, button);
        QVERIFY2(button->fontMetrics().horizontalAdvance(caption) + margin <= button->width(),
            qPrintable(button->objectName()));
    }
    for (QGroupBox *frame : d->findChildren<QGroupBox *>()) {
        // The frame title needs 16 pixels besides its text.
        QVERIFY2(frame->fontMetrics().horizontalAdvance(frame->title()) + 16 <= frame->width(),
            qPrintable(frame->objectName()));
    }
}

// A capture another program asked for: OK, Enter and Alt+O do nothing for a moment after
// the dialog takes the focus (the user may have been typing into another window), and the
// dialog says who asked. Then they file as always.
void TestCaptureDialog::askedFromOutsideHoldsBackOk_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Enter in the description") << "enter-text";
    QTest::newRow("Enter in the URL box") << "enter-url";
    QTest::newRow("access key Alt+O") << "alt-o";
    QTest::newRow("OK clicked") << "click";
}

void TestCaptureDialog::askedFromOutsideHoldsBackOk()
{
    QFETCH(QString, how);
    m_state.dateTimeOption = 2;
    // One confirm lambda is used twice: first during the hold, when it must do nothing, then
    // after, when it must file.
    const auto confirm = [&how](CaptureDialog *d) {
        auto *text1 = Child<QPlainTextEdit>(d, "Text1");
        if (how == QLatin1String("enter-text"))
            QTest::keyClick(text1, Qt::Key_Return);
        else if (how == QLatin1String("enter-url"))
            QTest::keyClick(Child<QLineEdit>(d, "txtURL"), Qt::Key_Return);
        else if (how == QLatin1String("alt-o"))
            QTest::keyClick(d, Qt::Key_O, Qt::AltModifier);
        else
            QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
    };
    bool seen = false;
    WhenCaptureDialogShown(
        this,
        [&](CaptureDialog *d) {
            d->setClock([] { return Confirmed; });
            auto *said = d->findChild<QLabel *>(QStringLiteral("lblRequestedBy"));
            QVERIFY(said);
            QCOMPARE(said->text(), QStringLiteral("Asked for by a test program"));
            QCOMPARE(said->textFormat(), Qt::PlainText);
            // The line saying who asked must lie inside the dialog.
            QVERIFY(said->geometry().bottom() <= d->height());
            // Typing the user meant for another window lands in the description, and its
            // Enter files nothing.
            QTest::keyClicks(Child<QPlainTextEdit>(d, "Text1"), QStringLiteral("their words"));
            confirm(d);
            QVERIFY(d->isVisible());
            // OK is disabled during the hold, and nothing has been filed.
            QVERIFY(!Child<QPushButton>(d, "cmdOK")->isEnabled());
            QCOMPARE(ReadBytes(data(QStringLiteral("NEWS.URL"))), QByteArray());
            // A moment later OK is back.
            QTRY_VERIFY_WITH_TIMEOUT(Child<QPushButton>(d, "cmdOK")->isEnabled(), 30000);
            confirm(d);
            QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 30000);
        },
        &seen);
    // The last argument names who asked, shown as "Asked for by a test program".
    Capture(m_state, m_ui, nullptr, ClipboardTiming::AtOnce, QStringLiteral("a test program"));
    QVERIFY(seen);
    QCOMPARE(ReadBytes(data(QStringLiteral("NEWS.URL"))),
        QByteArray("\r\nhttp://x.example/page,their words\r\n\r\n"));
}

// The user's own Paste opens the dialog ready, as always, with no line about who asked.
void TestCaptureDialog::userPasteOpensReady()
{
    m_state.dateTimeOption = 2;
    runCapture([&](CaptureDialog *d) {
        // The user's own Paste has OK enabled at once and no "asked for" line.
        QVERIFY(Child<QPushButton>(d, "cmdOK")->isEnabled());
        QVERIFY(!d->findChild<QLabel *>(QStringLiteral("lblRequestedBy")));
        QTest::keyClick(Child<QPlainTextEdit>(d, "Text1"), Qt::Key_Return);
    });
    QCOMPARE(ReadBytes(data(QStringLiteral("NEWS.URL"))),
        QByteArray("\r\nhttp://x.example/page,http://x.example/page\r\n\r\n"));
}

// A page from the browser: its URL and title (or selection) come in, the description is
// selected so that typing replaces it, no title is fetched, and the outcome is told back.
void TestCaptureDialog::pageFromBrowser_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QByteArray>("file");
    // The comma in the URL is filed as %2C and the title as UTF-8 bytes.
    QTest::newRow("filed") << true << QStringLiteral("Filed into NEWS.")
                           << QByteArray(
                                  "\r\nhttps://example.com/a%2Cb,Cr\xc3\xa8me & Vorrel\r\n\r\n");
    QTest::newRow("cancelled") << false << QStringLiteral("Cancelled: nothing was filed.")
                               << QByteArray();
}

void TestCaptureDialog::pageFromBrowser()
{
    QFETCH(bool, confirm);
    QFETCH(QString, outcome);
    QFETCH(QByteArray, file);
    m_state.dateTimeOption = 2;
    m_state.suggestPageTitle = -1;
    const QString title = QStringLiteral("Cr\u00e8me & Vorrel");
    bool seen = false;
    WhenCaptureDialogShown(
        this,
        [&](CaptureDialog *d) {
            d->setClock([] { return Confirmed; });
            QCOMPARE(
                Child<QLineEdit>(d, "txtURL")->text(), QStringLiteral("https://example.com/a,b"));
            auto *text1 = Child<QPlainTextEdit>(d, "Text1");
            QCOMPARE(text1->toPlainText(), title);
            // The whole title is selected, so typing replaces it.
            QCOMPARE(text1->textCursor().selectedText(), title);
            QVERIFY(d->findChild<QLabel *>(QStringLiteral("lblRequestedBy")));
            // Waits out the hold on OK before confirming.
            QTRY_VERIFY_WITH_TIMEOUT(Child<QPushButton>(d, "cmdOK")->isEnabled(), 30000);
            // Painted by now: a title fetch would have begun.
            QVERIFY(!d->titleFetch());
            if (confirm)
                QTest::keyClick(text1, Qt::Key_Return);
            else
                QTest::keyClick(text1, Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 30000);
        },
        &seen);
    // CaptureFromBrowser returns a sentence telling the outcome, which must match the row's.
    QCOMPARE(CaptureFromBrowser(m_state, m_ui, nullptr, QStringLiteral("https://example.com/a,b"),
                 title, QStringLiteral("your browser")),
        outcome);
    QVERIFY(seen);
    QCOMPARE(ReadBytes(data(QStringLiteral("NEWS.URL"))), file);
}

// QTEST_MAIN builds a QApplication, as these tests show real widgets.
QTEST_MAIN(TestCaptureDialog)
#include "tst_capturedialog.moc"
