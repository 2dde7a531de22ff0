// Choosing the browser in the real file dialog: the "Programs" filter shows the
// files that may be executed (programs here have no ".exe"), the dialog opens beside the
// current browser, and a file that is no program is refused with a message.

#include "browser/browser.h"
#include "common/appstate.h"
#include "ui/qtuserinterface.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

bool MakeFile(const QString &path, QFileDevice::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("#!/bin/sh\n") != 10)
        return false;
    file.close();
    return file.setPermissions(permissions);
}

const QFileDevice::Permissions Executable
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
const QFileDevice::Permissions Plain = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Acts on the first modal window of type T once it shows; gives up after a while.
template <typename T> void WhenShown(QObject *context, std::function<void(T *)> act)
{
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [=] {
        auto *window = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!window || !window->isVisible()) {
            if (++*tries < 500)
                QTimer::singleShot(10, context, *poll);
            else
                *poll = nullptr;
            return;
        }
        *poll = nullptr;
        act(window);
        // A failed check inside leaves no window open to hold the test.
        if (QTest::currentTestFailed() && window->isVisible())
            window->reject();
    };
    QTimer::singleShot(0, context, *poll);
}

// The names the dialog's list shows in its current folder.
QStringList ShownNames(QFileDialog *dialog)
{
    auto *view = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
    QStringList names;
    if (!view)
        return names;
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        names.append(model->index(row, 0, view->rootIndex()).data().toString());
    names.sort();
    return names;
}

} // namespace

class TestBrowserChoice : public QObject {
    Q_OBJECT

private slots:
    void programsFilterShowsExecutables();
};

void TestBrowserChoice::programsFilterShowsExecutables()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    QVERIFY(MakeFile(folder + QStringLiteral("web"), Executable));
    QVERIFY(MakeFile(folder + QStringLiteral("other-browser"), Executable));
    QVERIFY(MakeFile(folder + QStringLiteral("notes.txt"), Plain));
    QVERIFY(QFile::link(folder + QStringLiteral("web"), folder + QStringLiteral("link")));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("sub")));

    AppState state;
    state.browserPath = folder + QStringLiteral("web");
    QtUserInterface ui;

    // First: the programs filter, then "All files", and a file that is no program.
    bool seen = false;
    QString refusal;
    WhenShown<QFileDialog>(this, [&](QFileDialog *dialog) {
        seen = true;
        QCOMPARE(dialog->windowTitle(),
            QStringLiteral("Current browser: ") + state.browserPath.toLower());
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        QCOMPARE(types->currentText(), QStringLiteral("Programs"));
        QTRY_COMPARE(ShownNames(dialog), QStringList({ "link", "other-browser", "sub", "web" }));
        // The user picks "All files" with the keyboard.
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Down);
        QCOMPARE(types->currentText(), QStringLiteral("All files"));
        QTRY_COMPARE(ShownNames(dialog),
            QStringList({ "link", "notes.txt", "other-browser", "sub", "web" }));
        WhenShown<QMessageBox>(this, [&](QMessageBox *box) {
            refusal = box->text();
            box->accept();
        });
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(QStringLiteral("notes.txt"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    ChooseBrowser(state, ui);
    QVERIFY(seen);
    QCOMPARE(refusal,
        QStringLiteral(
            "\"%1\" is not a program.\n\nPlease select the program file of your browser.")
            .arg(folder + QStringLiteral("notes.txt")));
    QCOMPARE(state.browserPath, folder + QStringLiteral("web"));

    // Then a program, taken from the programs filter.
    seen = false;
    WhenShown<QFileDialog>(this, [&](QFileDialog *dialog) {
        seen = true;
        QTRY_COMPARE(ShownNames(dialog), QStringList({ "link", "other-browser", "sub", "web" }));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(QStringLiteral("other-browser"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    ChooseBrowser(state, ui);
    QVERIFY(seen);
    QCOMPARE(state.browserPath, folder + QStringLiteral("other-browser"));
    QCOMPARE(state.browserName, QStringLiteral("other-browser"));
}

QTEST_MAIN(TestBrowserChoice)
#include "tst_browserchoice.moc"
