#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

namespace quellmoor::window {

// The About window: the program's caption, what it is and where reports go. It lives for one
// showing; mnuAbout_Click makes a fresh one every time.
class FrmAbout : public QDialog {
    Q_OBJECT
public:
    // The About window belongs to mainWindow: it stays above it, has no task-bar entry of its
    // own, and shows its caption and icon once loaded.
    explicit FrmAbout(QWidget* mainWindow);

    // Takes the main window's icon and caption, read afresh, for the title bar and Label1.
    void Form_Load();
    void cmdOK_Click();

    QGroupBox* frame1() const { return frame1_; }
    QLabel* label1() const { return label1_; }
    QLabel* label3() const { return label3_; }
    QPushButton* cmdOK() const { return cmdOK_; }
    double twipsPerPixel() const { return twipsPerPixel_; }

    // The text of Label3: its three pieces in a row.
    static QString aboutText();

protected:
    // Esc presses cmdOK, as Enter does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void placeOnScreen();

    QWidget* mainWindow_;
    double twipsPerPixel_;
    QGroupBox* frame1_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label3_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
};

// Help > About: shows a fresh About window of frmMain modally and returns once it is closed.
// Timers and connections keep running meanwhile.
void mnuAbout_Click(QWidget* frmMain);

} // namespace quellmoor::window
