/*
 * Shows the program's messages, file choices and name dialogs on real Qt windows, sets the
 * pointer, and reads the clipboard. Each dialog gets DialogParent as its parent. After stopAsking,
 * each asking method returns without showing anything: a message is logged and gets the Esc
 * answer, a file dialog gives an empty name, and a name dialog clears the name. File dialogs turn
 * the "description|pattern|..." filter string into Qt name filters with NameFilters and
 * ProgramFilters, whose lists match by index. A proxy model hides non-executable files while a
 * program filter is chosen.
 */
#include "ui/qtuserinterface.h"

#include "subjects/namedialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <algorithm>

QtUserInterface::QtUserInterface(QObject *parent)
    : QObject(parent)
{
}

// The modal widget comes first, so a box opened from inside another dialog stacks over that
// dialog. With no active window the result is null, and the dialog opens as a top-level window.
QWidget *QtUserInterface::DialogParent()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

namespace {

// What Esc chooses in a box with these buttons.
UserInterface::Answer EscapeAnswer(UserInterface::Buttons buttons)
{
    using Buttons = UserInterface::Buttons;
    using Answer = UserInterface::Answer;
    // A box with only Ok answers Ok. YesNo has no Cancel, so Esc means No. Every other set of
    // buttons answers Cancel.
    return buttons == Buttons::Ok   ? Answer::Ok
        : buttons == Buttons::YesNo ? Answer::No
                                    : Answer::Cancel;
}

} // namespace

void QtUserInterface::stopAsking()
{
    m_stopped = true;
}

UserInterface::Answer QtUserInterface::showMessage(
    Icon icon, const QString &title, const QString &text, Buttons buttons, Answer defaultAnswer)
{
    // Nothing is shown, but the caller still gets the answer Esc would give, so a YesNo question
    // counts as No.
    if (m_stopped) {
        qWarning("%s: %s", qPrintable(title), qPrintable(text));
        return EscapeAnswer(buttons);
    }
    QMessageBox box(DialogParent());
    box.setWindowTitle(title);
    // Messages quote names the user typed; none of it is markup.
    box.setTextFormat(Qt::PlainText);
    // The program's messages break lines with CR LF; a label wants LF.
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    QMessageBox::StandardButtons standard;
    switch (buttons) {
    case Buttons::Ok:
        standard = QMessageBox::Ok;
        break;
    case Buttons::OkCancel:
        standard = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case Buttons::YesNo:
        standard = QMessageBox::Yes | QMessageBox::No;
        break;
    case Buttons::YesNoCancel:
        standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    box.setStandardButtons(standard);
    const auto toStandard = [](Answer a) {
        switch (a) {
        case Answer::Ok:
            return QMessageBox::Ok;
        case Answer::Cancel:
            return QMessageBox::Cancel;
        case Answer::Yes:
            return QMessageBox::Yes;
        case Answer::No:
            return QMessageBox::No;
        }
        // Reached only for a value outside the enum.
        return QMessageBox::Ok;
    };
    // The default is set only when the box has that button. For example, defaultAnswer Yes with
    // Buttons::Ok leaves Qt's own default in place.
    if (standard.testFlag(toStandard(defaultAnswer)))
        box.setDefaultButton(toStandard(defaultAnswer));
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Ok:
        return Answer::Ok;
    default:
        // Closed through the frame: whatever Esc would have chosen.
        return EscapeAnswer(buttons);
    }
}

namespace {

bool IsProgramPattern(const QString &pattern)
{
    return pattern.compare(QLatin1String("*.exe"), Qt::CaseInsensitive) == 0;
}

// Lets a file dialog show, besides folders, only the files that may be executed.
class ProgramFilesOnly : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setActive(bool active)
    {
        // Filtering runs again only on a real change, because invalidateFilter makes the view
        // re-query every row.
        if (active == m_active)
            return;
        m_active = active;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        if (!m_active)
            return true;
        // With any other source model there is no file information, so every row passes.
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!files)
            return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        // Folders always pass, so the user can still move between directories while only
        // executables are listed.
        return info.isDir() || (info.isFile() && info.isExecutable());
    }

private:
    bool m_active = false;
};

} // namespace

// Walks the same description/pattern pairs as NameFilters, so entry i matches filter i. For
// example, "Programs|*.exe;*.com|All|*.*" gives [true, false]. A trailing description with no
// pattern is dropped by the i + 1 < size test, and "*.EXE" also counts because the test ignores
// case.
QList<bool> QtUserInterface::ProgramFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QList<bool> programs;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        programs.append(std::any_of(patterns.begin(), patterns.end(), IsProgramPattern));
    }
    return programs;
}

// The same example gives "Programs (* *.com)" and "All (*)". Parts alternate between description
// and patterns, and empty patterns between semicolons are skipped.
QStringList QtUserInterface::NameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // "*.*" means every file where the filters come from; here it would leave out
        // every name without a dot, such as the programs in /usr/bin.
        // "*.exe" means the programs: here they have no extension, and the dialog
        // shows the files that may be executed instead (ProgramFilesOnly).
        for (QString &pattern : patterns) {
            if (pattern == QLatin1String("*.*") || IsProgramPattern(pattern))
                pattern = QStringLiteral("*");
        }
        filters.append(parts.at(i) + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
            + QLatin1Char(')'));
    }
    return filters;
}

namespace {

QString RunFileDialog(
    QWidget *parent, const UserInterface::FileDialogRequest &request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, request.title, request.initialDirectory);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // The descriptions carry their patterns already; show them as written.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    const QStringList filters = QtUserInterface::NameFilters(request.filter);
    dialog.setNameFilters(filters);
    // filterIndex counts from 1. If it is out of range, the dialog keeps its first filter and
    // shown stays 0, so the proxy below follows that same filter.
    int shown = 0;
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size()) {
        shown = request.filterIndex - 1;
        dialog.selectNameFilter(filters.at(shown));
    }
    const QList<bool> programs = QtUserInterface::ProgramFilters(request.filter);
    if (programs.contains(true)) {
        // Only the dialog of Qt's own can filter by permission.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        auto *proxy = new ProgramFilesOnly(&dialog);
        // value gives false for an index past the end, so the filter then shows every file.
        proxy->setActive(programs.value(shown));
        dialog.setProxyModel(proxy);
        // The proxy is the context object, so the connection ends with the proxy. The lambda holds
        // its own copies of both lists. If the chosen text is not found, indexOf gives -1, value
        // gives false, and the executable-only filter is turned off.
        QObject::connect(&dialog, &QFileDialog::filterSelected, proxy,
            [proxy, filters, programs](const QString &chosen) {
                proxy->setActive(programs.value(filters.indexOf(chosen)));
            });
    }
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // Cancelling and choosing nothing both give an empty string, the same as when asking has
    // stopped.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString QtUserInterface::askOpenFileName(const FileDialogRequest &request)
{
    if (m_stopped)
        return QString();
    return RunFileDialog(DialogParent(), request, QFileDialog::AcceptOpen);
}

QString QtUserInterface::askSaveFileName(const FileDialogRequest &request)
{
    if (m_stopped)
        return QString();
    return RunFileDialog(DialogParent(), request, QFileDialog::AcceptSave);
}

void QtUserInterface::askName(NameDialog dialog, QString &dialogFileName)
{
    if (m_stopped) {
        dialogFileName.clear(); // as Cancel leaves it
        return;
    }
    RunNameDialog(dialog, dialogFileName, DialogParent());
}

UserInterface::Cursor QtUserInterface::cursor() const
{
    // Any override counts as Busy, whatever shape it has, so a cursor set elsewhere also reads as
    // Busy.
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
        // Qt keeps override cursors on a stack, so a single restore could leave earlier overrides
        // in place. Restoring until none is left returns the normal pointer.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
}

void QtUserInterface::processEvents()
{
    // Handles the pending events once and returns, so a long task can keep the windows responsive
    // between its steps.
    QCoreApplication::processEvents();
}

QString QtUserInterface::clipboardText()
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void QtUserInterface::setMainWindowTitle(const QString &title)
{
    // The main window is not held here, so it follows the title only through this signal.
    emit mainWindowTitleChanged(title);
}

void QtUserInterface::enableViewButton()
{
    emit viewButtonEnabled();
}
