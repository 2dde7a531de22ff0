#include "ui/qtuserinterface.h"

#include "subjects/namedialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>

QtUserInterface::QtUserInterface(QObject *parent)
    : QObject(parent)
{
}

QWidget *QtUserInterface::DialogParent()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

UserInterface::Answer QtUserInterface::showMessage(Icon icon, const QString &title,
                                                   const QString &text, Buttons buttons,
                                                   Answer defaultAnswer)
{
    QMessageBox box(DialogParent());
    box.setWindowTitle(title);
    // Messages quote names the user typed; none of it is markup.
    box.setTextFormat(Qt::PlainText);
    // The program's messages break lines with CR LF; a label wants LF.
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    QMessageBox::StandardButtons standard;
    switch (buttons) {
    case Buttons::Ok: standard = QMessageBox::Ok; break;
    case Buttons::OkCancel: standard = QMessageBox::Ok | QMessageBox::Cancel; break;
    case Buttons::YesNo: standard = QMessageBox::Yes | QMessageBox::No; break;
    case Buttons::YesNoCancel:
        standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    box.setStandardButtons(standard);
    const auto toStandard = [](Answer a) {
        switch (a) {
        case Answer::Ok: return QMessageBox::Ok;
        case Answer::Cancel: return QMessageBox::Cancel;
        case Answer::Yes: return QMessageBox::Yes;
        case Answer::No: return QMessageBox::No;
        }
        return QMessageBox::Ok;
    };
    if (standard.testFlag(toStandard(defaultAnswer)))
        box.setDefaultButton(toStandard(defaultAnswer));
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Ok: return Answer::Ok;
    default:
        // Closed through the frame: whatever Esc would have chosen.
        return buttons == Buttons::Ok ? Answer::Ok
               : buttons == Buttons::YesNo ? Answer::No
                                           : Answer::Cancel;
    }
}

QStringList QtUserInterface::NameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // "*.*" means every file where the filters come from; here it would leave out
        // every name without a dot, such as the programs in /usr/bin.
        for (QString &pattern : patterns) {
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        filters.append(parts.at(i) + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
                       + QLatin1Char(')'));
    }
    return filters;
}

namespace {

QString RunFileDialog(QWidget *parent, const UserInterface::FileDialogRequest &request,
                      QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, request.title, request.initialDirectory);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The program never asked before replacing a file it saves.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, mode == QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // The descriptions carry their patterns already; show them as written.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    const QStringList filters = QtUserInterface::NameFilters(request.filter);
    dialog.setNameFilters(filters);
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(request.filterIndex - 1));
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString QtUserInterface::askOpenFileName(const FileDialogRequest &request)
{
    return RunFileDialog(DialogParent(), request, QFileDialog::AcceptOpen);
}

QString QtUserInterface::askSaveFileName(const FileDialogRequest &request)
{
    return RunFileDialog(DialogParent(), request, QFileDialog::AcceptSave);
}

void QtUserInterface::askName(NameDialog dialog, QString &dialogFileName)
{
    RunNameDialog(dialog, dialogFileName, DialogParent());
}

UserInterface::Cursor QtUserInterface::cursor() const
{
    return QGuiApplication::overrideCursor() ? Cursor::Busy : Cursor::Default;
}

void QtUserInterface::setCursor(Cursor cursor)
{
    // The pointer is one application-wide setting, not a stack: keep at most one override.
    if (cursor == Cursor::Busy) {
        if (QGuiApplication::overrideCursor())
            QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
}

void QtUserInterface::processEvents()
{
    QCoreApplication::processEvents();
}

QString QtUserInterface::clipboardText()
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void QtUserInterface::setMainWindowTitle(const QString &title)
{
    emit mainWindowTitleChanged(title);
}

void QtUserInterface::enableViewButton()
{
    emit viewButtonEnabled();
}
