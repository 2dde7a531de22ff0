#include "common/windowhelpers.h"
#include "ui/qtuserinterface.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestWindowHelpers : public QObject {
    Q_OBJECT

private slots:
    void nameFilters_data();
    void nameFilters();
    void topmostKeepsGeometry();
    void selectAllOnEmptyBox();
    void cursorIsOneApplicationWideSetting();
    void centerHorizontally();
    void saveDialogAsksBeforeReplacing_data();
    void saveDialogAsksBeforeReplacing();
};

void TestWindowHelpers::nameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("filters");
    QTest::newRow("two pairs") << "Program files (*.exe)|*.exe|All files (*.*)|*.*"
                               << QStringList{ "Program files (*.exe) (*)", "All files (*.*) (*)" };
    QTest::newRow("several patterns") << "Web|*.htm;*.html" << QStringList{ "Web (*.htm *.html)" };
    QTest::newRow("odd part ignored") << "Only a description" << QStringList{};
}

void TestWindowHelpers::nameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, filters);
    QCOMPARE(QtUserInterface::NameFilters(filter), filters);
}

void TestWindowHelpers::topmostKeepsGeometry()
{
    QWidget form;
    form.setGeometry(200, 150, 320, 90);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, WaitLimitMs));
    const QRect before = form.geometry();
    SetTopmost(&form);
    QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(form.geometry(), before);
    QVERIFY(form.isVisible());
    ClearTopmost(&form);
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(form.geometry(), before);
}

void TestWindowHelpers::selectAllOnEmptyBox()
{
    QLineEdit box;
    SelectAllText(&box);
    QVERIFY(!box.hasSelectedText());
    box.setText(QStringLiteral("http://a"));
    SelectAllText(&box);
    QCOMPARE(box.selectedText(), QStringLiteral("http://a"));
}

void TestWindowHelpers::cursorIsOneApplicationWideSetting()
{
    QtUserInterface ui;
    QCOMPARE(ui.cursor(), UserInterface::Cursor::Default);
    ui.setCursor(UserInterface::Cursor::Busy);
    ui.setCursor(UserInterface::Cursor::Busy);
    QCOMPARE(ui.cursor(), UserInterface::Cursor::Busy);
    ui.setCursor(UserInterface::Cursor::Default);
    QCOMPARE(ui.cursor(), UserInterface::Cursor::Default);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestWindowHelpers::centerHorizontally()
{
    QWidget container;
    container.resize(300, 100);
    QWidget ctl(&container);
    ctl.setGeometry(5, 7, 100, 20);
    CenterHorizontally(&ctl, &container);
    QCOMPARE(ctl.geometry(), QRect(100, 7, 100, 20));
}

void TestWindowHelpers::saveDialogAsksBeforeReplacing_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("answer"); // to the question, if one comes
    QTest::addColumn<bool>("saved");
    QTest::newRow("new file: no question") << false << int(QMessageBox::No) << true;
    QTest::newRow("existing file, replace") << true << int(QMessageBox::Yes) << true;
    QTest::newRow("existing file, keep it") << true << int(QMessageBox::No) << false;
}

void TestWindowHelpers::saveDialogAsksBeforeReplacing()
{
    QFETCH(bool, exists);
    QFETCH(int, answer);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    UserInterface::FileDialogRequest request;
    request.title = QStringLiteral("Save HTML File as...");
    request.filter = QStringLiteral("HTML file (*.htm)|*.htm");
    request.initialDirectory = dir.path();
    request.overwritePrompt = true;

    // Played by a timer, as a user would: pick the file, answer the question if there is
    // one, and close the dialog if it is still open after that.
    QString question;
    bool picked = false;
    QTimer user;
    user.setInterval(20);
    connect(&user, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            question = box->text();
            box->button(QMessageBox::StandardButton(answer))->click();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            if (picked) {
                dialog->reject();
                return;
            }
            picked = true;
            // Typed into the name box: selecting an existing file depends on the dialog
            // having listed its folder yet, which it does in the background.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(QFileInfo(path).fileName());
            // Queued, so that a question it asks runs in the event loop, not in here.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
    });
    user.start();
    QtUserInterface ui;
    const QString chosen = ui.askSaveFileName(request);
    user.stop();

    QVERIFY(picked);
    QCOMPARE(chosen, saved ? path : QString());
    QCOMPARE(question,
        exists ? QStringLiteral("page.htm already exists.\nDo you want to replace it?")
               : QString());
}

QTEST_MAIN(TestWindowHelpers)
#include "tst_windowhelpers.moc"
