#include "FrmMain.h"

#include "AccessibleCheckItem.h"
#include "ClockIcon.h"
#include "MainWindowLayout.h"
#include "ScreenReaderNotice.h"
#include "TextLabel.h"

#include "base/QtTextBridge.h"

#include <QAccessible>
#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace quellmoor::window {

namespace Layout = MainWindowLayout;

namespace {

// The label behind each display field, in the order of DisplayFields::Field.
constexpr QLatin1StringView LabelOfField[] = {
    QLatin1StringView("lblTimeZone"),    QLatin1StringView("lblTime"),
    QLatin1StringView("lblStatus"),      QLatin1StringView("lblDifference"),
    QLatin1StringView("lblLastUpdated"),
};
static_assert(std::size(LabelOfField) ==
              static_cast<std::size_t>(ui::DisplayFields::Field::LastUpdated) + 1);

int fieldIndex(ui::DisplayFields::Field field) {
    return static_cast<int>(field);
}

QFont fontFor(Layout::FontRole role) {
    const QLatin1StringView family =
        role == Layout::FontRole::Label ? Layout::LabelFontFamily : Layout::WindowFontFamily;
    QFont font;
    font.setFamilies({family, Layout::FallbackFontFamily});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(Layout::FontPointSize);
    font.setWeight(QFont::Normal);
    return font;
}

// A plain one-pixel line; a QFrame line would be drawn in the style's sunken look instead.
class DividerLine : public QWidget {
public:
    explicit DividerLine(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const int grey = Layout::Line1Grey;
        QPainter(this).fillRect(rect(), QColor(grey, grey, grey));
    }
};

QLabel* makeLabel(const Layout::Control& control, QWidget* parent) {
    auto* label = new TextLabel(parent);
    // Text starts at the top, so a label with room for more lines than it holds reads from
    // its first line.
    const Qt::Alignment horizontal = control.centred ? Qt::AlignHCenter : Qt::AlignLeft;
    label->setAlignment(horizontal | Qt::AlignTop);
    label->setFont(fontFor(control.font));
    return label;
}

// Return and Enter press the button that has the focus, as Space does. Qt leaves that to
// default buttons, which only dialogs have.
class CommandButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (returnKey && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // A held key repeats its press many times a second; one hold is one click, as with
            // Space, or a stuck key would start a sync against the server again and again.
            if (!repeats(*event))
                click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (!event->isAutoRepeat()) {
            lastReleasedKey_ = event->key();
            lastReleaseTime_ = event->timestamp();
        }
        QPushButton::keyReleaseEvent(event);
    }

private:
    // X sends each repeat of a held key as a release and a press of the same moment. The
    // toolkit marks them as repeats only when the press has already come in as it reads the
    // release, which on a busy machine it may not have: the shared moment tells them apart.
    bool repeats(const QKeyEvent& press) const {
        return press.isAutoRepeat() || (press.key() == lastReleasedKey_ && press.timestamp() != 0 &&
                                        press.timestamp() == lastReleaseTime_);
    }

    int lastReleasedKey_ = 0;
    quint64 lastReleaseTime_ = 0;
};

QPushButton* makeButton(const Layout::Control& control, QWidget* parent) {
    auto* button = new CommandButton(control.caption, parent);
    // Enter must not press either button behind the user's back.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QWidget* makeControl(const Layout::Control& control, QWidget* parent) {
    switch (control.kind) {
    case Layout::ControlKind::Frame:
        return new QGroupBox(control.caption, parent);
    case Layout::ControlKind::Label:
        return makeLabel(control, parent);
    case Layout::ControlKind::CommandButton:
        return makeButton(control, parent);
    }
    Q_UNREACHABLE();
}

// Tells a screen reader that the item's mark changed: the menus that hold it report a change
// of the checked state of the item's place among their children.
void announceCheckMark(QAction* action) {
    QAccessible::State changed;
    changed.checked = true;
    for (QObject* holder : action->associatedObjects()) {
        auto* menu = qobject_cast<QMenu*>(holder);
        if (!menu)
            continue;
        QAccessibleStateChangeEvent event(menu, changed);
        event.setChild(int(menu->actions().indexOf(action)));
        QAccessible::updateAccessibility(&event);
    }
}

// The column a control of the client area belongs to, left of the divider, the divider
// itself, or right of it.
int columnOf(const QWidget* control, int dividerX) {
    const int x = control->geometry().left();
    return x < dividerX ? 0 : x == dividerX ? 1 : 2;
}

void nameMenu(QMenu* menu, QLatin1StringView name) {
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
}

} // namespace

FrmMain::FrmMain(QWidget* parent)
    : QMainWindow(parent),
      twipsPerPixel_(Layout::twipsPerPixelAt(screen() ? screen()->logicalDotsPerInchX() : 0.0)) {
    setObjectName(Layout::WindowName);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(fontFor(Layout::FontRole::Window));
    setWindowIcon(clockIcon());

    auto* clientArea = new QWidget(this);
    clientArea->setFixedSize(Layout::clientSizeInPixels(twipsPerPixel_));
    setCentralWidget(clientArea);
    // Menu bar plus client area, and no resizing.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    installCheckItemAccessibility();
    buildControls(clientArea);
    buildLine1(clientArea);
    orderForReading(clientArea);
    buildMenus();
    buildTimers();
    setTabOrderFromLayout();
    notice_ = new ScreenReaderNotice(this);
    auto* readFields = new QShortcut(QKeySequence(ReadFieldsKey), this);
    connect(readFields, &QShortcut::activated, this, &FrmMain::tellFields);
}

// A screen reader reads the controls in the order of their widgets. That order becomes the
// one of the screen, the left column from top to bottom, then the right one, whatever the
// order of the layout table; the tab order is set apart from it.
void FrmMain::orderForReading(QWidget* clientArea) {
    QList<QWidget*> controls = clientArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    const int dividerX = Layout::line1InPixels(twipsPerPixel_).left();
    std::stable_sort(controls.begin(), controls.end(), [dividerX](QWidget* a, QWidget* b) {
        const int columnA = columnOf(a, dividerX);
        const int columnB = columnOf(b, dividerX);
        return columnA != columnB ? columnA < columnB : a->geometry().top() < b->geometry().top();
    });
    // Raising moves a widget to the end of its parent's list; the controls do not overlap,
    // so what is drawn stays the same.
    for (QWidget* control : controls)
        control->raise();
}

void FrmMain::buildControls(QWidget* clientArea) {
    QHash<QString, QWidget*> containers;
    for (const Layout::Control& control : Layout::Controls) {
        QWidget* container =
            control.container.isEmpty() ? clientArea : containers.value(control.container);
        Q_ASSERT(container);
        QWidget* widget = makeControl(control, container);
        widget->setObjectName(control.name);
        widget->setGeometry(Layout::toPixels(control.twips, twipsPerPixel_));
        if (control.kind == Layout::ControlKind::Frame)
            containers.insert(control.name, widget);
    }
    cmdSync_ = clientArea->findChild<QPushButton*>(QLatin1StringView("cmdSync"));
    cmdQuit_ = clientArea->findChild<QPushButton*>(QLatin1StringView("cmdQuit"));
    for (int field = 0; field < int(std::size(LabelOfField)); ++field)
        labels_[field] = clientArea->findChild<QLabel*>(LabelOfField[field]);
    Q_ASSERT(
        cmdSync_ && cmdQuit_ &&
        std::all_of(std::begin(labels_), std::end(labels_), [](QLabel* label) { return label; }));
}

void FrmMain::buildLine1(QWidget* clientArea) {
    auto* line = new DividerLine(clientArea);
    line->setObjectName(Layout::Line1Name);
    line->setGeometry(Layout::line1InPixels(twipsPerPixel_));
}

void FrmMain::buildMenus() {
    QHash<QString, QMenu*> menus;
    for (const Layout::MenuEntry& entry : Layout::Menus) {
        QMenu* parentMenu = menus.value(entry.parent);
        switch (entry.kind) {
        case Layout::MenuKind::BarMenu:
            menus.insert(entry.name, menuBar()->addMenu(entry.caption));
            break;
        case Layout::MenuKind::HiddenMenu:
            menus.insert(entry.name, new QMenu(entry.caption, this));
            break;
        case Layout::MenuKind::SubMenu:
            menus.insert(entry.name, parentMenu->addMenu(entry.caption));
            break;
        case Layout::MenuKind::Item:
            parentMenu->addAction(entry.caption)->setObjectName(entry.name);
            break;
        case Layout::MenuKind::CheckableItem: {
            QAction* item = parentMenu->addAction(entry.caption);
            item->setObjectName(entry.name);
            item->setCheckable(true);
            keepCheckMarksForTheProgram(item);
            announceCheckMarkChanges(item);
            tellMarkAfterClick(item);
            break;
        }
        case Layout::MenuKind::Separator:
            parentMenu->addSeparator()->setObjectName(entry.name);
            break;
        }
        if (QMenu* created = menus.value(entry.name))
            nameMenu(created, entry.name);
    }
}

// Qt flips a checkable item's mark before it reports the click. The marks here are the
// visible copy of program state that the handlers read and then set, so the flip is undone
// first: this connection is made before any other and runs before the handlers.
void FrmMain::keepCheckMarksForTheProgram(QAction* action) {
    connect(action, &QAction::triggered, action,
            [action] { action->setChecked(!action->isChecked()); });
}

// Every change of a mark reaches the screen reader, whoever made it. Qt's flip and its undo
// above come in one go and cancel out, so changes are told once control is back in the event
// loop, and only where the mark differs from what was told last.
void FrmMain::announceCheckMarkChanges(QAction* action) {
    connect(
        action, &QAction::toggled, this,
        [this, action] {
            bool& told = announcedMarks_[action];
            if (told == action->isChecked())
                return;
            told = action->isChecked();
            announceCheckMark(action);
        },
        Qt::QueuedConnection);
}

// Orca reads only a mark that is set, and once a click has closed the menu it says nothing of
// the change: the item's new state is told once the handlers have set it.
void FrmMain::tellMarkAfterClick(QAction* action) {
    connect(
        action, &QAction::triggered, this,
        [this, action] {
            if (!isActiveWindow())
                return;
            QString name = action->text();
            name.remove(QLatin1Char('&'));
            notice_->tell(WindowTexts::FieldReading.arg(
                name, action->isChecked() ? WindowTexts::Checked : WindowTexts::NotChecked));
        },
        Qt::QueuedConnection);
}

void FrmMain::buildTimers() {
    tmrTime_ = new QTimer(this);
    tmrTime_->setObjectName(Layout::TimeTimerName);
    tmrTime_->setInterval(Layout::TimeTickMs);
    tmrTime_->start();

    tmrUpdate_ = new QTimer(this);
    tmrUpdate_->setObjectName(Layout::UpdateTimerName);
    tmrUpdate_->setInterval(Layout::UpdateTickMs);
}

void FrmMain::setTabOrderFromLayout() {
    std::vector<const Layout::Control*> focusable;
    for (const Layout::Control& control : Layout::Controls) {
        if (control.kind == Layout::ControlKind::CommandButton)
            focusable.push_back(&control);
    }
    std::sort(focusable.begin(), focusable.end(),
              [](const auto* a, const auto* b) { return a->tabIndex < b->tabIndex; });
    std::vector<QWidget*> chain;
    for (const Layout::Control* control : focusable)
        chain.push_back(centralWidget()->findChild<QWidget*>(control->name));
    for (std::size_t i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    if (!chain.empty())
        chain.front()->setFocus();
}

void FrmMain::setText(Field field, const std::string& text) {
    labels_[fieldIndex(field)]->setText(base::fromUtf8(text));
}

std::string FrmMain::text(Field field) const {
    return base::toUtf8(labels_[fieldIndex(field)]->text());
}

void FrmMain::setSyncCaption(const std::string& caption) {
    cmdSync_->setText(base::fromUtf8(caption));
}

std::string FrmMain::syncCaption() const {
    return base::toUtf8(cmdSync_->text());
}

QLabel* FrmMain::label(Field field) const {
    return labels_[fieldIndex(field)];
}

QAction* FrmMain::action(QLatin1StringView objectName) const {
    QAction* found = findChild<QAction*>(objectName);
    if (!found)
        qFatal("frmMain has no menu item named %s", objectName.data());
    return found;
}

QMenu* FrmMain::menu(QLatin1StringView objectName) const {
    QMenu* found = findChild<QMenu*>(objectName);
    if (!found)
        qFatal("frmMain has no menu named %s", objectName.data());
    return found;
}

QMenu* FrmMain::mnuPopup() const {
    return menu(Layout::TrayMenuName);
}

// A field as a reader hears it: its frame's title, then what it shows.
QString FrmMain::fieldReading(Field field) const {
    const QLabel* shown = label(field);
    const auto* frame = qobject_cast<const QGroupBox*>(shown->parentWidget());
    return WindowTexts::FieldReading.arg(frame ? frame->title() : QString(), shown->text());
}

void FrmMain::tellSyncOutcome() {
    if (!isActiveWindow())
        return;
    notice_->tell(fieldReading(Field::Status) + WindowTexts::ReadingsApart +
                  fieldReading(Field::Difference));
}

void FrmMain::tellFields() {
    using F = Field;
    QStringList readings;
    for (Field field : {F::TimeZone, F::Time, F::LastUpdated, F::Difference, F::Status})
        readings << fieldReading(field);
    notice_->tell(readings.join(WindowTexts::ReadingsApart));
}

void FrmMain::setVisible(bool visible) {
    if (visible && !centred_) {
        centred_ = true;
        centreOnScreen();
    }
    QMainWindow::setVisible(visible);
}

void FrmMain::centreOnScreen() {
    QScreen* target = screen();
    if (!target)
        return;
    // The menu bar's height, and so the window's fixed size, is known once the layout has run.
    ensurePolished();
    layout()->activate();
    setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), target->availableGeometry()));
}

void FrmMain::closeEvent(QCloseEvent* event) {
    emit closeRequested();
    event->accept();
}

void FrmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if (isMinimized() && !(change->oldState() & Qt::WindowMinimized))
        emit windowMinimised();
}

} // namespace quellmoor::window
