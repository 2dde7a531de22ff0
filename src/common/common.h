#pragma once

#include "common/userinterface.h"

#include <QPointF>
#include <QString>

struct AppState;

// The line break of the program's texts and of every text file it writes.
inline const QString CrLf = QStringLiteral("\r\n");

// The path separator of this platform; every rule that splits or builds paths uses it.
constexpr QChar PathSeparator = QLatin1Char('/');

// Splits a path into directory (with its trailing separator), base name and extension
// (with its dot; a lone "." when the name has none).
void SplitPath(const QString &path, QString &dir, QString &name, QString &ext);

// Removes leading and trailing blanks (character 32) only; tabs, CR and LF stay.
QStringView TrimBlanks(QStringView text);

// The base name of a path: no directory, no extension.
QString BaseName(const QString &path);

// Where PlaceForm puts a form of the given size: centred across the screen, 42.5 % of
// the free height above it. All in the same unit.
QPointF PlaceFormPosition(
    double screenWidth, double screenHeight, double formWidth, double formHeight);

// 1440 twips make an inch.
double TwipsToPixels(double twips, double dotsPerInch);
double PixelsToTwips(double pixels, double dotsPerInch);

// The common dialogs of the program; the empty string when the user cancelled.
QString AskOpenFileName(UserInterface &ui, const QString &title, const QString &filter);
QString AskSaveFileName(
    UserInterface &ui, const AppState &state, const QString &title, const QString &filter);
