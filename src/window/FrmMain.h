#pragma once

#include "ui/DisplayFields.h"

#include <QHash>
#include <QLatin1StringView>
#include <QMainWindow>

class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace quellmoor::window {

class ScreenReaderNotice;

// The main window as a plain view: the controls, menus and timers of the layout tables, the
// display fields, and the events the program reacts to. It decides nothing; whoever wires it
// connects the buttons' clicked, the actions' triggered and the timers' timeout to the logic.
//
// Check marks change only when the program sets them. A user's click on a checkable item
// arrives as triggered() with the mark still as it was, so a handler can read the mark and
// decide, then set it.
class FrmMain : public QMainWindow, public ui::DisplayFields {
    Q_OBJECT
public:
    explicit FrmMain(QWidget* parent = nullptr);

    void setText(Field field, const std::string& text) override;
    std::string text(Field field) const override;
    void setSyncCaption(const std::string& caption) override;
    std::string syncCaption() const override;

    QPushButton* cmdSync() const { return cmdSync_; }
    QPushButton* cmdQuit() const { return cmdQuit_; }
    QLabel* label(Field field) const;
    // A menu item, sub-menu or separator by its name, one of MainWindowLayout::MenuNames; a
    // menu is reached by its menuAction(). A name the window does not have ends the program
    // at once, so that a wiring mistake shows at the first start, not as a dead menu item.
    QAction* action(QLatin1StringView objectName) const;
    QMenu* menu(QLatin1StringView objectName) const;
    // The tray menu: never in the menu bar, shown only as a pop-up.
    QMenu* mnuPopup() const;
    QTimer* tmrTime() const { return tmrTime_; }
    QTimer* tmrUpdate() const { return tmrUpdate_; }

    // The ratio the layout was converted with. Anything that maps pixels of this window to
    // twips must use the same one.
    double twipsPerPixel() const { return twipsPerPixel_; }

    // A sync has ended: while the user is at the window, a screen reader says the outcome as
    // the Status and Time Difference fields show it, the focus staying where it is.
    void tellSyncOutcome();
    // The key that has a screen reader say all five fields, each under its frame's title, in
    // the order of the screen. Frames and labels take no focus, so Tab never reaches them.
    static constexpr int ReadFieldsKey = Qt::Key_F2;
    void tellFields();
    ScreenReaderNotice* notice() const { return notice_; }

    // Centres the window on its screen the first time it is shown; later shows, such as a
    // return from the tray, leave it where it was.
    void setVisible(bool visible) override;

signals:
    // The window is being closed, by close() or from its title bar. Emitted synchronously
    // before it goes; the close always goes ahead. Route every way of ending the program
    // through close() and this is the one place for the work that must precede it.
    void closeRequested();
    // The window has just become minimised. Emitted from within the state change.
    void windowMinimised();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildControls(QWidget* clientArea);
    void buildLine1(QWidget* clientArea);
    void orderForReading(QWidget* clientArea);
    void buildMenus();
    void buildTimers();
    void setTabOrderFromLayout();
    void keepCheckMarksForTheProgram(QAction* action);
    void announceCheckMarkChanges(QAction* action);
    void tellMarkAfterClick(QAction* action);
    void centreOnScreen();
    QString fieldReading(Field field) const;

    double twipsPerPixel_;
    QPushButton* cmdSync_ = nullptr;
    QPushButton* cmdQuit_ = nullptr;
    QLabel* labels_[5] = {};
    QTimer* tmrTime_ = nullptr;
    QTimer* tmrUpdate_ = nullptr;
    ScreenReaderNotice* notice_ = nullptr;
    bool centred_ = false;
    // The marks as a screen reader was last told them; none is set at creation.
    QHash<const QAction*, bool> announcedMarks_;
};

} // namespace quellmoor::window
