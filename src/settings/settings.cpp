/*
 * Moves the program state to and from the settings store through one table of keys, each bound to
 * either a text member or a 16-bit number member of AppState. LoadSettings and SaveSettings walk
 * the same table, so a key added to it is handled by both; numbers go out through IntegerText and
 * come back through Integer16Value, which rests on NumericValue's lenient parse.
 */
#include "settings/settings.h"

#include "common/appstate.h"
#include "platform/settingsbackend.h"

#include <cmath>
#include <limits>

namespace {

// The keys, in the order both operations handle them.
struct SettingKey {
    const char *key;
    // Exactly one of text and number is set in each entry; both operations choose the member by
    // testing text first.
    QString AppState::*text;
    qint16 AppState::*number;
    // What an absent key reads as, where that is not empty.
    const char *absent = nullptr;
};

// Suggest Page Title reads as -1 when absent: the text "-1" passes Integer16Value to -1, and
// SaveSettings writes it back as "-1" through IntegerText.
const SettingKey Keys[] = {
    { "File Name", &AppState::currentFileName, nullptr },
    { "Window Left", &AppState::windowLeftText, nullptr },
    { "Window Top", &AppState::windowTopText, nullptr },
    { "Browser", &AppState::browserPath, nullptr },
    { "Numbered List", nullptr, &AppState::numberedListFlag },
    { "Double Space", nullptr, &AppState::doubleSpaceFlag },
    { "Data Directory", &AppState::dataDirectory, nullptr },
    { "Date and Time Option", nullptr, &AppState::dateTimeOption },
    { "Always on top", nullptr, &AppState::alwaysOnTop },
    { "Suggest Page Title", nullptr, &AppState::suggestPageTitle, "-1" },
};

// What the program keeps besides its settings, in a group of its own.
const QString WindowGroup = QStringLiteral("Windows");
const QString LinkCheckKey = QStringLiteral("Check Links");

bool Ignored(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

} // namespace

void LoadSettings(AppState &state, const SettingsBackend &store)
{
    for (const SettingKey &k : Keys) {
        QString text = store.read(QString::fromLatin1(k.key));
        // A key stored with empty text falls back to the same default as an absent one, since read
        // gives empty for both.
        if (text.isEmpty() && k.absent)
            text = QString::fromLatin1(k.absent);
        if (k.text)
            state.*k.text = text;
        else
            state.*k.number = Integer16Value(text);
    }
    state.linkCheckLayout = store.readIn(WindowGroup, LinkCheckKey);
}

bool SaveSettings(const AppState &state, SettingsBackend &store)
{
    for (const SettingKey &k : Keys) {
        store.write(
            QString::fromLatin1(k.key), k.text ? state.*k.text : IntegerText(state.*k.number));
    }
    // An empty layout writes nothing, so whatever the store already holds under that key is kept.
    if (!state.linkCheckLayout.isEmpty())
        store.writeIn(WindowGroup, LinkCheckKey, state.linkCheckLayout);
    return store.flush();
}

QString IntegerText(int value)
{
    // Non-negative values get a leading blank in the sign position: 2 gives " 2" and -1 gives
    // "-1"; NumericValue skips the blank when reading back.
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

double NumericValue(const QString &text)
{
    // Gather the characters that count, then read the longest leading number.
    QString s;
    s.reserve(text.size());
    // Only space, tab and line feed are dropped, wherever they stand: " 1 2" reads as 12, while a
    // carriage return ends the number, so "1\r2" reads as 1.
    for (const QChar c : text) {
        if (!Ignored(c))
            s.append(c);
    }
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto digit = [&](qsizetype at) {
        return at < n && s.at(at) >= QLatin1Char('0') && s.at(at) <= QLatin1Char('9');
    };
    QString number;
    if (i < n && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        number.append(s.at(i++));
    bool digits = false;
    while (digit(i)) {
        number.append(s.at(i++));
        digits = true;
    }
    if (i < n && s.at(i) == QLatin1Char('.')) {
        number.append(s.at(i++));
        while (digit(i)) {
            number.append(s.at(i++));
            digits = true;
        }
    }
    if (!digits)
        return 0;
    // An exponent counts only with at least one digit: "12.5e3x" gives 12500, while "3e" or "3e+"
    // gives 3.
    if (i < n && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        QString exponent = QStringLiteral("e");
        if (j < n && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
            exponent.append(s.at(j++));
        if (digit(j)) {
            while (digit(j))
                exponent.append(s.at(j++));
            number.append(exponent);
        }
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    // A text that does not convert, or converts to a value that is not finite such as 1e999, reads
    // as 0.
    return ok && std::isfinite(value) ? value : 0;
}

qint16 Integer16Value(const QString &text)
{
    // nearbyint follows the current rounding mode, which by default sends halves to the even
    // neighbour, so "2.5" gives 2; "40000" is out of range and gives 0.
    const double rounded = std::nearbyint(NumericValue(text));
    if (rounded < std::numeric_limits<qint16>::min()
        || rounded > std::numeric_limits<qint16>::max())
        return 0;
    return static_cast<qint16>(rounded);
}

QString DecimalText(double value)
{
    return QString::number(value, 'g', 15);
}
