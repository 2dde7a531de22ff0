#include "find/findwindow.h"

#include "browser/browser.h"
#include "common/appstate.h"
#include "common/failuretrap.h"
#include "common/windowhelpers.h"
#include "find/linkindexupdate.h"
#include "platform/browserconversation.h"
#include "subjects/collection.h"
#include "subjects/filelist.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// The matches as rows of three columns. Only the rows on the screen are ever turned into
// text, so a search that finds every link costs no more to show than one that finds ten.
class FindWindow::ResultModel : public QAbstractTableModel {
public:
    explicit ResultModel(QObject *parent)
        : QAbstractTableModel(parent)
    {
    }

    // The hits of query, found from those of the earlier query the rows show.
    void search(const LinkIndex *index, QStringView query, QStringView earlierQuery)
    {
        beginResetModel();
        m_index = index;
        index->find(query, earlierQuery, m_hits);
        endResetModel();
    }
    // Room for every link, written once now: the first keystroke, which often finds
    // nearly all of them, then does not wait for the system to hand out the memory.
    void makeRoom(size_t links)
    {
        m_hits.resize(links);
        m_hits.clear();
    }
    LinkIndex::Hit hit(int row) const { return m_hits[size_t(row)]; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_hits.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 3;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || !m_index || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return QVariant();
        const LinkIndex::Hit hit = m_hits[size_t(index.row())];
        switch (index.column()) {
        case 0:
            return m_index->subject(hit);
        case 1:
            return m_index->text(hit);
        default:
            return m_index->url(hit);
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QVariant();
        switch (section) {
        case 0:
            return QStringLiteral("Subject");
        case 1:
            return QStringLiteral("Text");
        default:
            return QStringLiteral("URL");
        }
    }

private:
    const LinkIndex *m_index = nullptr;
    std::vector<LinkIndex::Hit> m_hits;
};

FindWindow::FindWindow(AppState &state, UserInterface &ui, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_ui(ui)
    , m_conversation(std::make_unique<BrowserConversation>())
{
    setObjectName(QStringLiteral("frmFindLinks"));
    setWindowTitle(QStringLiteral("Find Links"));
    ApplyFormLook(this);

    auto *lblFind = new QLabel(QStringLiteral("&Find:"), this);
    lblFind->setObjectName(QStringLiteral("lblFind"));
    m_txtFind = new QLineEdit(this);
    m_txtFind->setObjectName(QStringLiteral("txtFind"));
    lblFind->setBuddy(m_txtFind);

    m_model = new ResultModel(this);
    // A table, not a tree: its rows are laid out only as far as they are on the screen,
    // so a keystroke that finds every link costs no more than one that finds ten.
    m_lstLinks = new QTableView(this);
    m_lstLinks->setObjectName(QStringLiteral("lstLinks"));
    m_lstLinks->setModel(m_model);
    m_lstLinks->setShowGrid(false);
    m_lstLinks->setWordWrap(false);
    m_lstLinks->setTabKeyNavigation(false); // Tab goes on to the buttons
    m_lstLinks->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lstLinks->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lstLinks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lstLinks->verticalHeader()->hide();
    m_lstLinks->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_lstLinks->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    m_lstLinks->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_lstLinks->horizontalHeader()->setHighlightSections(false);
    m_lstLinks->horizontalHeader()->setStretchLastSection(true);
    m_lstLinks->setColumnWidth(0, Twips(1500, this));
    m_lstLinks->setColumnWidth(1, Twips(3600, this));

    m_lblCount = new QLabel(this);
    m_lblCount->setObjectName(QStringLiteral("lblCount"));
    m_lblCount->setTextFormat(Qt::PlainText);
    m_cmdBrowse = new QPushButton(QStringLiteral("&Browse URL"), this);
    m_cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    m_cmdBrowse->setDefault(true);
    m_cmdUseFile = new QPushButton(QStringLiteral("&Use this file"), this);
    m_cmdUseFile->setObjectName(QStringLiteral("cmdUseFile"));
    m_cmdUseFile->setAutoDefault(false);
    m_cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    m_cmdClose->setObjectName(QStringLiteral("cmdClose"));
    m_cmdClose->setAutoDefault(false);

    auto *findRow = new QHBoxLayout;
    findRow->addWidget(lblFind);
    findRow->addWidget(m_txtFind, 1);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_lblCount, 1);
    buttonRow->addWidget(m_cmdBrowse);
    buttonRow->addWidget(m_cmdUseFile);
    buttonRow->addWidget(m_cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(findRow);
    layout->addWidget(m_lstLinks, 1);
    layout->addLayout(buttonRow);
    resize(Twips(9600, this), Twips(6000, this));

    setTabOrder(m_txtFind, m_lstLinks);
    setTabOrder(m_lstLinks, m_cmdBrowse);
    setTabOrder(m_cmdBrowse, m_cmdUseFile);
    setTabOrder(m_cmdUseFile, m_cmdClose);

    // Up and Down in the search box walk the results, so the hands stay on the keys.
    m_txtFind->installEventFilter(this);
    connect(m_txtFind, &QLineEdit::textChanged, this, [this] { search(); });
    connect(m_lstLinks, &QAbstractItemView::doubleClicked, this, [this] { browseSelected(); });
    connect(m_cmdBrowse, &QPushButton::clicked, this, [this] { browseSelected(); });
    connect(m_cmdUseFile, &QPushButton::clicked, this, [this] { useSelectedFile(); });
    connect(m_cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    // Opening brings the index up to date: files captured into or edited since the last
    // search are read again, the others are kept. A new index with many files is read in
    // the background: the window is there at once, and the user may type meanwhile.
    m_lblCount->setText(QStringLiteral("Reading the subject files..."));
    updateButtons();
    {
        BusyCursor busy(m_ui);
        UpdateLinkIndex(m_state, this, [this] { indexReady(); });
    }
    PlaceForm(this);
    m_txtFind->setFocus(Qt::OtherFocusReason);
    followCollection();
}

void FindWindow::followCollection()
{
    if (!m_state.collection)
        return;
    // Files changed by other programs are read again and the search is made afresh: the
    // earlier hits may point at entries that are no more.
    connect(m_state.collection, &SubjectCollection::filesChanged, this, [this] {
        UpdateLinkIndex(m_state, this, [this] {
            m_query.clear();
            indexReady();
        });
    });
}

FindWindow::~FindWindow() = default;

void FindWindow::setConversation(std::unique_ptr<BrowserConversation> conversation)
{
    m_conversation = std::move(conversation);
}

void FindWindow::indexReady()
{
    // Called from the event loop when a reading ends: a failure is shown here.
    FailureTrap trap(m_ui);
    trap.run([&] {
        m_index = m_state.linkIndex;
        m_model->makeRoom(size_t(m_index->entryCount()));
        search();
    });
}

void FindWindow::search()
{
    if (!m_index)
        return; // searched as soon as the index is there
    const QString query = m_txtFind->text();
    m_model->search(m_index.get(), query, m_query);
    m_query = query;
    const qsizetype count = m_model->rowCount();
    if (count > 0)
        m_lstLinks->setCurrentIndex(m_model->index(0, 0));
    if (query.trimmed().isEmpty())
        m_lblCount->clear();
    else if (count == 0)
        m_lblCount->setText(QStringLiteral("No links found"));
    else if (count == 1)
        m_lblCount->setText(QStringLiteral("1 link found"));
    else
        m_lblCount->setText(QStringLiteral("%1 links found").arg(count));
    updateButtons();
}

int FindWindow::currentRow() const
{
    const QModelIndex current = m_lstLinks->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void FindWindow::updateButtons()
{
    const bool any = m_model->rowCount() > 0;
    m_cmdBrowse->setEnabled(any);
    m_cmdUseFile->setEnabled(any);
}

void FindWindow::browseSelected()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // Shows its own failures; the window stays open for the next link.
    BrowseUrlNow(m_state, m_ui, *m_conversation, m_index->url(m_model->hit(row)));
}

void FindWindow::useSelectedFile()
{
    const int row = currentRow();
    if (row < 0)
        return;
    {
        FailureTrap trap(m_ui);
        trap.run([&] { UseSubjectFile(m_state, m_ui, m_index->subject(m_model->hit(row))); });
    }
    accept();
}

bool FindWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_txtFind && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up || key->key() == Qt::Key_PageDown
            || key->key() == Qt::Key_PageUp) {
            QKeyEvent copy(QEvent::KeyPress, key->key(), Qt::NoModifier);
            QCoreApplication::sendEvent(m_lstLinks, &copy);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
