#include "subjects/filelistwindow.h"

#include "common/appstate.h"
#include "common/failuretrap.h"
#include "common/windowhelpers.h"
#include "subjects/collection.h"
#include "subjects/datadirectory.h"
#include "subjects/filelist.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

FileListWindow::FileListWindow(AppState &state, UserInterface &ui, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_state(state)
    , m_ui(ui)
{
    setObjectName(QStringLiteral("frmFileList"));
    setWindowTitle(QStringLiteral("URL Vorrel Data"));
    ApplyFormLook(this);

    auto *menuBar = new QMenuBar(this);
    QMenu *mnuFile = menuBar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    const auto addItem
        = [&](const char *name, const QString &caption, void (FileListWindow::*slot)()) {
              QAction *action = mnuFile->addAction(caption);
              action->setObjectName(QLatin1String(name));
              connect(action, &QAction::triggered, this, slot);
              return action;
          };
    addItem("mnuAddNew", QStringLiteral("Add a  &NEW subject file to the list"),
        &FileListWindow::AddNewFile);
    addItem("mnuCopy", QStringLiteral("Add a &COPY of an existing file to the list"),
        &FileListWindow::AddCopyOfFile);
    addItem(
        "mnuRename", QStringLiteral("RENA&ME selected file"), &FileListWindow::RenameSelectedFile);
    m_mnuRemove = addItem("mnuRemove", QStringLiteral("&REMOVE selected file name from list"),
        &FileListWindow::RemoveSelectedFile);
    mnuFile->addSeparator();
    addItem("mnuFind", QStringLiteral("&FIND..."), &FileListWindow::FindLinks)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    mnuFile->addSeparator();
    addItem("mnuExportBookmarks", QStringLiteral("&EXPORT BOOKMARKS..."),
        &FileListWindow::ExportAllBookmarks);
    addItem("mnuExportSelected", QStringLiteral("EXPORT &SELECTED..."),
        &FileListWindow::ExportSelectedBookmarks);
    addItem("mnuImportBookmarks", QStringLiteral("&IMPORT BOOKMARKS..."),
        &FileListWindow::ImportBookmarkFile);
    addLinkCheckItems(mnuFile);

    // The client area below the menu bar, laid out in twips.
    auto *client = new QWidget(this);
    client->setFixedSize(Twips(3630), Twips(4395));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(client);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto *frame = new QGroupBox(client);
    frame->setObjectName(QStringLiteral("SSFrame1"));
    frame->setGeometry(Twips(45), Twips(0), Twips(3525), Twips(3705));

    auto *instruct = new QLabel(frame);
    instruct->setObjectName(QStringLiteral("lblInstruct"));
    instruct->setWordWrap(true);
    instruct->setTextFormat(Qt::PlainText);
    instruct->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    instruct->setGeometry(Twips(135), Twips(180), Twips(3255), Twips(870));

    m_list = new QListWidget(frame);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setGeometry(Twips(135), Twips(1080), Twips(3255), Twips(2370));

    m_cmdCancel = new QPushButton(QStringLiteral("E&xit"), client);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setGeometry(Twips(45), Twips(3870), Twips(735), Twips(330));
    // Enter belongs to the default button only: with an empty list it does nothing.
    m_cmdCancel->setAutoDefault(false);

    m_cmdUseSelectedFile = new QPushButton(QStringLiteral("&Use selected file"), client);
    m_cmdUseSelectedFile->setObjectName(QStringLiteral("cmdUseSelectedFile"));
    m_cmdUseSelectedFile->setGeometry(Twips(2115), Twips(3870), Twips(1455), Twips(330));
    m_cmdUseSelectedFile->setDefault(true);
    // Where our font runs wider than the layout's, the button grows to the left (towards
    // the free space beside Exit) so that its caption fits.
    const int captionWidth
        = m_cmdUseSelectedFile->fontMetrics().horizontalAdvance(QStringLiteral("Use selected file"))
        + Twips(180);
    if (captionWidth > m_cmdUseSelectedFile->width()) {
        const QRect r = m_cmdUseSelectedFile->geometry();
        m_cmdUseSelectedFile->setGeometry(
            r.right() + 1 - captionWidth, r.y(), captionWidth, r.height());
    }

    // As the eye goes: the list, then the buttons below it from the left.
    setTabOrder(m_list, m_cmdCancel);
    setTabOrder(m_cmdCancel, m_cmdUseSelectedFile);

    connect(m_cmdUseSelectedFile, &QPushButton::clicked, this, &FileListWindow::UseSelectedFile);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { UseSelectedFile(); });

    // The window sees these keys before whichever control has the focus. Not on the
    // window itself: a key a control ignores travels on to it and would act twice.
    for (QWidget *w : { static_cast<QWidget *>(m_list), static_cast<QWidget *>(m_cmdCancel),
             static_cast<QWidget *>(m_cmdUseSelectedFile) })
        w->installEventFilter(this);

    RefreshFileList();
    selectCurrentSubject();
    followCollection();
    instruct->setText(QStringLiteral(
        "Select a \"subject\" file for saving your URLs. You may select from the existing "
        "list, or use the \"File\" menu to add one or more files to the list before making "
        "your selection."));
    // Our sans serif runs wider than the face the layout was drawn for: when the text
    // needs more lines, the list gives up the room at its top.
    const int needed = instruct->heightForWidth(instruct->width());
    if (needed > instruct->height()) {
        const int listBottom = m_list->geometry().bottom();
        instruct->resize(instruct->width(), needed);
        m_list->setGeometry(m_list->x(), instruct->geometry().bottom() + Twips(30), m_list->width(),
            listBottom - instruct->geometry().bottom() - Twips(30));
    }
    adjustSize();
    PlaceForm(this);
    if (m_cmdUseSelectedFile->isEnabled())
        m_cmdUseSelectedFile->setFocus();
    else
        m_list->setFocus();
}

void FileListWindow::addLinkCheckItems(QMenu *menu)
{
    menu->addSeparator();
    QAction *selected = menu->addAction(QStringLiteral("CHECK &LINKS..."));
    selected->setObjectName(QStringLiteral("mnuCheckLinks"));
    connect(selected, &QAction::triggered, this, [this] {
        if (m_list->currentRow() >= 0)
            emit checkLinksRequested({ SelectedFile() });
    });
    QAction *all = menu->addAction(QStringLiteral("CHECK &ALL LINKS..."));
    all->setObjectName(QStringLiteral("mnuCheckAllLinks"));
    connect(all, &QAction::triggered, this, [this] {
        const QStringList files = listedFiles();
        if (!files.isEmpty())
            emit checkLinksRequested(files);
    });
}

template <typename Body> void FileListWindow::Handle(Body &&body)
{
    FailureTrap trap(m_ui);
    trap.run([&] { body(trap); });
}

void FileListWindow::FillList(FailureTrap &trap)
{
    showFiles(ReadListedFiles(m_state, trap), 0);
    // A data directory made again elsewhere is watched from now on.
    if (m_state.collection)
        m_state.collection->watchDataDirectory();
}

void FileListWindow::followCollection()
{
    if (m_state.collection)
        connect(m_state.collection, &SubjectCollection::subjectsChanged, this,
            &FileListWindow::refreshFromDisk);
}

void FileListWindow::refreshFromDisk()
{
    QStringList files;
    {
        // Nobody asked for this reading: a failure is not shown, the list stays.
        FailureTrap trap(m_ui);
        files = ReadListedFiles(m_state, trap);
        if (trap.hasPending()) {
            trap.clear();
            return;
        }
    }
    if (files == listedFiles())
        return;
    // The same file chosen again; else an entry of that name in other letters.
    const QString selectedName = SelectedName();
    int row = int(files.indexOf(SelectedFile()));
    for (int i = 0; row < 0 && !selectedName.isEmpty() && i < files.size(); ++i) {
        if (files.at(i).chopped(4).compare(selectedName, Qt::CaseInsensitive) == 0)
            row = i;
    }
    showFiles(files, std::max(row, 0));
}

void FileListWindow::showFiles(const QStringList &files, int row)
{
    // Already in order, letter case ignored; the widget's own sorting would not ignore it.
    // Each entry keeps the file it stands for: NEWS.URL and news.url are two entries.
    // The entries of files still there stay, the others go and the new ones come in their
    // places: with thousands of files, making every entry again is what a user would wait
    // for when one file came.
    const QSet<QString> wanted(files.cbegin(), files.cend());
    int at = 0;
    for (const QString &file : files) {
        while (at < m_list->count()) {
            const QString listed = m_list->item(at)->data(Qt::UserRole).toString();
            if (listed == file || wanted.contains(listed))
                break;
            delete m_list->takeItem(at);
        }
        if (at < m_list->count() && m_list->item(at)->data(Qt::UserRole).toString() == file) {
            ++at;
            continue;
        }
        auto *item = new QListWidgetItem(file.chopped(4));
        item->setData(Qt::UserRole, file);
        m_list->insertItem(at++, item);
    }
    while (m_list->count() > at)
        delete m_list->takeItem(at);
    const bool any = m_list->count() > 0;
    if (any)
        m_list->setCurrentRow(std::min(row, m_list->count() - 1));
    m_cmdUseSelectedFile->setEnabled(any);
    m_mnuRemove->setEnabled(any);
}

void FileListWindow::selectCurrentSubject()
{
    if (m_state.currentFileName.isEmpty())
        return;
    // The file the main window shows: its stored name, else one of its name in other
    // letters. Outside the data directory it is not in the list, and the first entry stays.
    const QString current = CurrentStoredPath(m_state);
    if (!current.startsWith(m_state.dataDirectory)
        || current.indexOf(QLatin1Char('/'), m_state.dataDirectory.size()) >= 0)
        return;
    const QStringList files = listedFiles();
    const QString name = current.section(QLatin1Char('/'), -1);
    int row = int(files.indexOf(name));
    for (int i = 0; row < 0 && i < files.size(); ++i) {
        if (files.at(i).compare(name, Qt::CaseInsensitive) == 0)
            row = i;
    }
    if (row >= 0)
        m_list->setCurrentRow(row);
}

QStringList FileListWindow::listedFiles() const
{
    QStringList files;
    for (int i = 0; i < m_list->count(); ++i)
        files.append(m_list->item(i)->data(Qt::UserRole).toString());
    return files;
}

QString FileListWindow::SelectedName() const
{
    const QListWidgetItem *item = m_list->currentRow() >= 0 ? m_list->currentItem() : nullptr;
    return item ? item->text() : QString();
}

QString FileListWindow::SelectedFile() const
{
    const QListWidgetItem *item = m_list->currentRow() >= 0 ? m_list->currentItem() : nullptr;
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void FileListWindow::RefreshFileList()
{
    Handle([&](FailureTrap &trap) { FillList(trap); });
}

void FileListWindow::UseSelectedFile()
{
    if (m_list->currentRow() < 0)
        return;
    Handle([&](FailureTrap &) { UseListedFile(m_state, m_ui, SelectedFile()); });
    accept();
}

void FileListWindow::AddNewFile()
{
    Handle([&](FailureTrap &trap) {
        if (AddNewSubjectFile(m_state, m_ui))
            FillList(trap);
    });
}

void FileListWindow::AddCopyOfFile()
{
    Handle([&](FailureTrap &trap) {
        if (CopyFileIntoDataDirectory(m_state, m_ui, trap))
            FillList(trap);
    });
}

void FileListWindow::RenameSelectedFile()
{
    if (m_list->currentRow() < 0)
        return;
    Handle([&](FailureTrap &trap) {
        if (RenameListedFile(m_state, m_ui, SelectedFile()))
            FillList(trap);
    });
}

void FileListWindow::RemoveSelectedFile()
{
    if (m_list->currentRow() < 0)
        return;
    Handle([&](FailureTrap &trap) {
        if (RemoveListedFile(m_state, m_ui, SelectedFile()))
            FillList(trap);
    });
}

void FileListWindow::ExportAllBookmarks()
{
    emit exportBookmarksRequested(QString());
}

void FileListWindow::ExportSelectedBookmarks()
{
    if (m_list->currentRow() < 0)
        return;
    emit exportBookmarksRequested(SelectedName());
}

void FileListWindow::ImportBookmarkFile()
{
    emit importBookmarksRequested();
}

bool FileListWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Delete:
            RemoveSelectedFile();
            break;
        case Qt::Key_Insert:
            AddNewFile();
            break;
        case Qt::Key_Home:
            if (m_list->count() > 0)
                m_list->setCurrentRow(0);
            break;
        case Qt::Key_End:
            if (m_list->count() > 0)
                m_list->setCurrentRow(m_list->count() - 1);
            break;
        default:
            break;
        }
    }
    // The key still reaches the control that has the focus.
    return QDialog::eventFilter(watched, event);
}

void FileListWindow::FindLinks()
{
    emit findLinksRequested();
}
