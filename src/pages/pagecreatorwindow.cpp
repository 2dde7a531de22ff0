/*
 * A fixed dialog that turns the current file into an HTML page. The constructor lays the controls
 * out in twips and opens the window compact. createPage builds the page from the title, headings
 * and list options, then grows the window to show the page below the line. savePage, openBrowser
 * and chooseBrowser work on the page text as the box holds it, the user's edits included. List
 * style and double spacing are written back to the shared AppState as they toggle, so they outlast
 * the window, and every action runs its steps through a FailureTrap built on the user interface.
 */
#include "pages/pagecreatorwindow.h"

#include "browser/browser.h"
#include "capture/entryformat.h"
#include "common/appstate.h"
#include "common/common.h"
#include "common/controls.h"
#include "common/failuretrap.h"
#include "common/windowhelpers.h"
#include "pages/listmarkup.h"
#include "pages/pagegeneration.h"
#include "platform/browserconversation.h"
#include "subjects/datadirectory.h"
#include "subjects/filedisplay.h"
#include "subjects/textboxmarks.h"
#include "subjects/textfiles.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <iterator>
#include <utility>

// Resources of a static library are registered by hand.
static void InitPagesResources()
{
    // Kept outside any namespace, as the macro requires; the constructor calls it before the
    // create button's icon is loaded from the resources.
    Q_INIT_RESOURCE(pages);
}

namespace {

// Layout in twips, as the window was drawn.
constexpr int ClientWidth = 5655;
// The compact height is the client area alone and also where the dividing line lies; the expanded
// height is the outer one, frame included, so expand() takes frameHeight() off it.
constexpr int CompactClientHeight = 3120;
constexpr int ExpandedOuterHeight = 5490;
// Title bar and borders of a fixed dialog, for when the window system reports none.
constexpr int TypicalFrameHeight = 405;

// The caption of the message shown for an empty page.
const QString ProgramTitle = QStringLiteral("URL VORREL");

// These helpers only create the widget as a child of parent and give it its object name; its place
// is left to Place.
QLabel *MakeLabel(QWidget *parent, const QString &name, const QString &caption)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

QLineEdit *MakeLineEdit(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

template <typename Button>
Button *MakeButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new Button(caption, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

PageCreatorWindow::PageCreatorWindow(AppState &state, UserInterface &ui, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_ui(ui)
    , m_conversation(std::make_unique<BrowserConversation>())
{
    InitPagesResources();
    setObjectName(QStringLiteral("frmAutoPageCreate"));
    setWindowTitle(QStringLiteral("URL Vorrel 95 - WWW Page Creator"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    ApplyFormLook(this);
    // The fixed layout leaves little room around the captions of the check and option
    // boxes: a narrower cut of the same face keeps them whole.
    QFont narrow = font();
    narrow.setStretch(QFont::SemiCondensed);
    setFont(narrow);

    // Each control's position is in twips within its parent panel, so moving a panel moves what it
    // holds.
    auto *p3dTitles = Place(MakePanel(this, QStringLiteral("p3dTitles")), 120, 60, 4140, 795);
    Place(MakeLabel(p3dTitles, QStringLiteral("Label3"), QStringLiteral("Document Title:")), 120,
        60, 1395, 195);
    m_txtTitle = Place(MakeLineEdit(p3dTitles, QStringLiteral("txtTitle")), 105, 300, 3915, 300);

    auto *p3dText = Place(MakePanel(this, QStringLiteral("p3dText")), 120, 960, 4155, 1395);
    Place(MakeLabel(p3dText, QStringLiteral("Label4"), QStringLiteral("Main Heading:")), 105, 30,
        1275, 195);
    m_txtHeading1
        = Place(MakeLineEdit(p3dText, QStringLiteral("txtHeading1")), 120, 240, 3900, 285);
    // Index 0 is the line after the main heading and index 1 the line after the subheading, as
    // createPage reads them.
    m_chkSeparator[0] = Place(MakeButton<QCheckBox>(p3dText, QStringLiteral("chkSeparator_0"),
                                  QStringLiteral("Horizontal L&ine")),
        1680, 540, 1575, 195);
    Place(MakeLabel(p3dText, QStringLiteral("Label5"), QStringLiteral("Subheading:")), 120, 570,
        1095, 195);
    m_txtSubHead = Place(MakeLineEdit(p3dText, QStringLiteral("txtSubHead")), 120, 780, 3915, 315);
    m_chkSeparator[1] = Place(MakeButton<QCheckBox>(p3dText, QStringLiteral("chkSeparator_1"),
                                  QStringLiteral("Horizontal &Line")),
        1680, 1125, 1515, 195);

    auto *p3dURL = Place(MakePanel(this, QStringLiteral("p3dURL")), 120, 2460, 5415, 555);
    // As the common parent of the two option buttons, the frame makes them exclusive of each
    // other; Double Space sits outside it.
    auto *frame3D1 = Place(new QFrame(p3dURL), 135, 45, 3480, 375);
    frame3D1->setObjectName(QStringLiteral("Frame3D1"));
    frame3D1->setFrameShape(QFrame::Box);
    frame3D1->setFrameShadow(QFrame::Sunken);
    m_optUnnumbered = Place(MakeButton<QRadioButton>(frame3D1, QStringLiteral("optUnnumbered"),
                                QStringLiteral("&Unnumbered List")),
        45, 135, 1695, 195);
    m_optNumbered = Place(MakeButton<QRadioButton>(frame3D1, QStringLiteral("optNumbered"),
                              QStringLiteral("&Numbered List")),
        1935, 135, 1515, 195);
    m_chkUseSpaces = Place(MakeButton<QCheckBox>(p3dURL, QStringLiteral("chkUseSpaces"),
                               QStringLiteral("&Double Space")),
        3780, 150, 1515, 255);

    // Lies under Text1, which covers it.
    m_cmdCreateInvisible = Place(MakeButton<QPushButton>(this, QStringLiteral("cmdCreateInvisible"),
                                     QStringLiteral("Command1")),
        2400, 3780, 915, 375);
    // In a dialog, push buttons become the default when they take focus unless this is turned off;
    // only Save is meant to answer Enter.
    m_cmdCreateInvisible->setAutoDefault(false);

    m_text1 = Place(new MarkedTextBox(this), 120, 3675, 5415, 1320);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab leaves the box instead of being typed into the page, so the box can end the tab order.
    m_text1->setTabChangesFocus(true);
    // Raised above cmdCreateInvisible, which it overlaps.
    m_text1->raise();

    auto *panel3D1 = Place(MakePanel(this, QStringLiteral("Panel3D1")), 4380, 60, 1155, 1515);
    m_cmdCreatePage
        = Place(MakeButton<QPushButton>(panel3D1, QStringLiteral("cmdCreatePage"), QString()), 60,
            60, 1035, 915);
    m_cmdCreatePage->setIcon(QIcon(QStringLiteral(":/pages/createpage.png")));
    m_cmdCreatePage->setIconSize(QSize(32, 32));
    m_cmdCreatePage->setAutoDefault(false);
    m_cmdCreatePage->setToolTip(QStringLiteral("Create HTML Page"));
    auto *label2
        = Place(MakeLabel(panel3D1, QStringLiteral("Label2"), QStringLiteral("Create &HTML Page")),
            90, 1035, 1035, 435);
    label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label2->setWordWrap(true);
    // The caption's Alt+H presses the create button, which has an icon and no caption of its own.
    label2->setBuddy(m_cmdCreatePage);

    m_cmdSave = Place(MakeButton<QPushButton>(
                          this, QStringLiteral("cmdSave"), QStringLiteral("&Save HTML file ...")),
        3825, 3240, 1710, 330);
    // Enter presses Save, which stays disabled until a page has been created.
    m_cmdSave->setDefault(true);
    m_cmdExit
        = Place(MakeButton<QPushButton>(this, QStringLiteral("cmdExit"), QStringLiteral("E&xit")),
            4380, 1680, 1155, 675);
    m_cmdExit->setAutoDefault(false);
    m_cmdBrowser = Place(MakeButton<QPushButton>(
                             this, QStringLiteral("cmdBrowser"), QStringLiteral("&Open browser")),
        2385, 3240, 1335, 330);
    m_cmdBrowser->setAutoDefault(false);
    m_cmdChooseBrowser = Place(MakeButton<QPushButton>(this, QStringLiteral("cmdChooseBrowser"),
                                   QStringLiteral("&Choose Browser...")),
        120, 3240, 1755, 330);
    m_cmdChooseBrowser->setAutoDefault(false);

    auto *line1 = new QFrame(this);
    line1->setObjectName(QStringLiteral("Line1"));
    line1->setFrameShape(QFrame::HLine);
    line1->setFrameShadow(QFrame::Plain);
    // Set at the compact window's bottom edge, so it shows only once the window grows; its height
    // is one pixel, not twips.
    line1->setGeometry(Twips(-45), Twips(CompactClientHeight), Twips(5730), 1);

    // Tab goes as the eye does: the fields and options on the left from the top, the create
    // and Exit buttons on the right, then the row of buttons and the page below the line.
    QWidget *const tabOrder[] = { m_txtTitle, m_txtHeading1, m_chkSeparator[0], m_txtSubHead,
        m_chkSeparator[1], m_optUnnumbered, m_optNumbered, m_chkUseSpaces, m_cmdCreatePage,
        m_cmdExit, m_cmdChooseBrowser, m_cmdBrowser, m_cmdSave, m_text1 };
    // Chains each control to the next, from the title down to the page box.
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    TabToChosenOption({ m_optUnnumbered, m_optNumbered });
    // Covered by the page's text box: a Tab stop there would be one nobody sees.
    m_cmdCreateInvisible->setFocusPolicy(Qt::NoFocus);
    // What lies below the line is shown once a page is created, and only then reachable.
    showBelowLine(false);
    // The filter selects a field's whole text when it takes focus.
    for (QLineEdit *box : { m_txtTitle, m_txtHeading1, m_txtSubHead })
        box->installEventFilter(this);

    // Load: compact, placed, then moved up by a third of what it will grow, so that the
    // expanded window still sits about where the user expects it.
    setFixedSize(Twips(ClientWidth), Twips(CompactClientHeight));
    // The outer height before the window is placed; frameHeight() gives a typical frame while the
    // window system has drawn none.
    m_initialHeight = height() + frameHeight();
    PlaceForm(this);
    // If Twips gave one pixel for every 15 twips, the window would be 208 + 27 = 235 pixels high
    // and grow to 366: 131 more, so it moves up by 43.
    move(x(), y() - (Twips(ExpandedOuterHeight) - m_initialHeight) / 3);

    m_cmdSave->setEnabled(false);
    m_cmdBrowser->setEnabled(false);
    // Reset each time the window opens: no line after the main heading, a line after the
    // subheading.
    m_chkSeparator[0]->setChecked(false);
    m_chkSeparator[1]->setChecked(true);
    // The heading starts as the current file's base name and the subheading as today's date in the
    // local format.
    m_txtHeading1->setText(BaseName(m_state.currentFileName));
    m_txtSubHead->setText(GeneralDateText(SystemClock(), LocaleDateFormats()));
    (m_state.numberedListFlag != 0 ? m_optNumbered : m_optUnnumbered)->setChecked(true);
    m_chkUseSpaces->setChecked(m_state.doubleSpaceFlag != 0);

    // The list style and spacing are settings: they change at once.
    connect(m_optNumbered, &QRadioButton::toggled, this, [this](bool on) {
        // Both buttons toggle on a switch; only the one turned on writes, so the flag is set once.
        if (on)
            m_state.numberedListFlag = -1;
    });
    connect(m_optUnnumbered, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_state.numberedListFlag = 0;
    });
    connect(m_chkUseSpaces, &QCheckBox::toggled, this,
        [this](bool on) { m_state.doubleSpaceFlag = on ? -1 : 0; });

    connect(m_cmdCreatePage, &QPushButton::clicked, this, &PageCreatorWindow::createPage);
    connect(m_cmdCreateInvisible, &QPushButton::clicked, this, &PageCreatorWindow::createPage);
    connect(m_cmdSave, &QPushButton::clicked, this, &PageCreatorWindow::savePage);
    connect(m_cmdBrowser, &QPushButton::clicked, this, &PageCreatorWindow::openBrowser);
    connect(m_cmdChooseBrowser, &QPushButton::clicked, this, &PageCreatorWindow::chooseBrowser);
    // Exit closes the dialog with reject, and openBrowser closes it with accept.
    connect(m_cmdExit, &QPushButton::clicked, this, &QDialog::reject);
}

PageCreatorWindow::~PageCreatorWindow() = default;

void ShowPageText(QPlainTextEdit *box, QString page)
{
    // The page is taken by value and moved on to ShowTextInBox.
    ShowTextInBox(box, std::move(page));
}

void PageCreatorWindow::setConversation(std::unique_ptr<BrowserConversation> conversation)
{
    // Replaces the conversation that openBrowser hands to ShowPageInBrowser; the old one is
    // destroyed here.
    m_conversation = std::move(conversation);
}

bool PageCreatorWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Typing then replaces the whole field; the event goes on to the base class in every case, so
    // the box still takes focus.
    if (event->type() == QEvent::FocusIn) {
        if (auto *box = qobject_cast<QLineEdit *>(watched))
            SelectAllText(box);
    }
    return QDialog::eventFilter(watched, event);
}

// Trimmed, so a box holding only blanks counts as empty for refuseEmptyPage.
QString PageCreatorWindow::pageText() const
{
    // Not toPlainText(): it would turn a no-break space into a blank and a few other
    // characters into line breaks.
    return TrimBlanks(TextFromBox(m_text1)).toString();
}

// True when it refused and has shown the message; callers then do nothing more.
bool PageCreatorWindow::refuseEmptyPage(const QString &text)
{
    if (!text.isEmpty())
        return false;
    m_ui.showMessage(UserInterface::Icon::Exclamation, ProgramTitle,
        QStringLiteral("No text available. There is nothing to save!"));
    return true;
}

int PageCreatorWindow::frameHeight() const
{
    // Known once the window system has framed the window; before that, a typical one.
    const int frame = frameGeometry().height() - height();
    // A window not yet shown reports no frame, so the difference is zero or less and the typical
    // height is used.
    return frame > 0 ? frame : Twips(TypicalFrameHeight);
}

void PageCreatorWindow::showBelowLine(bool shown)
{
    const QList<QWidget *> below = { m_cmdChooseBrowser, m_cmdBrowser, m_cmdSave, m_text1 };
    for (QWidget *widget : below)
        widget->setVisible(shown);
}

void PageCreatorWindow::expand()
{
    // Only the first page created grows the window and shows the controls below the line; later
    // pages only replace the text.
    if (m_expanded)
        return;
    m_expanded = true;
    // The window's outer height becomes the expanded height; the frame is the window
    // system's, so the client area gets what it leaves.
    setFixedSize(width(), Twips(ExpandedOuterHeight) - frameHeight());
    showBelowLine(true);
}

void PageCreatorWindow::createPage()
{
    FailureTrap trap(m_ui);
    trap.run([&] {
        // Options come from the controls as they stand, but double spacing from the state, which
        // its check box keeps up to date.
        PageOptions options;
        options.title = m_txtTitle->text();
        options.heading = m_txtHeading1->text();
        options.subheading = m_txtSubHead->text();
        options.listStyle
            = m_optNumbered->isChecked() ? ListStyle::Numbered : ListStyle::Unnumbered;
        options.doubleSpace = m_state.doubleSpaceFlag != 0;
        options.lineAfterHeading = m_chkSeparator[0]->isChecked();
        options.lineAfterSubheading = m_chkSeparator[1]->isChecked();
        options.fileName = m_state.currentFileName;
        ShowPageText(
            m_text1, CreateHtmlPage(m_ui, StoredPath(m_state, m_state.currentFileName), options));
    });
    trap.run([&] {
        // Read back from the box instead of taken from CreateHtmlPage, so the checks and the
        // temporary copy use the same text that Save and the browser get.
        const QString text = pageText();
        if (refuseEmptyPage(text))
            return;
        expand();
        m_cmdSave->setEnabled(true);
        // The browser button is enabled only when the temporary page could be written.
        m_cmdBrowser->setEnabled(WriteTempPage(m_state, m_ui, text));
    });
}

void PageCreatorWindow::savePage()
{
    FailureTrap trap(m_ui);
    trap.run([&] {
        const QString text = pageText();
        if (refuseEmptyPage(text))
            return;
        // No default extension: the name as the user gave it.
        const QString path = AskSaveFileName(m_ui, m_state, QStringLiteral("Save HTML File as..."),
            QStringLiteral("HTML file (*.htm)|*.htm"));
        if (path.isEmpty())
            return;
        // When writing fails, the saved page's path stays as it was.
        if (!WriteTextFile(m_ui, path, text, PageEncoding))
            return;
        // Recorded as the page last saved, and the browser button is enabled even if the temporary
        // copy had failed.
        m_state.currentPageFile = path;
        m_cmdBrowser->setEnabled(true);
    });
}

void PageCreatorWindow::openBrowser()
{
    bool close = false;
    FailureTrap trap(m_ui);
    trap.run([&] { close = ShowPageInBrowser(m_state, m_ui, *m_conversation, pageText()); });
    // accept() runs after the trap, and only when ShowPageInBrowser returned true.
    if (close)
        accept();
}

void PageCreatorWindow::chooseBrowser()
{
    FailureTrap trap(m_ui);
    // Only the browser choice held in the state changes; the page and the buttons stay as they
    // are.
    trap.run([&] { ChooseBrowser(m_state, m_ui); });
}
