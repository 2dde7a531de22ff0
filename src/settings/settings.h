#pragma once

#include <QString>

struct AppState;
class SettingsBackend;

// Reads the settings into the program state; absent keys give the defaults.
void LoadSettings(AppState &state, const SettingsBackend &store);

// Writes all the settings. False when the store could not be written; the caller
// carries on regardless (the program must still end).
bool SaveSettings(const AppState &state, SettingsBackend &store);

// " 0", " 2", "-1": a sign position (blank or minus), then the digits.
QString IntegerText(int value);

// The leading number of a text, blanks, tabs and line feeds ignored; 0 when there is none.
double NumericValue(const QString &text);

// The numeric value as a 16-bit integer, rounded to the nearest; 0 when out of range.
qint16 Integer16Value(const QString &text);

// The general number format of a window edge in twips: 13965, 13965.5.
QString DecimalText(double value);
