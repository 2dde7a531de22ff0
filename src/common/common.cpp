#include "common/common.h"

#include "common/appstate.h"

void SplitPath(const QString &path, QString &dir, QString &name, QString &ext)
{
    const qsizetype p = path.lastIndexOf(PathSeparator) + 1; // characters up to the separator
    dir = path.left(p);
    name = path.mid(p);
    const qsizetype q = name.lastIndexOf(QLatin1Char('.'));
    if (q >= 0) {
        ext = name.mid(q);
        name.truncate(q);
    } else {
        ext = QStringLiteral(".");
    }
}

QStringView TrimBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

QString BaseName(const QString &path)
{
    QString dir, name, ext;
    SplitPath(path, dir, name, ext);
    return name;
}

QPointF PlaceFormPosition(
    double screenWidth, double screenHeight, double formWidth, double formHeight)
{
    return QPointF((screenWidth - formWidth) / 2, 0.85 * (screenHeight - formHeight) / 2);
}

double TwipsToPixels(double twips, double dotsPerInch)
{
    return twips * dotsPerInch / 1440.0;
}

double PixelsToTwips(double pixels, double dotsPerInch)
{
    return pixels * 1440.0 / dotsPerInch;
}

QString AskOpenFileName(UserInterface &ui, const QString &title, const QString &filter)
{
    UserInterface::FileDialogRequest request;
    request.filter = filter;
    request.filterIndex = 1;
    request.title = title;
    // Flags 6148: no read-only box, the path and the file must exist.
    request.hideReadOnly = true;
    request.pathMustExist = true;
    request.fileMustExist = true;
    return ui.askOpenFileName(request);
}

QString AskSaveFileName(
    UserInterface &ui, const AppState &state, const QString &title, const QString &filter)
{
    UserInterface::FileDialogRequest request;
    request.filter = filter;
    request.filterIndex = 1;
    request.title = title;
    // Flags 2060: no read-only box, the path must exist, keep the current directory; no
    // default extension. Replacing an existing file is asked first, as every save dialog
    // on this desktop does.
    request.hideReadOnly = true;
    request.pathMustExist = true;
    request.noChangeDirectory = true;
    request.overwritePrompt = true;
    request.initialDirectory = state.dataDirectory;
    return ui.askSaveFileName(request);
}
