/*
 * Shows the current subject file in an editable text box and writes the user's edits back when the
 * dialog closes. The constructor reads the file through ReadViewedFile, and it starts following
 * the collection's signals only after that first read. While the viewer is open, diskChanged
 * reloads the file quietly if it is unedited, or shows a notice if it is not; fileRenamed keeps
 * the viewed path in step with a rename. On close, done calls writeBack, which first settles with
 * the disk (a three-way merge, questions about gone or unreadable files), then plans the bytes,
 * checks the size limit and writes, asking the user again if it fails.
 */
#include "subjects/filedisplaywindow.h"

#include "common/appstate.h"
#include "common/common.h"
#include "common/failuretrap.h"
#include "common/userinterface.h"
#include "common/windowhelpers.h"
#include "platform/files.h"
#include "subjects/collection.h"
#include "subjects/subjectfile.h"
#include "subjects/textboxmarks.h"
#include "subjects/textfiles.h"
#include "subjects/threewaymerge.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

FileDisplayWindow::FileDisplayWindow(AppState &state, UserInterface &ui, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_state(state)
    , m_ui(ui)
{
    BusyCursor busy(m_ui);
    setObjectName(QStringLiteral("frmFileDisplay"));
    ApplyFormLook(this);

    auto *menuBar = new QMenuBar(this);
    QAction *mnuClose = menuBar->addAction(QStringLiteral("&Close!"));
    mnuClose->setObjectName(QStringLiteral("mnuClose"));
    // QDialog::close reaches done through reject, so the Close! item, the window's own close and
    // Esc all go through writeBack.
    connect(mnuClose, &QAction::triggered, this, &QWidget::close);

    m_text = new MarkedTextBox(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setFixedSize(Twips(7365), Twips(4020));

    // Text1 always covers the whole client area below the menu bar.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(m_text);
    // Shown only when another program changed the file while the viewer is open.
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("lblDiskChanged"));
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    // Keeps the label no wider than the text box, so a long notice wraps below it instead of
    // widening the dialog.
    m_notice->setMaximumWidth(m_text->width());
    m_notice->setMargin(Twips(60));
    m_notice->hide();
    layout->addWidget(m_notice);
    // Because the dialog's size is fixed to its contents, showing the notice later makes the
    // window taller rather than squeezing the text box.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The text as last loaded, as the user left it; what another program has changed on
    // disk since is merged in when the edited text is written back.
    m_windowFile = m_state.currentFileName;
    // With no current file the path is empty: the text comes from memory, shown stays false, and
    // done never writes anything back.
    m_viewed = ReadViewedFile(m_state, m_ui, m_windowFile);
    ShowTextInBox(m_text, m_viewed.text);
    if (m_viewed.shown && !m_viewed.diskAsShown)
        showNotice(QStringLiteral("Another program has changed this file on disk since it was "
                                  "loaded; this is the text as it was loaded. If you edit it, "
                                  "your changes are merged with the file on disk when you close "
                                  "the viewer."));
    setWindowTitle(m_windowFile);
    // Only what the user does from here on counts as a change.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        // setBoxText raises m_settingText around its own ShowTextInBox, so quiet reloads and
        // merged text never count as user edits.
        if (!m_settingText)
            m_textModified = true;
    });
    followCollection();

    adjustSize();
    PlaceForm(this);
    m_text->setFocus();
}

void FileDisplayWindow::done(int result)
{
    // When writeBack returns false (KeepEditing, or No after a failure), the dialog stays open
    // with the text as it is.
    if (m_textModified && !m_windowFile.isEmpty() && !writeBack())
        return;
    m_textModified = false;
    // An empty m_windowFile also makes diskChanged and fileRenamed ignore any signals that still
    // arrive after closing.
    m_windowFile.clear();
    QDialog::done(result);
}

bool FileDisplayWindow::writeBack()
{
    // Passed by reference: settleWithDisk may replace it with the merged text, and that merged
    // text is what gets planned and written.
    QString fileText = TextFromBox(m_text);
    switch (settleWithDisk(fileText)) {
    case WriteBackPlan::Write:
        break;
    case WriteBackPlan::CloseUnsaved:
        return true;
    case WriteBackPlan::KeepEditing:
        return false;
    }
    // Planned against the disk as it is now, in the file's own encoding: the program never
    // writes a file it would then refuse to load.
    const SubjectFileBytes plan = PlanSubjectFile(m_viewed.path, fileText);
    // The limit is checked on the planned bytes, not on the characters, because a turn to UTF-8
    // can make the file longer than the text suggests.
    if (!FitsLoadLimit(plan.bytes.size()))
        return closeUnsavedWhenTooLong(plan);
    FailureTrap trap(m_ui);
    {
        BusyCursor busy(m_ui);
        // WriteEditedText throws on failure and leaves CurrentFileText unchanged; the trap catches
        // the throw and keeps the error number pending.
        trap.run([&] { WriteEditedText(m_state, m_viewed, fileText, plan.bytes); });
    }
    if (!trap.hasPending()) {
        if (plan.turnedToUtf8)
            ShowTurnedToUtf8(m_ui, BaseName(m_windowFile), plan.bytes.size());
        return true;
    }
    const int error = trap.pending();
    // The pending error is cleared instead of reported, because the question asked below already
    // shows ErrorReportText for it.
    trap.clear();
    return closeUnsavedAfterFailedWrite(error);
}

bool FileDisplayWindow::closeUnsavedAfterFailedWrite(int error)
{
    // Asked at every failed write: a disk that stays full must not hold the viewer, and
    // with it the whole program, open. No, the default, keeps the text to copy or to try
    // again with the next close.
    const QString why = Files::IsReadOnly(m_viewed.path)
        ? QStringLiteral("The file %1 is read-only, so your text was not written.")
        : QStringLiteral("The file %1 was not written.");
    // The busy cursor may still be set by the caller; it is put back to Default for the question
    // and restored afterwards.
    const UserInterface::Cursor cursor = m_ui.cursor();
    m_ui.setCursor(UserInterface::Cursor::Default);
    const UserInterface::Answer answer
        = m_ui.showMessage(UserInterface::Icon::Critical, QStringLiteral("URL VORREL"),
            ErrorReportText(error) + QStringLiteral("\r\n\r\n") + why.arg(m_windowFile)
                + QStringLiteral("\r\n\r\nYes: close the viewer without saving; your changes are "
                                 "lost.\r\nNo: keep the viewer open, to copy your text or to "
                                 "close it again and try once more."),
            UserInterface::Buttons::YesNo, UserInterface::Answer::No);
    m_ui.setCursor(cursor);
    return answer == UserInterface::Answer::Yes;
}

bool FileDisplayWindow::closeUnsavedWhenTooLong(const SubjectFileBytes &plan)
{
    // No, the default, keeps the viewer open to shorten the text or copy it out.
    const UserInterface::Cursor cursor = m_ui.cursor();
    m_ui.setCursor(UserInterface::Cursor::Default);
    const UserInterface::Answer answer = m_ui.showMessage(UserInterface::Icon::Critical,
        QStringLiteral("File Error"),
        QStringLiteral("Sorry...maximum allowable file length is just under 32K.\r\n\r\n"
                       "With your changes the file %1 (length = %2 bytes) would be too big to "
                       "open again, so it was not written.")
                .arg(m_windowFile)
                .arg(plan.bytes.size())
            + (plan.turnedToUtf8 ? QStringLiteral(" Your text holds characters the Windows code "
                                                  "page of the file lacks, so the whole file "
                                                  "would turn to UTF-8, which takes more bytes.")
                                 : QString())
            + QStringLiteral("\r\n\r\nYes: close the viewer without saving; your changes are "
                             "lost.\r\nNo: keep the viewer open, to shorten your text or copy "
                             "it out."),
        UserInterface::Buttons::YesNo, UserInterface::Answer::No);
    m_ui.setCursor(cursor);
    return answer == UserInterface::Answer::Yes;
}

void FileDisplayWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc closes the viewer as "Close!" does, the text written back first.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace {

const QString ViewerTitle = QStringLiteral("URL Vorrel 95");

// A clash as the user reads it: the lines of each side, a few at most.
QString DescribeClashes(const ThreeWayMerge &merge)
{
    // With 5 clashes, 3 are shown, followed by "... and 2 more places."; a side of 10 lines shows
    // 8, followed by "... and 2 more lines".
    constexpr int MaxClashes = 3;
    constexpr int MaxLines = 8;
    const auto side = [](const QStringList &lines) {
        // An empty side means that side removed the lines the other one changed.
        if (lines.isEmpty())
            return QStringLiteral("    (the lines removed)");
        QStringList shown;
        for (const QString &line : lines.mid(0, MaxLines))
            shown.append(QStringLiteral("    ") + line);
        if (lines.size() > MaxLines)
            shown.append(QStringLiteral("    ... and %1 more lines").arg(lines.size() - MaxLines));
        return shown.join(CrLf);
    };
    QStringList parts;
    for (const ThreeWayMerge::Clash &clash : merge.clashes.mid(0, MaxClashes))
        parts.append(QStringLiteral("On disk:\r\n") + side(clash.theirs)
            + QStringLiteral("\r\nIn the viewer:\r\n") + side(clash.mine));
    if (merge.clashes.size() > MaxClashes)
        parts.append(
            QStringLiteral("... and %1 more places.").arg(merge.clashes.size() - MaxClashes));
    return parts.join(QStringLiteral("\r\n\r\n"));
}

} // namespace

void FileDisplayWindow::followCollection()
{
    if (!m_state.collection)
        return;
    connect(m_state.collection, &SubjectCollection::filesChanged, this,
        &FileDisplayWindow::diskChanged);
    connect(m_state.collection, &SubjectCollection::currentFileRenamed, this,
        &FileDisplayWindow::fileRenamed);
}

void FileDisplayWindow::diskChanged(const QStringList &paths)
{
    // The paths come from the collection, and only the stored path this viewer reads and writes is
    // relevant here.
    if (m_windowFile.isEmpty() || m_viewed.path.isEmpty() || !paths.contains(m_viewed.path))
        return;
    const bool there = Files::PathExists(m_viewed.path);
    // The disk still holds the very bytes the viewer read, and those bytes read as the text shown.
    if (there && m_viewed.shown && !DiskChangedSinceViewed(m_viewed))
        return; // back as it was, or the viewer's own writing
    // Readability is checked first without telling the user anything, so a file that cannot be
    // read now leads to the notice below rather than to a reading error from ReadViewedFile.
    if (!m_textModified && there && ReadDiskText(m_viewed.path).readable) {
        reloadQuietly();
        return;
    }
    if (!there)
        showNotice(m_textModified
                ? QStringLiteral("Another program has removed or renamed this file. When you "
                                 "close the viewer you are asked whether to save your text "
                                 "under this name again.")
                : QStringLiteral("Another program has removed or renamed this file. Nothing is "
                                 "saved unless you change the text."));
    else if (m_textModified)
        showNotice(QStringLiteral("Another program has changed this file on disk. When you "
                                  "close the viewer, your changes are merged with it."));
    else
        showNotice(QStringLiteral("Another program has changed this file on disk; it cannot "
                                  "be read now. Close the viewer and open it again."));
}

void FileDisplayWindow::fileRenamed(const QString &from, const QString &to)
{
    if (m_windowFile.isEmpty() || m_viewed.path != from)
        return;
    // The viewer keeps reading and writing the renamed file; the title takes whatever name the
    // state now gives as current.
    m_viewed.path = to;
    m_windowFile = m_state.currentFileName;
    setWindowTitle(m_windowFile);
}

void FileDisplayWindow::reloadQuietly()
{
    BusyCursor busy(m_ui);
    // With fromDisk the shown text is the disk's own normalised text, so diskAsShown is true and a
    // later write back sees no difference.
    m_viewed = ReadViewedFile(m_state, m_ui, m_windowFile, true);
    setBoxText(m_viewed.text);
    m_notice->hide();
}

void FileDisplayWindow::setBoxText(const QString &fileText)
{
    // Where the user was reading stays in view.
    const int position = m_text->textCursor().position();
    const int scrolled = m_text->verticalScrollBar()->value();
    m_settingText = true;
    ShowTextInBox(m_text, fileText);
    m_settingText = false;
    QTextCursor cursor = m_text->textCursor();
    // characterCount includes the document's final paragraph separator, so the last valid position
    // is one less; the clamp keeps an old position valid when the reloaded text is shorter.
    cursor.setPosition(std::min(position, m_text->document()->characterCount() - 1));
    m_text->setTextCursor(cursor);
    // The scroll position is set after the cursor, because setTextCursor scrolls to make the
    // cursor visible.
    m_text->verticalScrollBar()->setValue(scrolled);
}

void FileDisplayWindow::showNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->show();
}

FileDisplayWindow::WriteBackPlan FileDisplayWindow::askAboutUnseenDisk()
{
    const UserInterface::Answer answer = m_ui.showMessage(UserInterface::Icon::Question,
        ViewerTitle, DiskChangedQuestion(m_viewed, m_windowFile),
        UserInterface::Buttons::YesNoCancel, UserInterface::Answer::Cancel);
    if (answer == UserInterface::Answer::Yes)
        return WriteBackPlan::Write;
    return answer == UserInterface::Answer::No ? WriteBackPlan::CloseUnsaved
                                               : WriteBackPlan::KeepEditing;
}

FileDisplayWindow::WriteBackPlan FileDisplayWindow::askAboutGoneFile()
{
    const UserInterface::Answer answer
        = m_ui.showMessage(UserInterface::Icon::Question, ViewerTitle,
            QStringLiteral("The file %1 is no longer on disk: another program removed or renamed "
                           "it.\r\n\r\nYes: save your text under that name again.\r\n"
                           "No: close without saving.\r\nCancel: return to editing.")
                .arg(m_windowFile),
            UserInterface::Buttons::YesNoCancel, UserInterface::Answer::Cancel);
    if (answer == UserInterface::Answer::Yes)
        return WriteBackPlan::Write;
    return answer == UserInterface::Answer::No ? WriteBackPlan::CloseUnsaved
                                               : WriteBackPlan::KeepEditing;
}

FileDisplayWindow::WriteBackPlan FileDisplayWindow::settleWithDisk(QString &fileText)
{
    // The viewer never read the disk, so there is nothing to merge with: the user decides between
    // overwriting and keeping the disk.
    if (!m_viewed.shown)
        return askAboutUnseenDisk();
    // Each pass merges with the disk as it is; should it change again meanwhile, once more.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!Files::PathExists(m_viewed.path))
            return askAboutGoneFile();
        if (!DiskChangedSinceViewed(m_viewed))
            return WriteBackPlan::Write;
        const DiskText disk = ReadDiskText(m_viewed.path);
        if (!disk.readable)
            return askAboutUnseenDisk();
        // The arguments are the base the viewer opened with, the disk's text (theirs) and the
        // viewer's text (mine); only the lines changed on both sides clash.
        const ThreeWayMerge merge = MergeThreeWayText(m_viewed.text, disk.text, fileText);
        bool keepMine = true;
        if (merge.hasClash()) {
            const UserInterface::Answer answer = m_ui.showMessage(UserInterface::Icon::Question,
                ViewerTitle,
                QStringLiteral("Another program has changed %1 while you edited it, and some "
                               "of the same lines were changed on both sides:\r\n\r\n%2\r\n\r\n"
                               "Everything else from both sides is kept.\r\n"
                               "Yes: keep your lines here.\r\nNo: keep the lines on disk here.\r\n"
                               "Cancel: return to editing.")
                    .arg(m_windowFile, DescribeClashes(merge)),
                UserInterface::Buttons::YesNoCancel, UserInterface::Answer::Cancel);
            if (answer == UserInterface::Answer::Cancel)
                return WriteBackPlan::KeepEditing;
            // Yes takes the viewer's lines at every clash, No takes the disk's lines; everything
            // outside the clashes comes from both sides.
            keepMine = answer == UserInterface::Answer::Yes;
        }
        // From here the viewer holds the merged text, seen against the disk as it is now:
        // should the writing fail, the next try starts from there.
        fileText = JoinLines(merge.resolved(keepMine));
        m_viewed.text = disk.text;
        m_viewed.bytes = disk.bytes;
        // Now true by construction, since m_viewed.text is the disk's text itself; the next pass
        // compares against disk.bytes.
        m_viewed.diskAsShown = true;
        setBoxText(fileText);
        m_notice->hide();
    }
    return askAboutUnseenDisk();
}
