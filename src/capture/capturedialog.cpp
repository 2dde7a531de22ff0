#include "capture/capturedialog.h"

#include "browser/browser.h"
#include "capture/capturesteps.h"
#include "capture/duplicatehint.h"
#include "capture/takeback.h"
#include "common/appstate.h"
#include "common/common.h"
#include "common/controls.h"
#include "common/failuretrap.h"
#include "common/windowhelpers.h"
#include "platform/browserconversation.h"
#include "subjects/collection.h"
#include "subjects/datadirectory.h"
#include "subjects/filedisplay.h"
#include "subjects/subjectoperations.h"
#include "web/pagetitle.h"
#include "web/titlefetch.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace {

// One of the two lines that draw the etched separator in the description frame.
QFrame *MakeLine(
    QWidget *parent, const char *name, QPalette::ColorRole edge, int left, int top, int bottom)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setAutoFillBackground(true);
    // The window's palette's own edge colours: grey and white on the light grey face.
    line->setBackgroundRole(edge);
    line->setGeometry(Twips(left, line), Twips(top, line), 1, Twips(bottom - top, line));
    return line;
}

// A frame whose caption sits in its top border line, as the layout assumes: the
// controls' positions count from the frame's outer top edge.
QGroupBox *MakeFrame(QWidget *parent, const char *name, const QString &caption, QStyle *look)
{
    auto *frame = new QGroupBox(caption, parent);
    frame->setObjectName(QLatin1String(name));
    if (look)
        frame->setStyle(look);
    return frame;
}

} // namespace

CaptureDialog::CaptureDialog(AppState &state, UserInterface &ui, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_ui(ui)
    , m_clock(SystemClock)
    , m_conversation(std::make_unique<BrowserConversation>())
{
    buildControls();
    addDuplicateHint();
    addTitleSuggestion();

    // Load.
    PlaceForm(this);
    const int option = m_state.dateTimeOption;
    // A value edited by hand into the settings selects the first option.
    m_optDateTime[option >= 0 && option <= 2 ? option : 0]->setChecked(true);
    m_txtURL->setText(m_state.captureUrl);
    m_loading = true;
    loadFileList();
    m_loading = false;
    followCollection();
}

CaptureDialog::~CaptureDialog() = default;

void CaptureDialog::setClock(CaptureClock clock)
{
    m_clock = std::move(clock);
}

void CaptureDialog::setConversation(std::unique_ptr<BrowserConversation> conversation)
{
    m_conversation = std::move(conversation);
}

void CaptureDialog::buildControls()
{
    setObjectName(QStringLiteral("frmInquire"));
    setWindowTitle(QStringLiteral("URL Vorrel"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    setFixedSize(Twips(6720, this), Twips(3615, this));
    ApplyFormLook(this);
    // The layout's fixed sizes leave little room around the captions: a narrower cut of
    // the same face keeps them whole.
    QFont narrow = font();
    narrow.setStretch(QFont::SemiCondensed);
    setFont(narrow);

    QStyle *frameLook = QStyleFactory::create(QStringLiteral("Windows"));
    if (frameLook)
        frameLook->setParent(this);
    m_frame3D3 = MakeFrame(this, "Frame3D3", QStringLiteral("URL:"), frameLook);
    Place(m_frame3D3, 135, 90, 6450, 690);
    m_txtURL = new QLineEdit(m_frame3D3);
    m_txtURL->setObjectName(QStringLiteral("txtURL"));
    // The clipboard may hold more than a line box takes by default; nothing is cut off.
    m_txtURL->setMaxLength(std::numeric_limits<int>::max());
    Place(m_txtURL, 135, 270, 6180, 285);

    m_cmdSelectBrowser = new QPushButton(QStringLiteral("&Select browser..."), this);
    m_cmdSelectBrowser->setObjectName(QStringLiteral("cmdSelectBrowser"));
    Place(m_cmdSelectBrowser, 135, 855, 1410, 330);
    m_cmdBrowseURLNow = new QPushButton(QStringLiteral("&Browse URL Now"), this);
    m_cmdBrowseURLNow->setObjectName(QStringLiteral("cmdBrowseURLNow"));
    Place(m_cmdBrowseURLNow, 4860, 855, 1725, 330);

    m_frame3D1 = MakeFrame(this, "Frame3D1",
        QStringLiteral("Enter descriptive ('clickable') text for URL:"), frameLook);
    Place(m_frame3D1, 135, 1395, 6450, 1140);
    m_text1 = new QPlainTextEdit(m_frame3D1);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text1->setTabChangesFocus(true);
    Place(m_text1, 135, 270, 3855, 735);
    MakeLine(m_frame3D1, "Line2", QPalette::Mid, 4305, 210, 1020);
    MakeLine(m_frame3D1, "Line1", QPalette::Light, 4320, 225, 1035);

    struct OptionSpec {
        const char *caption;
        int top;
        int width;
    };
    const OptionSpec options[3] = {
        { "Include d&ate && time", 180, 1650 },
        { "Include &date only", 495, 1500 },
        { "Don'&t add date/time", 810, 1680 },
    };
    for (int i = 0; i < 3; ++i) {
        auto *option = new QRadioButton(QString::fromLatin1(options[i].caption), m_frame3D1);
        option->setObjectName(QStringLiteral("optDateTime%1").arg(i));
        // The indicator here is wider than the layout allowed for: let the caption run on
        // to the frame's inner edge rather than cut it off.
        Place(option, 4635, options[i].top, std::max(options[i].width, 6450 - 4635 - 30), 210);
        connect(option, &QRadioButton::toggled, this,
            [this, i](bool checked) { optDateTimeClick(i, checked); });
        m_optDateTime[i] = option;
    }
    // The captions are wider in the fonts here than the layout allowed for: when the widest
    // would run up to the frame's line, the options move left, staying clear of Line1.
    int widest = 0;
    for (const QRadioButton *option : m_optDateTime)
        widest = std::max(widest, option->sizeHint().width());
    const int right = Twips(6450 - 120, this);
    const int left = std::max(Twips(4320 + 135, this), std::min(Twips(4635, this), right - widest));
    for (QRadioButton *option : m_optDateTime)
        option->setGeometry(left, option->y(), right - left, option->height());

    m_cmdCancel = new QPushButton(QStringLiteral("&Cancel paste"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    Place(m_cmdCancel, 135, 3015, 1140, 330);

    m_frame3D2 = MakeFrame(this, "Frame3D2", QStringLiteral("Paste into:"), frameLook);
    Place(m_frame3D2, 1530, 2745, 5055, 735);
    m_list1 = new QComboBox(m_frame3D2);
    m_list1->setObjectName(QStringLiteral("list1"));
    Place(m_list1, 90, 270, 3255, 315);
    m_cmdnew = new QPushButton(QStringLiteral("&New..."), m_frame3D2);
    m_cmdnew->setObjectName(QStringLiteral("cmdnew"));
    Place(m_cmdnew, 3420, 270, 690, 330);
    m_cmdOK = new QPushButton(QStringLiteral("&OK"), m_frame3D2);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    Place(m_cmdOK, 4230, 270, 690, 345);
    m_cmdOK->setDefault(true);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setSingleShot(true);
    m_timer1->setInterval(1);

    // Tab goes as the eye does: from the top, each row from the left, a frame's controls
    // together; into the date options at the one chosen.
    const QList<QWidget *> order
        = { m_txtURL, m_cmdSelectBrowser, m_cmdBrowseURLNow, m_text1, m_optDateTime[0],
              m_optDateTime[1], m_optDateTime[2], m_cmdCancel, m_list1, m_cmdnew, m_cmdOK };
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order.at(i), order.at(i + 1));
    TabToChosenOption({ m_optDateTime[0], m_optDateTime[1], m_optDateTime[2] });

    m_txtURL->installEventFilter(this);
    m_text1->installEventFilter(this);
    m_list1->installEventFilter(this);

    connect(m_list1, &QComboBox::activated, this, [this] { list1Click(); });
    connect(m_timer1, &QTimer::timeout, this, [this] { timer1Timer(); });
    connect(m_cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_cmdnew, &QPushButton::clicked, this, [this] { cmdnewClick(); });
    connect(m_cmdSelectBrowser, &QPushButton::clicked, this, [this] { cmdSelectBrowserClick(); });
    connect(m_cmdBrowseURLNow, &QPushButton::clicked, this, [this] { cmdBrowseURLNowClick(); });
}

void CaptureDialog::addDuplicateHint()
{
    // One line under the URL box, inside its frame, which grows to hold it; the rest of
    // the dialog moves down with the frame's bottom edge.
    GrowBelow(this, m_frame3D3, Twips(225, this));
    auto *hint = new DuplicateHintLine(m_state, m_txtURL, this, m_frame3D3);
    Place(hint, 135, 585, 6180, 225);
}

void CaptureDialog::addTitleSuggestion()
{
    // A line under the description box, inside its frame, which grows to hold it.
    GrowBelow(this, m_frame3D1, Twips(240, this));
    m_chkSuggestTitle = new QCheckBox(QStringLiteral("Suggest the &page title"), m_frame3D1);
    m_chkSuggestTitle->setObjectName(QStringLiteral("chkSuggestTitle"));
    Place(m_chkSuggestTitle, 135, 1050, 3855, 240);
    m_chkSuggestTitle->setChecked(m_state.suggestPageTitle != 0);
    setTabOrder(m_optDateTime[2], m_chkSuggestTitle);
    setTabOrder(m_chkSuggestTitle, m_cmdCancel);
    connect(m_chkSuggestTitle, &QCheckBox::toggled, this,
        [this](bool checked) { chkSuggestTitleClick(checked); });
    connect(m_text1, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_puttingTitle)
            m_descriptionTyped = true;
    });
}

void CaptureDialog::setDescription(const QString &text)
{
    m_text1->setPlainText(BoxTextFromFileText(text));
    m_descriptionTyped = true;
}

void CaptureDialog::setRequestedBy(const QString &who)
{
    // One more line at the foot of the dialog.
    const int lineHeight = Twips(255, this);
    const int top = height();
    setFixedHeight(height() + lineHeight);
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("lblRequestedBy"));
    // The name comes from outside: shown as plain text, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(QStringLiteral("Asked for by %1").arg(who));
    label->setGeometry(
        Twips(135, this), top - Twips(60, this), width() - Twips(270, this), lineHeight);
    m_holdBack = new QTimer(this);
    m_holdBack->setSingleShot(true);
    m_holdBack->setInterval(HoldBackMs);
    connect(m_holdBack, &QTimer::timeout, this, [this] {
        if (isActiveWindow())
            m_cmdOK->setEnabled(true);
    });
    m_cmdOK->setEnabled(false);
}

void CaptureDialog::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // Only once the dialog is on the screen: the fetch must not hold up its opening.
    if (!m_painted) {
        m_painted = true;
        QTimer::singleShot(0, this, [this] { startTitleSuggestion(); });
    }
}

void CaptureDialog::startTitleSuggestion()
{
    if (m_state.suggestPageTitle == 0 || m_descriptionTyped || !m_painted)
        return;
    if (!m_titleFetch) {
        m_titleFetch = new TitleFetch(this);
        connect(m_titleFetch, &TitleFetch::titleFound, this,
            [this](const QString &title) { putTitle(title); });
    }
    if (!m_titleFetch->isRunning())
        m_titleFetch->start(m_txtURL->text());
}

void CaptureDialog::putTitle(const QString &title)
{
    // Too late once the user has typed, or when the URL box names another page by now.
    if (m_descriptionTyped || m_state.suggestPageTitle == 0
        || WebAddress(m_txtURL->text()) != m_titleFetch->address())
        return;
    m_puttingTitle = true;
    m_text1->setPlainText(title);
    m_puttingTitle = false;
    // Selected: typing replaces it, Enter files it.
    SelectAllText(m_text1);
}

void CaptureDialog::chkSuggestTitleClick(bool checked)
{
    m_state.suggestPageTitle = checked ? -1 : 0;
    if (!checked && m_titleFetch)
        m_titleFetch->cancel();
    else if (checked)
        startTitleSuggestion();
}

void CaptureDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The description is what the user has to type: start there.
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_text1->setFocus(Qt::OtherFocusReason);
    }
}

void CaptureDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Every return to the dialog (from the browser, a message, another window) starts
    // again at the description, as its first showing does.
    if (event->type() == QEvent::ActivationChange && m_holdBack) {
        // Held back from the moment the dialog takes the focus, and again whenever it
        // loses it.
        m_cmdOK->setEnabled(false);
        if (isActiveWindow())
            m_holdBack->start();
        else
            m_holdBack->stop();
    }
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, [this] { activated(); });
}

void CaptureDialog::activated()
{
    if (!isActiveWindow())
        return;
    if (m_clipboardPending) {
        m_clipboardPending = false;
        FailureTrap trap(m_ui);
        bool taken = false;
        trap.run([&] { taken = TakeClipboard(m_state, m_ui); });
        if (!taken) {
            reject();
            return;
        }
        m_txtURL->setText(m_state.captureUrl);
    }
    if (m_okKeepsFocus) {
        m_okKeepsFocus = false;
        m_cmdOK->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    m_text1->setFocus(Qt::ActiveWindowFocusReason);
    // The box may have had the focus already: no focus event then selects its text.
    SelectAllText(m_text1);
}

bool CaptureDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_txtURL)
            SelectAllText(m_txtURL);
        else if (watched == m_text1)
            SelectAllText(m_text1);
    } else if (watched == m_text1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter confirms, as everywhere in the dialog; Ctrl+Enter breaks the line.
            if (key->modifiers().testFlag(Qt::ControlModifier))
                m_text1->insertPlainText(QStringLiteral("\n"));
            else
                m_cmdOK->click();
            return true;
        }
    } else if (watched == m_list1 && event->type() == QEvent::Wheel
        && !m_list1->view()->isVisible()) {
        // A choice in the list files at once: turning the wheel while passing over the
        // closed list must not do that.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CaptureDialog::loadFileList()
{
    FailureTrap trap(m_ui);
    m_list1->clear();
    QStringList names;
    trap.run([&] { names = ListSubjectNames(m_state.dataDirectory); });
    if (names.isEmpty())
        return;
    const int found = FindSubjectFile(m_state, names, m_state.currentFileName);
    m_list1->addItems(names);
    // A current file that is gone (removed or renamed elsewhere) is not silently replaced
    // by another subject: nothing is preselected, the user chooses.
    m_list1->setCurrentIndex(found >= 0 ? found : m_state.currentFileName.isEmpty() ? 0 : -1);
}

void CaptureDialog::followCollection()
{
    if (m_state.collection)
        connect(m_state.collection, &SubjectCollection::subjectsChanged, this,
            &CaptureDialog::refreshFileListFromDisk);
}

void CaptureDialog::refreshFileListFromDisk()
{
    QStringList names;
    try {
        names = ListSubjectNames(m_state.dataDirectory);
    } catch (const VorrelError &) {
        return; // the list stays as it is
    }
    QStringList shown;
    for (int i = 0; i < m_list1->count(); ++i)
        shown.append(m_list1->itemText(i));
    if (names == shown)
        return;
    // The user's choice stays chosen by its name; gone, nothing is chosen for them.
    const QString chosen = m_list1->currentIndex() >= 0 ? m_list1->currentText() : QString();
    m_loading = true;
    m_list1->clear();
    m_list1->addItems(names);
    m_list1->setCurrentIndex(chosen.isEmpty() ? -1 : int(names.indexOf(chosen)));
    m_loading = false;
}

void CaptureDialog::optDateTimeClick(int index, bool value)
{
    if (value)
        m_state.dateTimeOption = qint16(index);
}

int CaptureDialog::selectedDateOption() const
{
    for (int i = 0; i < 3; ++i) {
        if (m_optDateTime[i]->isChecked())
            return i;
    }
    return 0;
}

void CaptureDialog::list1Click()
{
    if (m_loading)
        return;
    FailureTrap trap(m_ui);
    trap.run([&] {
        m_state.currentFileName = SubjectFilePath(m_state, m_list1->currentText());
        LoadCurrentFile(m_state, m_ui);
    });
    // The choice files the entry at once, once this handler has finished.
    m_timer1->start();
}

void CaptureDialog::timer1Timer()
{
    m_timer1->stop();
    cmdOKClick();
}

void CaptureDialog::cmdOKClick()
{
    // A choice in the list files too: not while OK is held back.
    if (!m_cmdOK->isEnabled())
        return;
    if (m_list1->count() == 0) {
        // No subject file to file into: say so and let the user make one with New...
        ShowNoFileInListMessage(m_ui);
        return;
    }
    if (m_list1->currentIndex() < 0) {
        ShowChooseFileMessage(m_ui);
        m_list1->setFocus(Qt::OtherFocusReason);
        return;
    }
    FailureTrap trap(m_ui);
    bool filed = false;
    trap.run([&] {
        filed = AcceptCapture(m_state, m_ui, m_txtURL->text(), m_text1->document()->toRawText(),
            selectedDateOption(), m_list1->currentText(), m_clock());
    });
    // When the chosen file cannot take the entry the user has been told why; everything
    // typed stays, to be filed into another file or a new one.
    if (filed && m_fileOnOk)
        filed = fileEntry();
    if (filed)
        accept();
}

bool CaptureDialog::fileEntry()
{
    // As for an entry too long for its file: when the disk refuses it (full, read-only,
    // failing), the user has been told why and OK can simply be pressed again.
    FailureTrap trap(m_ui);
    bool written = false;
    trap.run([&] {
        written = m_takenBack ? MoveTakenBackCapture(m_state, m_ui, *m_takenBack)
                              : FileCapture(m_state, m_ui);
    });
    return written;
}

void CaptureDialog::reject()
{
    // Cancel paste, Esc and the window frame's close all mean: file nothing.
    m_timer1->stop();
    m_state.captureUrl.clear();
    m_state.captureText.clear();
    QDialog::reject();
}

void CaptureDialog::cmdnewClick()
{
    m_loading = true;
    FailureTrap trap(m_ui);
    trap.run([&] { CreateSubjectFile(m_state, m_ui); });
    if (!m_state.dialogFileName.isEmpty()) {
        loadFileList();
        const QStringList names = [this] {
            QStringList all;
            for (int i = 0; i < m_list1->count(); ++i)
                all.append(m_list1->itemText(i));
            return all;
        }();
        // The file New... made (or found there already), whatever blanks or letter case
        // other names in the list have.
        const int index
            = FindSubjectFile(m_state, names, SubjectFilePath(m_state, m_state.dialogFileName));
        if (index >= 0)
            m_list1->setCurrentIndex(index);
    }
    m_cmdOK->setFocus(Qt::OtherFocusReason);
    // The name dialog has just closed: the return to the front it causes leaves OK alone.
    m_okKeepsFocus = true;
    m_loading = false;
}

void CaptureDialog::cmdSelectBrowserClick()
{
    ChooseBrowser(m_state, m_ui);
}

void CaptureDialog::cmdBrowseURLNowClick()
{
    BrowseUrlNow(m_state, m_ui, *m_conversation, m_txtURL->text());
}
