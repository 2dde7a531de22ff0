// Every window works from the keyboard alone: no access key is taken twice, Tab visits the
// controls a user sees in the order they are seen, and Esc closes what a cancel closes.
#include "programwindows.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The access key of a caption ("&File..." gives Alt+F), empty for none.
QString AccessKey(const QString &caption)
{
    return QKeySequence::mnemonic(caption).toString().toUpper();
}

// Access keys taken twice among the captions, as "Alt+N: "Horizontal Li&ne", "&Numbered"".
QStringList Clashes(const QList<QPair<QString, QString>> &captions)
{
    QMap<QString, QStringList> byKey;
    for (const auto &[owner, caption] : captions) {
        const QString key = AccessKey(caption);
        if (!key.isEmpty())
            byKey[key].append(QStringLiteral("%1 \"%2\"").arg(owner, caption));
    }
    QStringList clashes;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
        if (it.value().size() > 1)
            clashes.append(it.key() + QStringLiteral(": ") + it.value().join(QStringLiteral(", ")));
    }
    return clashes;
}

// The captions whose access keys act in the window itself: its visible buttons, the labels
// that lead to a control, the frames, and the titles of its menu bar.
QList<QPair<QString, QString>> WindowCaptions(QWidget *window)
{
    QList<QPair<QString, QString>> captions;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->window() != window || !widget->isVisibleTo(window))
            continue;
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            captions.append({ widget->objectName(), button->text() });
        else if (auto *label = qobject_cast<QLabel *>(widget); label && label->buddy())
            captions.append({ widget->objectName(), label->text() });
        else if (auto *frame = qobject_cast<QGroupBox *>(widget))
            captions.append({ widget->objectName(), frame->title() });
        else if (auto *bar = qobject_cast<QMenuBar *>(widget)) {
            for (QAction *action : bar->actions())
                captions.append({ action->objectName(), action->text() });
        }
    }
    return captions;
}

QString FocusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("<none>");
}

bool ShowActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window, WaitLimitMs);
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyWindow_data();
    void everyWindow();
    void tabLandsOnChosenOption_data();
    void tabLandsOnChosenOption();
    void escapeClosesViewerAsCloseDoes();

private:
    QTemporaryDir m_dir;
    ProgramWindows m_windows;
};

void TestKeyboard::init()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_windows.prepare(m_dir.path()));
}

void TestKeyboard::cleanup()
{
    // A failed check must not leave a window behind for the next case.
    for (QWidget *window : QApplication::topLevelWidgets())
        window->close();
}

void TestKeyboard::everyWindow_data()
{
    QTest::addColumn<QString>("window");
    // Set up first: "create" makes a page, so that the page creator shows its lower half;
    // "search" finds a link, so that Find Links offers its buttons.
    QTest::addColumn<QString>("setUp");
    // Tab from the first: every control the user sees and can use, in the order they are
    // seen (rows from the top, each from the left; a frame's controls together). Only a
    // window of one control is left out: there Tab is text typed into it.
    QTest::addColumn<QStringList>("tabOrder");
    QTest::addColumn<bool>("escapeCloses");

    const auto row = [](const char *name, const char *setUp, const QStringList &order,
                         bool escape) {
        QTest::newRow(setUp[0]
                ? qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(name), QLatin1String(setUp)))
                : name)
            << QString::fromLatin1(name) << QString::fromLatin1(setUp) << order << escape;
    };
    // The bar stays: it is the program, ended only by Quit.
    row("frmVorrel", "",
        { "cmdPaste", "cmdFiles", "cmdView", "cmdCreatePage", "cmdQuit", "cmdHelp" }, false);
    row("VorrelAboutBox", "", { "cmdOK" }, true);
    row("frmInquire", "",
        { "txtURL", "cmdSelectBrowser", "cmdBrowseURLNow", "Text1", "optDateTime0",
            "chkSuggestTitle", "cmdCancel", "list1", "cmdnew", "cmdOK" },
        true);
    row("frmFileList", "", { "List1", "cmdCancel", "cmdUseSelectedFile" }, true);
    row("frmFileName", "", { "txtFileName", "cmdCancel", "cmdOk" }, true);
    row("frmRename", "", { "txtNewFileName", "cmdCancel", "cmdOK" }, true);
    row("frmFileDisplay", "", { "Text1" }, true);
    row("frmAutoPageCreate", "",
        { "txtTitle", "txtHeading1", "chkSeparator_0", "txtSubHead", "chkSeparator_1",
            "optUnnumbered", "chkUseSpaces", "cmdCreatePage", "cmdExit" },
        true);
    row("frmAutoPageCreate", "create",
        { "txtTitle", "txtHeading1", "chkSeparator_0", "txtSubHead", "chkSeparator_1",
            "optUnnumbered", "chkUseSpaces", "cmdCreatePage", "cmdExit", "cmdChooseBrowser",
            "cmdBrowser", "cmdSave", "Text1" },
        true);
    row("HelpWindow", "", { "cmdContents", "cmdClose", "helpText" }, true);
    row("frmCheckLinks", "", { "lstResults", "cmdClose" }, true);
    row("frmFindLinks", "search", { "txtFind", "lstLinks", "cmdBrowse", "cmdUseFile", "cmdClose" },
        true);
}

void TestKeyboard::everyWindow()
{
    QFETCH(QString, window);
    QFETCH(QString, setUp);
    QFETCH(QStringList, tabOrder);
    QFETCH(bool, escapeCloses);

    const std::unique_ptr<QWidget> form = m_windows.make(window);
    QVERIFY(form);
    QVERIFY(ShowActive(form.get()));
    if (setUp == QLatin1String("create")) {
        form->findChild<QPushButton *>(QStringLiteral("cmdCreatePage"))->click();
        QVERIFY2(m_windows.ui.messages.isEmpty(),
            qPrintable(m_windows.ui.messageTexts().join(QStringLiteral(" | "))));
    }
    if (setUp == QLatin1String("search")) {
        QTest::keyClicks(
            form->findChild<QWidget *>(QStringLiteral("txtFind")), QStringLiteral("example"));
        QTRY_VERIFY(form->findChild<QWidget *>(QStringLiteral("cmdUseFile"))->isEnabled());
    }
    if (window == QLatin1String("frmCheckLinks")) {
        // The check of its one link ends at once (a closed port): then the list has the
        // focus, and Cancel has nothing left to stop.
        auto *list = form->findChild<QWidget *>(QStringLiteral("lstResults"));
        QTRY_VERIFY(!form->findChild<QWidget *>(QStringLiteral("cmdCancelCheck"))->isEnabled()
            || !form->findChild<QWidget *>(QStringLiteral("cmdCancelCheck"))->isVisible());
        QVERIFY(list);
    }

    // Access keys: every button the keyboard reaches has one, each is used once in the
    // window, and once in every menu of it.
    QStringList keyless;
    for (const QAbstractButton *button : form->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(form.get()) && !button->text().isEmpty()
            && (button->focusPolicy() & Qt::TabFocus) && AccessKey(button->text()).isEmpty())
            keyless.append(QStringLiteral("%1 \"%2\"").arg(button->objectName(), button->text()));
    }
    QVERIFY2(keyless.isEmpty(),
        qPrintable(QStringLiteral("no access key: ") + keyless.join(QStringLiteral(", "))));
    const QStringList clashes = Clashes(WindowCaptions(form.get()));
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
    for (const QMenu *menu : form->findChildren<QMenu *>()) {
        QList<QPair<QString, QString>> items;
        for (const QAction *action : menu->actions())
            items.append({ action->objectName(), action->text() });
        const QStringList inMenu = Clashes(items);
        QVERIFY2(inMenu.isEmpty(),
            qPrintable(
                menu->objectName() + QStringLiteral(": ") + inMenu.join(QStringLiteral("; "))));
    }

    // Tab, once round.
    auto *first = form->findChild<QWidget *>(tabOrder.constFirst());
    QVERIFY(first);
    first->setFocus(Qt::TabFocusReason);
    QCOMPARE(FocusName(), tabOrder.constFirst());
    if (tabOrder.size() > 1) {
        QStringList visited{ FocusName() };
        for (qsizetype i = 0; i < tabOrder.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(FocusName());
        }
        QCOMPARE(visited, tabOrder + QStringList{ tabOrder.constFirst() });
        // And back the same way with Shift+Tab.
        QStringList back{ FocusName() };
        for (qsizetype i = 0; i < tabOrder.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            back.prepend(FocusName());
        }
        QCOMPARE(back, tabOrder + QStringList{ tabOrder.constFirst() });
    }

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    if (escapeCloses) {
        QTRY_VERIFY(!form->isVisible());
    } else {
        QCoreApplication::processEvents();
        QVERIFY(form->isVisible());
    }
    QVERIFY2(m_windows.ui.messages.isEmpty(),
        qPrintable(m_windows.ui.messageTexts().join(QStringLiteral(" | "))));
}

void TestKeyboard::tabLandsOnChosenOption_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("chosen"); // the setting that chooses the option
    QTest::addColumn<QString>("before"); // the control Tab comes from
    QTest::addColumn<QString>("option"); // where Tab lands
    QTest::addColumn<QString>("after"); // where the next Tab goes
    QTest::addColumn<int>("arrow"); // this arrow key, from the option, chooses
    QTest::addColumn<QString>("otherOption");

    QTest::newRow("date and time") << "frmInquire" << 0 << "Text1"
                                   << "optDateTime0"
                                   << "chkSuggestTitle" << int(Qt::Key_Down) << "optDateTime1";
    QTest::newRow("date only") << "frmInquire" << 1 << "Text1"
                               << "optDateTime1"
                               << "chkSuggestTitle" << int(Qt::Key_Down) << "optDateTime2";
    QTest::newRow("no date") << "frmInquire" << 2 << "Text1"
                             << "optDateTime2"
                             << "chkSuggestTitle" << int(Qt::Key_Up) << "optDateTime1";
    QTest::newRow("unnumbered") << "frmAutoPageCreate" << 0 << "chkSeparator_1"
                                << "optUnnumbered"
                                << "chkUseSpaces" << int(Qt::Key_Right) << "optNumbered";
    QTest::newRow("numbered") << "frmAutoPageCreate" << -1 << "chkSeparator_1"
                              << "optNumbered"
                              << "chkUseSpaces" << int(Qt::Key_Left) << "optUnnumbered";
}

void TestKeyboard::tabLandsOnChosenOption()
{
    QFETCH(QString, window);
    QFETCH(int, chosen);
    QFETCH(QString, before);
    QFETCH(QString, option);
    QFETCH(QString, after);
    QFETCH(int, arrow);
    QFETCH(QString, otherOption);

    m_windows.state.dateTimeOption = qint16(chosen);
    m_windows.state.numberedListFlag = qint16(chosen);
    const std::unique_ptr<QWidget> form = m_windows.make(window);
    QVERIFY(ShowActive(form.get()));
    form->findChild<QWidget *>(before)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(FocusName(), option);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(FocusName(), after);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(FocusName(), option);

    // The arrow keys choose another option of the group; Tab then comes back to that one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(arrow));
    QCOMPARE(FocusName(), otherOption);
    QVERIFY(form->findChild<QRadioButton *>(otherOption)->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(FocusName(), after);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(FocusName(), otherOption);
}

void TestKeyboard::escapeClosesViewerAsCloseDoes()
{
    const std::unique_ptr<QWidget> form = m_windows.make(QStringLiteral("frmFileDisplay"));
    QVERIFY(ShowActive(form.get()));
    auto *text = form->findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    QVERIFY(text);
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral("http://example.org/,Typed before Esc"));
    QTest::keyClick(text, Qt::Key_Escape);
    QTRY_VERIFY(!form->isVisible());
    QFile file(m_windows.state.currentFileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
        QByteArray("http://example.com/,Example page\r\nhttp://example.org/,Typed before Esc\r\n"));
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
