#pragma once

#include <QDialog>

struct AppState;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class SettingsBackend;
class UserInterface;

// VorrelAboutBox: the splash at start-up (it loads the settings and closes itself after
// two seconds; Esc ends the program) and the about box of the Help menu (OK closes it).
// Which of the two it is depends on whether start-up is done when it is made.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    // The settings are read from `store` only by the splash.
    AboutBox(AppState &state, UserInterface &ui, const SettingsBackend *store,
        QWidget *parent = nullptr);

    bool isSplash() const { return m_splash; }
    // True when the user pressed Esc during the splash: the program ends here.
    bool endProgramRequested() const { return m_endProgram; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    void placeBox();
    void centreLogo();

    AppState &m_state;
    UserInterface &m_ui;
    bool m_splash;
    bool m_endProgram = false;
    QFrame *m_logoFrame;
    QLabel *m_logo;
    QLabel *m_version;
    QPushButton *m_ok;
    QTimer *m_timer;
};
