#pragma once

#include <QString>
#include <memory>

class LinkIndex;
class LinkIndexBuild;
class SubjectCollection;

// The program's process-wide values, created once in main and passed by reference to
// whatever needs them. A test builds its own.
struct AppState {
    // Kept in the settings store, read at start-up and written at shutdown.
    QString currentFileName; // CurrentFileName: full path, empty when there is none
    QString windowLeftText; // WindowLeftText: twips as decimal text, empty when unset
    QString windowTopText; // WindowTopText
    QString browserPath; // BrowserPath
    qint16 numberedListFlag = 0; // NumberedListFlag: -1 numbered, 0 unnumbered
    qint16 doubleSpaceFlag = 0; // DoubleSpaceFlag
    QString dataDirectory; // DataDirectory: ends in the path separator
    qint16 dateTimeOption = 0; // DateTimeOption: 0 date and time, 1 date, 2 none
    qint16 alwaysOnTop = 0; // AlwaysOnTop
    // The capture dialog fetches the page's title (-1 yes). On unless the settings say
    // otherwise; off in a state made without them, which sends nothing anywhere.
    qint16 suggestPageTitle = 0;
    // Kept beside the settings, in a group of their own: the size of the Check Links
    // window and the widths of its columns, in pixels, separated by blanks; empty until
    // the window was first closed.
    QString linkCheckLayout;

    // Live only while the program runs.
    QString currentFileText; // CurrentFileText, lines ending in CR LF
    QString foundStoredPath; // the last subject file found under another letter case
    QString loadedFrom; // the file CurrentFileText was last read from
    QString dialogFileName; // DialogFileName: what the name dialogs exchange
    QString captureUrl; // CaptureUrl
    QString captureText; // CaptureText
    QString captureDateStamp; // CaptureDateStamp
    QString browserName; // BrowserName: the browser's file name without extension
    bool browserNoDDE = false; // BrowserNoDDE: start the browser instead of talking to it
    QString currentPageFile; // the HTML file last written for the page creator
    bool startupDone = false; // StartupDone

    // The entry the last capture filed, for "Take back last capture"; no file when there
    // is none to take back.
    struct FiledCapture {
        QString filePath; // the file it was written to
        QString entryLine; // the line as written
        QString url; // the URL and description as the user confirmed them
        QString text;
    };
    FiledCapture lastCapture;

    // Where the default data directory is made: the per-user data folder, ending in
    // the path separator.
    QString programDirectory;

    // The links of every subject file, for Find Links and the capture dialog's "Already
    // filed" line; kept while the program runs. None in a state that did not make one.
    std::shared_ptr<LinkIndex> linkIndex;
    // A new index being read in the background; it replaces linkIndex when done.
    std::shared_ptr<LinkIndexBuild> linkIndexBuild;
    // Watches the data directory and tells the open windows what other programs changed
    // there; none in a state that did not make one.
    SubjectCollection *collection = nullptr;
};
