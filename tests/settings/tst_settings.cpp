/*
 * Tests the settings layer: the converters between 16-bit integers or decimals and stored text,
 * and LoadSettings and SaveSettings moving an AppState through a SettingsBackend file. init
 * deletes the settings file before each test, so a load with nothing saved behaves as a first run.
 * Each save uses a scoped backend that is destroyed before a fresh backend loads, so every check
 * sees what reached the file. Some tests open that file with QSettings or write it by hand, to pin
 * down its layout and how damaged input is read.
 */
#include "common/appstate.h"
#include "platform/settingsbackend.h"
#include "settings/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void init();

    void integerText_data();
    void integerText();
    void numericValue_data();
    void numericValue();
    void integer16Value_data();
    void integer16Value();
    void decimalText_data();
    void decimalText();

    void firstRunGivesDefaults();
    void roundTripKeepsEveryValue();
    void storedTextsOfTheFile();
    void handEditedFile();
    void unwritableStoreDoesNotStopShutdown();
    void titleSuggestionOnUntilTurnedOff();
    void windowSizesInAGroupOfTheirOwn();

private:
    QString settingsFile() const { return SettingsBackend().fileName(); }
};

// Deleting the file makes each test start as a first run, whatever an earlier test saved.
void TestSettings::init()
{
    QFile::remove(settingsFile());
}

void TestSettings::integerText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // A non-negative value gets a blank where the minus sign would go, so 2 becomes " 2" and -1
    // becomes "-1".
    QTest::newRow("zero") << 0 << " 0";
    QTest::newRow("two") << 2 << " 2";
    QTest::newRow("true flag") << -1 << "-1";
    QTest::newRow("largest") << 32767 << " 32767";
    QTest::newRow("smallest") << -32768 << "-32768";
}

void TestSettings::integerText()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(IntegerText(value), text);
}

void TestSettings::numericValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    // Only a leading number is read, and text with none gives 0 instead of an error.
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("blank sign position") << " 2" << 2.0;
    QTest::newRow("negative") << "-1" << -1.0;
    // Blanks, tabs and line feeds are skipped even between digits, so " 1 2\t3\n4" reads as 1234;
    // a carriage return is not skipped and ends the number.
    QTest::newRow("blanks tabs and line feeds inside") << " 1 2\t3\n4" << 1234.0;
    QTest::newRow("stops at first other character") << "13965abc" << 13965.0;
    QTest::newRow("fraction") << "13965.5" << 13965.5;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("sign without digits") << "-" << 0.0;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    // An exponent marker with no digits after it is dropped, leaving 12.
    QTest::newRow("dangling exponent") << "12e" << 12.0;
    QTest::newRow("carriage return stops") << "1\r2" << 1.0;
}

void TestSettings::numericValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(NumericValue(text), value);
}

void TestSettings::integer16Value_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // Fractions round to the nearest whole number, so 2.7 gives 3 and -1.6 gives -2.
    QTest::newRow("fraction rounds up") << "2.7" << 3;
    QTest::newRow("fraction rounds down") << "2.2" << 2;
    QTest::newRow("negative fraction") << "-1.6" << -2;
    QTest::newRow("largest") << "32767" << 32767;
    QTest::newRow("smallest") << "-32768" << -32768;
    // A value outside -32768 to 32767, even by one, gives 0 rather than wrapping or clamping, and
    // so does text that is not a number.
    QTest::newRow("just too large") << "32768" << 0;
    QTest::newRow("huge") << "99999999999999999999" << 0;
    QTest::newRow("overflowing exponent") << "1e999" << 0;
    QTest::newRow("garbage") << "yes" << 0;
}

void TestSettings::integer16Value()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    // The 16-bit result is widened so it compares with the int column.
    QCOMPARE(int(Integer16Value(text)), value);
}

void TestSettings::decimalText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Whole values get no fractional part and large ones get no digit grouping, so 1234567 stays
    // "1234567".
    QTest::newRow("whole") << 13965.0 << "13965";
    QTest::newRow("fraction") << 13965.5 << "13965.5";
    QTest::newRow("negative") << -30.0 << "-30";
    QTest::newRow("no thousands separator") << 1234567.0 << "1234567";
}

void TestSettings::decimalText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(DecimalText(value), text);
}

void TestSettings::firstRunGivesDefaults()
{
    // Each field starts at a value other than its default, so the test proves that loading with no
    // file resets every one of them instead of leaving it untouched.
    AppState state;
    state.currentFileName = QStringLiteral("stale");
    state.alwaysOnTop = -1;
    state.dateTimeOption = 2;
    LoadSettings(state, SettingsBackend());
    QVERIFY(state.currentFileName.isEmpty());
    QVERIFY(state.windowLeftText.isEmpty());
    QVERIFY(state.windowTopText.isEmpty());
    QVERIFY(state.browserPath.isEmpty());
    QCOMPARE(state.numberedListFlag, 0);
    QCOMPARE(state.doubleSpaceFlag, 0);
    QVERIFY(state.dataDirectory.isEmpty());
    QCOMPARE(state.dateTimeOption, 0);
    QCOMPARE(state.alwaysOnTop, 0);
}

void TestSettings::roundTripKeepsEveryValue()
{
    // The values test the store: a window position with a fraction kept as text, a path with a
    // comma in it, and -1 flags.
    AppState written;
    written.currentFileName = QStringLiteral("/home/u/data/NEWS.URL");
    written.windowLeftText = QStringLiteral("13965.5");
    written.windowTopText = QStringLiteral("30");
    written.browserPath = QStringLiteral("/usr/bin/firefox-esr");
    written.numberedListFlag = -1;
    written.doubleSpaceFlag = -1;
    written.dataDirectory = QStringLiteral("/home/u/data, with comma/");
    written.dateTimeOption = 2;
    written.alwaysOnTop = -1;
    {
        // This backend goes out of scope before another one loads, so the values must come back
        // through the file.
        SettingsBackend store;
        QVERIFY(SaveSettings(written, store));
    }
    AppState read;
    LoadSettings(read, SettingsBackend());
    QCOMPARE(read.currentFileName, written.currentFileName);
    QCOMPARE(read.windowLeftText, written.windowLeftText);
    QCOMPARE(read.windowTopText, written.windowTopText);
    QCOMPARE(read.browserPath, written.browserPath);
    QCOMPARE(read.numberedListFlag, written.numberedListFlag);
    QCOMPARE(read.doubleSpaceFlag, written.doubleSpaceFlag);
    QCOMPARE(read.dataDirectory, written.dataDirectory);
    QCOMPARE(read.dateTimeOption, written.dateTimeOption);
    QCOMPARE(read.alwaysOnTop, written.alwaysOnTop);

    // An empty current file written at shutdown reads back as none.
    written.currentFileName.clear();
    // read still holds the values from the first load, so the checks below show that the second
    // save and load replaced them.
    written.alwaysOnTop = 0;
    {
        SettingsBackend store;
        SaveSettings(written, store);
    }
    LoadSettings(read, SettingsBackend());
    QVERIFY(read.currentFileName.isEmpty());
    QCOMPARE(read.alwaysOnTop, 0);
}

void TestSettings::storedTextsOfTheFile()
{
    AppState state;
    state.alwaysOnTop = -1;
    state.dateTimeOption = 1;
    {
        SettingsBackend store;
        SaveSettings(state, store);
    }
    // What the store holds is the integer text, blank sign position included.
    SettingsBackend store;
    QCOMPARE(store.read(QStringLiteral("Always on top")), QStringLiteral("-1"));
    QCOMPARE(store.read(QStringLiteral("Date and Time Option")), QStringLiteral(" 1"));
    // Numbered List was never set but is still written, as the default 0 in the same blank-signed
    // form.
    QCOMPARE(store.read(QStringLiteral("Numbered List")), QStringLiteral(" 0"));
    // The settings file lives in a folder with this fixed name.
    QVERIFY(QFileInfo(settingsFile()).absolutePath().endsWith(QStringLiteral("/Calder Fenn")));
}

void TestSettings::handEditedFile()
{
    QFile file(settingsFile());
    QVERIFY(QFileInfo(settingsFile()).dir().mkpath(QStringLiteral(".")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Written straight to disk, with %20 standing for the spaces in key names as QSettings writes
    // them in INI files. Among the keys are a line without '=', bytes that are not text, a quoted
    // value and values that contain commas.
    file.write("garbage line without equals\n"
               "[URL%20Vorrel%2095]\n"
               "Date%20and%20Time%20Option=abc\n"
               "Numbered%20List=99999999\n"
               "Double%20Space=\" 1.6\"\n"
               "Always%20on%20top=-1, 2\n"
               "Browser=/usr/bin/a, b\n"
               "\x01\x02\xff binary junk\n");
    file.close();

    AppState state;
    LoadSettings(state, SettingsBackend());
    // "abc" reads as 0, and 99999999 is outside the 16-bit range, so it also gives 0.
    QCOMPARE(state.dateTimeOption, 0);
    QCOMPARE(state.numberedListFlag, 0);
    // The quoted " 1.6" is unquoted and rounds to 2. "-1, 2" stops at the comma and gives -1,
    // while the browser path keeps its comma, so text with commas comes back whole.
    QCOMPARE(state.doubleSpaceFlag, 2);
    QCOMPARE(state.alwaysOnTop, -1);
    QCOMPARE(state.browserPath, QStringLiteral("/usr/bin/a, b"));
    QVERIFY(state.currentFileName.isEmpty()); // a missing key
}

void TestSettings::unwritableStoreDoesNotStopShutdown()
{
    const QString path = settingsFile();
    QVERIFY(QFileInfo(path).dir().mkpath(QStringLiteral(".")));
    // A folder where the settings file should be: the write must fail, not crash or hang.
    QVERIFY(QDir().mkpath(path));
    AppState state;
    state.alwaysOnTop = -1;
    {
        SettingsBackend store;
        QVERIFY(!SaveSettings(state, store));
    }
    // The folder must be removed here, because init's QFile::remove deletes files, not folders,
    // and would leave it in place for later tests.
    QVERIFY(QDir().rmdir(path));
}

void TestSettings::titleSuggestionOnUntilTurnedOff()
{
    // Absent (the first run, or settings of an older version): on.
    AppState first;
    LoadSettings(first, SettingsBackend());
    QCOMPARE(first.suggestPageTitle, qint16(-1));
    // Turned off, it stays off at the next start.
    first.suggestPageTitle = 0;
    {
        SettingsBackend store;
        QVERIFY(SaveSettings(first, store));
    }
    AppState next;
    LoadSettings(next, SettingsBackend());
    QCOMPARE(next.suggestPageTitle, qint16(0));
    // The off state is stored as integer text with its blank sign column.
    QCOMPARE(SettingsBackend().read(QStringLiteral("Suggest Page Title")), QStringLiteral(" 0"));
}

void TestSettings::windowSizesInAGroupOfTheirOwn()
{
    // The Check Links window's size and columns come back at the next start, kept beside
    // the settings: the program's own section holds its keys and no others.
    AppState written;
    // The layout is a single space-separated text, and the test checks only that it comes back
    // unchanged.
    written.linkCheckLayout = QStringLiteral("900 500 60 80 200 300");
    written.dateTimeOption = 1;
    {
        SettingsBackend store;
        QVERIFY(SaveSettings(written, store));
    }
    AppState read;
    LoadSettings(read, SettingsBackend());
    QCOMPARE(read.linkCheckLayout, written.linkCheckLayout);
    QCOMPARE(read.dateTimeOption, qint16(1));
    QSettings file(settingsFile(), QSettings::IniFormat);
    // Only two groups exist: the program's own section, and Windows, which holds the layout under
    // the key Check Links instead of beside the other keys.
    QCOMPARE(file.childGroups(), (QStringList{ "URL Vorrel 95", "Windows" }));
    file.beginGroup(QStringLiteral("URL Vorrel 95"));
    QStringList keys = file.childKeys();
    // The keys are sorted before comparing, so the check does not depend on the order childKeys
    // returns them in.
    keys.sort();
    QCOMPARE(keys,
        (QStringList{ "Always on top", "Browser", "Data Directory", "Date and Time Option",
            "Double Space", "File Name", "Numbered List", "Suggest Page Title", "Window Left",
            "Window Top" }));
    file.endGroup();
    QCOMPARE(file.value(QStringLiteral("Windows/Check Links")).toString(), written.linkCheckLayout);
    // Never opened: nothing is written for it, and a size kept earlier stays.
    AppState later;
    // later leaves linkCheckLayout as constructed, so this save must not overwrite the layout kept
    // by the earlier one.
    later.dateTimeOption = 2;
    {
        SettingsBackend store;
        QVERIFY(SaveSettings(later, store));
    }
    AppState again;
    LoadSettings(again, SettingsBackend());
    QCOMPARE(again.linkCheckLayout, written.linkCheckLayout);
    QCOMPARE(again.dateTimeOption, qint16(2));
}

// Supplies main with a QCoreApplication only, since these tests need no widgets.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
