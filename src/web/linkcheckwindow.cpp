/*
 * A dialog that checks every link of the given subject files and lists those that are not working,
 * from which the user can open one, put a moved link's new address in its place, or retire links.
 * The check starts once the window is first shown. m_byAddress maps each URL to its entries in
 * m_links, so each address is asked once and its verdict fills a row for every entry that holds
 * it. m_listed runs row for row with m_results and ties each row to its entry and verdict;
 * selectedRows, updateButtons and the change commands rely on that. The window size and column
 * widths are kept in AppState between openings.
 */
#include "web/linkcheckwindow.h"

#include "browser/browser.h"
#include "common/appstate.h"
#include "common/common.h"
#include "common/failuretrap.h"
#include "common/userinterface.h"
#include "common/windowhelpers.h"
#include "platform/browserconversation.h"
#include "subjects/datadirectory.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The window title, also used for every message the window shows.
const QString Title = QStringLiteral("Check Links");

QString StateText(LinkState state)
{
    switch (state) {
    case LinkState::Gone:
        return QStringLiteral("Gone");
    case LinkState::Moved:
        return QStringLiteral("Moved");
    case LinkState::Failing:
        return QStringLiteral("Failing");
    case LinkState::Working:
        break;
    }
    return QStringLiteral("Working");
}

// Links(1) gives "1 link", Links(0) "0 links" and Links(3) "3 links".
QString Links(int n)
{
    return n == 1 ? QStringLiteral("1 link") : QStringLiteral("%1 links").arg(n);
}

} // namespace

LinkCheckWindow::LinkCheckWindow(
    AppState &state, UserInterface &ui, const QStringList &storedFiles, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_ui(ui)
    , m_files(storedFiles)
    , m_conversation(std::make_unique<BrowserConversation>())
    , m_checker(new LinkChecker(this))
{
    setObjectName(QStringLiteral("frmCheckLinks"));
    setWindowTitle(Title);
    ApplyFormLook(this);

    m_lblProgress = new QLabel(this);
    m_lblProgress->setObjectName(QStringLiteral("lblProgress"));
    m_lblProgress->setTextFormat(Qt::PlainText);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("prgCheck"));
    m_cmdCancelCheck = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cmdCancelCheck->setObjectName(QStringLiteral("cmdCancelCheck"));

    m_results = new QTreeWidget(this);
    m_results->setObjectName(QStringLiteral("lstResults"));
    m_results->setRootIsDecorated(false);
    // Several rows can be chosen, so that a replace or a retire covers them all at once.
    m_results->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_results->setHeaderLabels({ QStringLiteral("State"), QStringLiteral("Subject"),
        QStringLiteral("Text"), QStringLiteral("URL"), QStringLiteral("Why / new address") });
    m_results->setUniformRowHeights(true);
    m_results->header()->setStretchLastSection(true);

    m_cmdOpen = new QPushButton(QStringLiteral("&Open in browser"), this);
    m_cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
    m_cmdReplace = new QPushButton(QStringLiteral("Use new &address"), this);
    m_cmdReplace->setObjectName(QStringLiteral("cmdReplace"));
    m_cmdRetire = new QPushButton(QStringLiteral("&Retire..."), this);
    m_cmdRetire->setObjectName(QStringLiteral("cmdRetire"));
    m_cmdClose = new QPushButton(QStringLiteral("C&lose"), this);
    m_cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // No button becomes the dialog's default, so pressing Enter in the list presses none of them.
    for (QPushButton *button :
        { m_cmdOpen, m_cmdReplace, m_cmdRetire, m_cmdClose, m_cmdCancelCheck })
        button->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(m_progress, 1);
    top->addWidget(m_cmdCancelCheck);
    layout->addWidget(m_lblProgress);
    layout->addLayout(top);
    layout->addWidget(m_results, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdOpen);
    buttons->addWidget(m_cmdReplace);
    buttons->addWidget(m_cmdRetire);
    buttons->addStretch(1);
    buttons->addWidget(m_cmdClose);
    layout->addLayout(buttons);
    resize(760, 420);
    // May replace the default size above, and the column widths, with those kept from the last
    // opening.
    restoreLayout();

    // Goes straight to the checker; its finished(true) then brings checkFinished.
    connect(m_cmdCancelCheck, &QPushButton::clicked, m_checker, &LinkChecker::cancel);
    connect(m_cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cmdOpen, &QPushButton::clicked, this, [this] { cmdOpenClick(); });
    connect(m_cmdReplace, &QPushButton::clicked, this, [this] { cmdReplaceClick(); });
    connect(m_cmdRetire, &QPushButton::clicked, this, [this] { cmdRetireClick(); });
    connect(m_results, &QTreeWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(m_results, &QTreeWidget::itemDoubleClicked, this, [this] { cmdOpenClick(); });
    connect(m_checker, &LinkChecker::checked, this, &LinkCheckWindow::linkChecked);
    connect(m_checker, &LinkChecker::progress, this, [this](int done, int total) {
        // The range is at least 1: with no links, a 0..0 range would show a busy bar instead of an
        // empty one.
        m_progress->setRange(0, std::max(total, 1));
        m_progress->setValue(done);
        m_lblProgress->setText(QStringLiteral("Checking %1 of %2...").arg(done).arg(Links(total)));
    });
    // unreachable comes just before finished(false), so checkFinished already sees the flag.
    connect(m_checker, &LinkChecker::unreachable, this, [this] { m_unreachable = true; });
    connect(m_checker, &LinkChecker::finished, this, &LinkCheckWindow::checkFinished);
    updateButtons();
    PlaceForm(this);
}

LinkCheckWindow::~LinkCheckWindow() = default;

void LinkCheckWindow::setConversation(std::unique_ptr<BrowserConversation> conversation)
{
    m_conversation = std::move(conversation);
}

void LinkCheckWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first showing starts a check. The start waits for the event loop, so the window
    // appears before the subject files are read.
    if (!m_started) {
        m_started = true;
        QTimer::singleShot(0, this, [this] { startCheck(); });
    }
}

void LinkCheckWindow::startCheck()
{
    QStringList unread;
    {
        FailureTrap trap(m_ui);
        trap.run([&] { m_links = ReadFiledLinks(m_state, m_ui, m_files, &unread); });
    }
    QStringList addresses;
    for (int i = 0; i < m_links.size(); ++i) {
        // An address filed in three entries is asked once and gets three index entries, so three
        // rows.
        m_byAddress[m_links.at(i).url].append(i);
        addresses.append(m_links.at(i).url);
    }
    m_checker->start(addresses);
    // One message for every file left out, while the others are checked.
    if (!unread.isEmpty()) {
        // Names at most 20 files: with 25 unread, 20 are named, then "... and 5 more.".
        const int shown = std::min<int>(int(unread.size()), 20);
        QString text
            = (unread.size() == 1
                      ? QStringLiteral("1 subject file could not be read, and its links are not "
                                       "checked:")
                      : QStringLiteral(
                          "%1 subject files could not be read, and their links are not "
                          "checked:")
                            .arg(unread.size()))
            + QStringLiteral("\r\n\r\n") + unread.mid(0, shown).join(QStringLiteral("\r\n"));
        if (unread.size() > shown)
            text += QStringLiteral("\r\n... and %1 more.").arg(unread.size() - shown);
        m_ui.showMessage(UserInterface::Icon::Exclamation, Title, text);
    }
}

void LinkCheckWindow::linkChecked(const QString &address, const LinkVerdict &verdict)
{
    // Counts addresses, working ones included, while rows count entries.
    ++m_checkedCount;
    if (verdict.state == LinkState::Working)
        return;
    // Each row and its m_listed entry are added together, keeping both lists in the same order.
    for (int i : m_byAddress.value(address)) {
        const FiledLink &link = m_links.at(i);
        // Outside text, shown as plain text only.
        auto *item = new QTreeWidgetItem(m_results,
            { StateText(verdict.state), link.subject, link.text, link.url,
                verdict.state == LinkState::Moved ? verdict.newAddress : verdict.detail });
        // For a Moved row, column 4 shows the new address, so the reason is kept in the tooltip.
        item->setToolTip(4, verdict.detail);
        m_listed.append({ i, verdict });
    }
}

void LinkCheckWindow::checkFinished(bool cancelled)
{
    m_cmdCancelCheck->setEnabled(false);
    int gone = 0, moved = 0, failing = 0;
    // These count rows, and m_checkedCount counts addresses: one gone address filed twice gives "1
    // link checked: 0 gone" as "1 link checked: 2 gone, 0 moved, 0 failing.".
    for (const Listed &listed : std::as_const(m_listed)) {
        gone += listed.verdict.state == LinkState::Gone;
        moved += listed.verdict.state == LinkState::Moved;
        failing += listed.verdict.state == LinkState::Failing;
    }
    const QString counts
        = QStringLiteral("%1 gone, %2 moved, %3 failing.").arg(gone).arg(moved).arg(failing);
    // The unreachable text wins over the others, because no verdict came in that case.
    if (m_unreachable)
        m_lblProgress->setText(
            QStringLiteral("The network could not be reached: no web server answered. Nothing "
                           "was judged; try again when this computer is online."));
    else if (cancelled)
        m_lblProgress->setText(
            QStringLiteral("Check cancelled after %1: ").arg(Links(m_checkedCount)) + counts);
    else
        m_lblProgress->setText(QStringLiteral("%1 checked: ").arg(Links(m_checkedCount)) + counts);
    // Widths kept from an earlier opening are left as the user set them.
    if (!m_columnsKept)
        fitColumns();
    updateButtons();
}

// Columns 0 to 3 are first sized to their contents. The reason column then gets at least a quarter
// of the viewport, or its header width plus 24. Column 0 (State) is never shrunk: widest starts at
// 1. Example: room 800, reason 200 and columns summing 900 give an excess of 300; a URL column of
// 500 over a floor of 60 gives it up, dropping to 200, and the next pass finds no excess. Each
// pass either shrinks a column or stops, and none goes below six M's.
void LinkCheckWindow::fitColumns()
{
    QHeaderView *header = m_results->header();
    for (int c = 0; c < 4; ++c)
        m_results->resizeColumnToContents(c);
    // The reason (or the new address) is what the user came for: the columns before it
    // give up width, widest first, until it has a fair share of the list.
    const int room = m_results->viewport()->width();
    const int reason = std::max(
        room / 4, header->fontMetrics().horizontalAdvance(m_results->headerItem()->text(4)) + 24);
    const int narrowest = header->fontMetrics().horizontalAdvance(QStringLiteral("MMMMMM"));
    for (;;) {
        int used = 0;
        int widest = 1;
        for (int c = 0; c < 4; ++c) {
            used += header->sectionSize(c);
            if (c > 0 && header->sectionSize(c) > header->sectionSize(widest))
                widest = c;
        }
        const int excess = used - (room - reason);
        const int spare = header->sectionSize(widest) - narrowest;
        if (excess <= 0 || spare <= 0)
            break;
        header->resizeSection(widest, header->sectionSize(widest) - std::min(excess, spare));
    }
}

void LinkCheckWindow::restoreLayout()
{
    // "width height column1 column2 column3 column4", in pixels.
    const QStringList parts = m_state.linkCheckLayout.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<int> numbers;
    for (const QString &part : parts) {
        bool ok = false;
        const int n = part.toInt(&ok);
        // One number that is not whole or lies outside 8..10000 rejects the whole record: the
        // defaults stay, m_columnsKept stays false, and checkFinished fits the columns.
        if (!ok || n < 8 || n > 10000)
            return;
        numbers.append(n);
    }
    if (numbers.size() != 6)
        return;
    // Never larger than the screen it opens on, nor smaller than its controls need.
    QSize size(numbers.at(0), numbers.at(1));
    // A size kept on a larger screen shrinks to this one, then grows back to at least the minimum
    // size hint.
    if (const QScreen *screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size.expandedTo(minimumSizeHint()));
    for (int c = 0; c < 4; ++c)
        m_results->header()->resizeSection(c, numbers.at(2 + c));
    m_columnsKept = true;
}

void LinkCheckWindow::keepLayout()
{
    // Writes the six numbers in the order restoreLayout reads them. A column narrowed below 8
    // pixels makes the whole record rejected at the next opening.
    QStringList parts{ QString::number(width()), QString::number(height()) };
    for (int c = 0; c < 4; ++c)
        parts.append(QString::number(m_results->header()->sectionSize(c)));
    m_state.linkCheckLayout = parts.join(QLatin1Char(' '));
}

void LinkCheckWindow::hideEvent(QHideEvent *event)
{
    // Runs however the window closes, so the layout is kept in every case.
    keepLayout();
    QDialog::hideEvent(event);
}

QList<int> LinkCheckWindow::selectedRows() const
{
    QList<int> rows;
    for (QTreeWidgetItem *item : m_results->selectedItems())
        rows.append(m_results->indexOfTopLevelItem(item));
    // Sorted in ascending order. A row's index in m_results is also its index in m_listed.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void LinkCheckWindow::updateButtons()
{
    const QList<int> rows = selectedRows();
    bool anyMoved = false;
    for (int row : rows)
        anyMoved = anyMoved || m_listed.at(row).verdict.state == LinkState::Moved;
    // Open needs exactly one row, Replace at least one Moved row among those chosen, and Retire
    // any row.
    m_cmdOpen->setEnabled(rows.size() == 1);
    m_cmdReplace->setEnabled(anyMoved);
    m_cmdRetire->setEnabled(!rows.isEmpty());
}

void LinkCheckWindow::cmdOpenClick()
{
    const QList<int> rows = selectedRows();
    if (rows.size() != 1)
        return;
    // Opens the URL as filed, not a redirect target.
    const QString url = m_links.at(m_listed.at(rows.first()).link).url;
    FailureTrap trap(m_ui);
    trap.run([&] {
        // With no browser set, the user is asked to choose one; if still none is set, nothing
        // opens.
        if (m_state.browserPath.isEmpty()) {
            SelectBrowser(m_state, m_ui);
            if (m_state.browserPath.isEmpty())
                return;
        }
        BrowseURL(m_state, m_ui, *m_conversation, url, m_state.browserPath);
    });
}

void LinkCheckWindow::cmdReplaceClick()
{
    QList<FiledLink> links;
    QStringList newUrls;
    for (int row : selectedRows()) {
        const Listed &listed = m_listed.at(row);
        // Rows that are not Moved are skipped, so a mixed choice replaces only its moved links;
        // newUrls stays in step with links.
        if (listed.verdict.state != LinkState::Moved)
            continue;
        links.append(m_links.at(listed.link));
        newUrls.append(listed.verdict.newAddress);
    }
    if (links.isEmpty())
        return;
    const QString question = links.size() == 1
        ? QStringLiteral("Put the new address in place of this link?\r\n\r\n%1\r\n-> %2")
              .arg(links.first().url, newUrls.first())
        : QStringLiteral("Put the new addresses in place of %1?").arg(Links(int(links.size())));
    changeAfterAsking(question, [&] { return ReplaceLinkUrls(m_state, m_ui, links, newUrls); });
}

void LinkCheckWindow::cmdRetireClick()
{
    QList<FiledLink> links;
    for (int row : selectedRows())
        links.append(m_links.at(m_listed.at(row).link));
    if (links.isEmpty())
        return;
    // How many from which subject, in the order the subjects first come.
    QStringList subjects;
    QHash<QString, int> counts;
    for (const FiledLink &link : std::as_const(links)) {
        if (!counts.contains(link.subject))
            subjects.append(link.subject);
        ++counts[link.subject];
    }
    QStringList from;
    for (const QString &subject : std::as_const(subjects))
        from.append(QStringLiteral("%1 from %2").arg(Links(counts.value(subject)), subject));
    const QString question
        = QStringLiteral("Retire %1: %2?\r\n\r\nEach is taken out of its subject file and "
                         "kept in the folder \"%3\", in a file named after its subject "
                         "(NEWS.URL for NEWS). Copy that file back into the data directory to "
                         "have its links again.")
              .arg(Links(int(links.size())), from.join(QStringLiteral(", ")),
                  QDir::toNativeSeparators(DeadLinksFolder(m_state)));
    changeAfterAsking(question, [&] { return RetireLinks(m_state, m_ui, links); });
}

void LinkCheckWindow::changeAfterAsking(
    const QString &question, const std::function<LinkChangeResult()> &change)
{
    // Nothing changes without the user's OK; Cancel is the default.
    if (m_ui.showMessage(UserInterface::Icon::Question, Title, question,
            UserInterface::Buttons::OkCancel, UserInterface::Answer::Cancel)
        != UserInterface::Answer::Ok)
        return;
    LinkChangeResult result;
    FailureTrap trap(m_ui);
    trap.run([&] { result = change(); });
    // Only the rows of entries reported as changed go; those reported missing stay listed and are
    // named in one message.
    dropRows(result.changed);
    tellMissing(result.missing);
}

void LinkCheckWindow::dropRows(const QList<FiledLink> &changed)
{
    // Goes backwards, so taking a row out does not shift the rows not yet visited. Each row and
    // its m_listed entry go together. An entry matches on its file and its line as read, so every
    // row of a changed line is dropped.
    for (int row = int(m_listed.size()) - 1; row >= 0; --row) {
        const FiledLink &link = m_links.at(m_listed.at(row).link);
        const bool done = std::any_of(changed.begin(), changed.end(),
            [&](const FiledLink &c) { return c.path == link.path && c.line == link.line; });
        if (done) {
            delete m_results->takeTopLevelItem(row);
            m_listed.removeAt(row);
        }
    }
    updateButtons();
}

// A single message for all the links left as they are, giving only their number.
void LinkCheckWindow::tellMissing(const QList<FiledLink> &missing)
{
    if (missing.isEmpty())
        return;
    m_ui.showMessage(UserInterface::Icon::Information, Title,
        QStringLiteral("%1 left as they are: they are no longer in their subject files as they "
                       "were when checked, or their files could not be changed.")
            .arg(Links(int(missing.size()))));
}

// The Close button and Escape both end here. Cancelling first means no verdict arrives after
// closing, and when a check is still running its finished(true) updates the window before it
// hides.
void LinkCheckWindow::reject()
{
    m_checker->cancel();
    QDialog::reject();
}
