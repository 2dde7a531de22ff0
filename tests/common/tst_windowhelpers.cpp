#include "common/windowhelpers.h"
#include "ui/qtuserinterface.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

class TestWindowHelpers : public QObject {
    Q_OBJECT

private slots:
    void nameFilters_data();
    void nameFilters();
    void topmostKeepsGeometry();
    void selectAllOnEmptyBox();
    void cursorIsOneApplicationWideSetting();
    void centerHorizontally();
};

void TestWindowHelpers::nameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("filters");
    QTest::newRow("two pairs") << "Program files (*.exe)|*.exe|All files (*.*)|*.*"
                               << QStringList{"Program files (*.exe) (*.exe)", "All files (*.*) (*)"};
    QTest::newRow("several patterns") << "Web|*.htm;*.html" << QStringList{"Web (*.htm *.html)"};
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
    QVERIFY(QTest::qWaitForWindowExposed(&form));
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

QTEST_MAIN(TestWindowHelpers)
#include "tst_windowhelpers.moc"
