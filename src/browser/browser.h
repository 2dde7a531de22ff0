#pragma once

#include <QString>

struct AppState;
class UserInterface;
class BrowserConversation;

// Lets the user pick the browser program; BrowserPath and BrowserName change only when
// a file was chosen.
void SelectBrowser(AppState &state, UserInterface &ui);

// "&Select browser..." and "&Choose Browser...": SelectBrowser, and a different browser
// gets its chance at the conversation again (BrowserNoDDE cleared).
void ChooseBrowser(AppState &state, UserInterface &ui);

// Asks a running browser to come forward and open the URL. False when nobody answered.
bool DDEOpenURL(AppState &state, UserInterface &ui, BrowserConversation &conversation,
    const QString &url, const QString &serviceName);

// Opens the URL in the browser: over the conversation, else by starting the browser.
void BrowseURL(AppState &state, UserInterface &ui, BrowserConversation &conversation,
    const QString &url, const QString &browserPath);

// "&Browse URL Now" of the capture dialog and "Browse URL" of Find Links: asks for a
// browser first when none is chosen, then opens the URL (blanks around it dropped) in it.
// Failures are shown before it returns.
void BrowseUrlNow(
    AppState &state, UserInterface &ui, BrowserConversation &conversation, const QString &urlBox);

// Writes the page text to the current page file and shows it in the browser. True when
// the page creator should now close.
bool ShowPageInBrowser(
    AppState &state, UserInterface &ui, BrowserConversation &conversation, const QString &pageText);

// The address under which a browser finds a page file: "file://localhost" + the absolute
// path, with what a URL path cannot carry literally percent-encoded.
QString PageAddress(const QString &pagePath);

// What goes on the browser's command line for a page: the plain path for a browser named
// IEXPLORE (any letter case), the page address for every other one.
QString PageArgument(const QString &browserName, const QString &pagePath);

// Writes the preview page "~htmltst.htm" in the data directory; on success it becomes the
// current page file.
bool WriteTempPage(AppState &state, UserInterface &ui, const QString &pageText);
