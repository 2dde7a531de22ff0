/*
 * Drives the New File and Rename File dialogs through RunNameDialog and checks both the name
 * handed back and the dialogs' layout. Each test first registers a callback with WhenModalShown,
 * then runs the dialog, then checks what the callback recorded, since RunNameDialog returns only
 * after the form has closed. The exchange test reads the form's widgets, types a name, and ends
 * the form in one of seven ways. Look collects object names, captions, the default button and
 * every control too small for its caption, and the layout tests compare these with fixed values.
 */
#include "modalhelper.h"
#include "subjects/namedialogs.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>

using NameDialog = UserInterface::NameDialog;

namespace {

// How a test ends the dialog.
enum class Ending { OkClick, Enter, AltO, CancelClick, Escape, AltC, CloseBox };

} // namespace

// Registering both types lets them serve as QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(NameDialog)
Q_DECLARE_METATYPE(Ending)

class TestNameDialogs : public QObject {
    Q_OBJECT

private slots:
    void exchange_data();
    void exchange();
    void newFileLayout();
    void renameLayout();
    void renameShowsNameAsText();
};

// The dialog, the value the caller put in DialogFileName, what the user types, how the
// dialog ends, and DialogFileName afterwards.
void TestNameDialogs::exchange_data()
{
    QTest::addColumn<NameDialog>("dialog");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<QString>("expected");

    // Short names keep each row of the table on one or two lines.
    const NameDialog nf = NameDialog::NewFile;
    const NameDialog rn = NameDialog::Rename;
    // The dialog itself keeps the blanks around a typed name. The rename rows in the operations
    // tests show trimming happening later, outside the dialog.
    QTest::newRow("new: OK keeps blanks") << nf << ""
                                          << " News " << Ending::OkClick << " News ";
    QTest::newRow("new: Enter") << nf << ""
                                << "News" << Ending::Enter << "News";
    QTest::newRow("new: Alt+O") << nf << ""
                                << "News" << Ending::AltO << "News";
    // Ending with nothing typed leaves an empty name, which is the same result a cancel gives in
    // the New File dialog.
    QTest::newRow("new: OK on an empty box") << nf << ""
                                             << "" << Ending::Enter << "";
    // In the New File dialog every cancelling ending leaves the name empty. The given value is
    // already empty, so these rows only prove that no typed text leaks through.
    QTest::newRow("new: Cancel") << nf << ""
                                 << "News" << Ending::CancelClick << "";
    QTest::newRow("new: Esc") << nf << ""
                              << "News" << Ending::Escape << "";
    QTest::newRow("new: Alt+C") << nf << ""
                                << "News" << Ending::AltC << "";
    QTest::newRow("new: close box") << nf << ""
                                    << "News" << Ending::CloseBox << "";
    // Rename rows start from "NEWS", which is also the text the old-name label must show.
    QTest::newRow("rename: OK") << rn << "NEWS"
                                << "Sport" << Ending::OkClick << "Sport";
    QTest::newRow("rename: Enter, blanks kept") << rn << "NEWS"
                                                << " Sport " << Ending::Enter << " Sport ";
    QTest::newRow("rename: Alt+O") << rn << "NEWS"
                                   << "Sport" << Ending::AltO << "Sport";
    // Cancel, Esc and Alt+C clear the name even in Rename. Only the close box (last row) hands the
    // given name back unchanged.
    QTest::newRow("rename: Cancel") << rn << "NEWS"
                                    << "Sport" << Ending::CancelClick << "";
    QTest::newRow("rename: Esc") << rn << "NEWS"
                                 << "Sport" << Ending::Escape << "";
    QTest::newRow("rename: Alt+C") << rn << "NEWS"
                                   << "Sport" << Ending::AltC << "";
    QTest::newRow("rename: close box keeps the old name") << rn << "NEWS"
                                                          << "Sport" << Ending::CloseBox << "NEWS";
}

void TestNameDialogs::exchange()
{
    QFETCH(NameDialog, dialog);
    QFETCH(QString, given);
    QFETCH(QString, typed);
    QFETCH(Ending, ending);
    QFETCH(QString, expected);

    // The sentinel makes the empty-box check fail if the box is never found, rather than passing
    // by accident on an empty string.
    QString boxBefore = QStringLiteral("<not seen>");
    QString label;
    bool focused = false;
    // Handed to WhenModalShown and verified after the run, so a dialog that never showed fails
    // instead of silently skipping every check.
    bool seen = false;
    WhenModalShown(
        [&](QWidget *form) {
            const bool isNew = dialog == NameDialog::NewFile;
            // The two dialogs name their box differently, and their OK buttons differ only in
            // letter case ("cmdOk" and "cmdOK"). findChild matches object names exactly, so each
            // spelling must be picked per dialog.
            auto *box = form->findChild<QLineEdit *>(
                isNew ? QStringLiteral("txtFileName") : QStringLiteral("txtNewFileName"));
            // Without the box, boxBefore keeps its sentinel and focused stays false, so the checks
            // after the run fail.
            if (!box)
                return;
            boxBefore = box->text();
            // The box must hold the focus as the dialog opens, so that the user can type at once.
            focused = form->focusWidget() == box;
            // Only the rename form has this label; for New File, label stays empty and is never
            // compared.
            if (auto *old = form->findChild<QLabel *>(QStringLiteral("lblOldFileName")))
                label = old->text();
            // keyClicks sends one key event per character into the box, so the blanks in " News "
            // arrive as typed.
            QTest::keyClicks(box, typed);
            const QString ok = isNew ? QStringLiteral("cmdOk") : QStringLiteral("cmdOK");
            switch (ending) {
            case Ending::OkClick:
                QTest::mouseClick(form->findChild<QPushButton *>(ok), Qt::LeftButton);
                break;
            case Ending::Enter:
                // Return pressed in the box counts as OK only through the default button, which
                // the layout tests check is the OK button.
                QTest::keyClick(box, Qt::Key_Return);
                break;
            case Ending::AltO:
                // Alt+O reaches OK through the "&OK" caption that the layout tests check.
                QTest::keyClick(box, Qt::Key_O, Qt::AltModifier);
                break;
            case Ending::CancelClick:
                QTest::mouseClick(
                    form->findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
                break;
            case Ending::Escape:
                QTest::keyClick(box, Qt::Key_Escape);
                break;
            case Ending::AltC:
                // Alt+C reaches Cancel through its "&Cancel" caption.
                QTest::keyClick(box, Qt::Key_C, Qt::AltModifier);
                break;
            case Ending::CloseBox:
                // close() stands in for the window's close box. In Rename this is the one ending
                // that keeps the old name.
                form->close();
                break;
            }
            // An access key clicks its button a moment later, as a click is animated.
            (void)QTest::qWaitFor([form] { return !form->isVisible(); }, WaitLimitMs);
            // Whatever the key did, never leave the test hanging in exec().
            if (form->isVisible())
                QTimer::singleShot(0, form, [form] { form->close(); });
        },
        &seen);

    // The caller's variable is both input and output: it holds the given name before the run and
    // the result after it.
    QString dialogFileName = given;
    RunNameDialog(dialog, dialogFileName, nullptr);

    QVERIFY(seen);
    QCOMPARE(boxBefore, QString()); // each opening starts with an empty box
    QVERIFY(focused);
    // The label shows the name the caller gave only in the rename form, so it is compared only
    // there.
    if (dialog == NameDialog::Rename)
        QCOMPARE(label, given);
    QCOMPARE(dialogFileName, expected);
}

// The objectNames, captions and keys of one dialog, read while it shows.
struct Seen {
    // The form's own objectName and window title.
    QString objectName, title;
    QMap<QString, QString> captions; // objectName -> caption
    // objectName of the push button that reports isDefault; stays empty if no button is default,
    // and the last one found wins if several are.
    QString defaultButton;
    QStringList tooSmall; // controls whose caption does not fit
};

// Registers a callback that records every push button, label and group box on the form and then
// closes it at once, so the dialog returns without any typing. Other widgets are skipped.
static Seen Look(NameDialog dialog, const QString &given)
{
    Seen seen;
    WhenModalShown([&](QWidget *form) {
        seen.objectName = form->objectName();
        seen.title = form->windowTitle();
        for (QWidget *w : form->findChildren<QWidget *>()) {
            QString caption;
            // Stays 0 only for widgets that are skipped before it is read.
            int needed = 0;
            if (auto *b = qobject_cast<QPushButton *>(w)) {
                caption = b->text();
                // The caption with the button's frame around it, not the style's
                // preferred minimum width.
                needed
                    = b->fontMetrics().horizontalAdvance(QString(caption).remove(QLatin1Char('&')))
                    + 8;
                if (b->isDefault())
                    seen.defaultButton = b->objectName();
            } else if (auto *l = qobject_cast<QLabel *>(w)) {
                caption = l->text();
                needed = l->fontMetrics().horizontalAdvance(caption);
            } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
                caption = g->title();
                needed = g->fontMetrics().horizontalAdvance(caption);
            } else {
                continue;
            }
            // Keyed by objectName. QMap::insert replaces an earlier caption if two widgets share a
            // name.
            seen.captions.insert(w->objectName(), caption);
            // A control counts as too small when its caption needs more than its width, or its
            // font height plus 2 pixels exceeds its height. It is listed as "name needed/width",
            // for example "cmdOk 40/35".
            if (needed > w->width() || w->fontMetrics().height() + 2 > w->height())
                seen.tooSmall.append(w->objectName() + QLatin1Char(' ') + QString::number(needed)
                    + QLatin1Char('/') + QString::number(w->width()));
        }
        form->close();
    });
    // A local copy, because RunNameDialog writes into it.
    QString name = given;
    RunNameDialog(dialog, name, nullptr);
    return seen;
}

void TestNameDialogs::newFileLayout()
{
    const Seen seen = Look(NameDialog::NewFile, QString());
    QCOMPARE(seen.objectName, QStringLiteral("frmFileName"));
    QCOMPARE(seen.title, QStringLiteral("New File"));
    QCOMPARE(seen.captions.value(QStringLiteral("Label1")), QStringLiteral("Enter the file name:"));
    QCOMPARE(seen.captions.value(QStringLiteral("cmdOk")), QStringLiteral("&OK"));
    QCOMPARE(seen.captions.value(QStringLiteral("cmdCancel")), QStringLiteral("&Cancel"));
    QCOMPARE(seen.defaultButton, QStringLiteral("cmdOk"));
    // The list is joined into one string so that a failure message names every control that is too
    // small, not just the first.
    QCOMPARE(seen.tooSmall.join(QStringLiteral(", ")), QString());
}

void TestNameDialogs::renameLayout()
{
    // "NEWS" is given so that the old-name label's caption can be compared with it.
    const Seen seen = Look(NameDialog::Rename, QStringLiteral("NEWS"));
    QCOMPARE(seen.objectName, QStringLiteral("frmRename"));
    QCOMPARE(seen.title, QStringLiteral("Rename File"));
    QCOMPARE(
        seen.captions.value(QStringLiteral("SSFrame1")), QStringLiteral("Existing file name:"));
    QCOMPARE(
        seen.captions.value(QStringLiteral("SSFrame2")), QStringLiteral("Enter new file name:"));
    QCOMPARE(seen.captions.value(QStringLiteral("lblOldFileName")), QStringLiteral("NEWS"));
    QCOMPARE(seen.captions.value(QStringLiteral("cmdOK")), QStringLiteral("&OK"));
    QCOMPARE(seen.captions.value(QStringLiteral("cmdCancel")), QStringLiteral("&Cancel"));
    QCOMPARE(seen.defaultButton, QStringLiteral("cmdOK"));
    QCOMPARE(seen.tooSmall.join(QStringLiteral(", ")), QString());
}

// A name holding markup and an ampersand must appear exactly as typed.
void TestNameDialogs::renameShowsNameAsText()
{
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    WhenModalShown([&](QWidget *form) {
        if (auto *label = form->findChild<QLabel *>(QStringLiteral("lblOldFileName"))) {
            shown = label->text();
            // Under AutoText a QLabel may render text that looks like rich text, so PlainText is
            // what keeps "<b>" visible.
            format = label->textFormat();
        }
        form->close();
    });
    QString name = QStringLiteral("<b>A&B</b>");
    RunNameDialog(NameDialog::Rename, name, nullptr);
    QCOMPARE(shown, QStringLiteral("<b>A&B</b>"));
    QCOMPARE(format, Qt::PlainText);
    // The form was closed through close(), the close-box ending, so the rename dialog hands back
    // the name unchanged.
    QCOMPARE(name, QStringLiteral("<b>A&B</b>"));
}

// QTEST_MAIN rather than the GUI-less form, because these tests show real widgets.
QTEST_MAIN(TestNameDialogs)
#include "tst_namedialogs.moc"
