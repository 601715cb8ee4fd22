/*
 * Supplies Qt's accessibility layer with interfaces for menus that hold a checkable action and for
 * every action in them. Once the factory is installed, Qt calls it with a class name and an
 * object; a null answer leaves the object to Qt's own interfaces. Menu and item interfaces do not
 * point at each other: each asks Qt for the other's interface by its QObject, which leads back
 * through the same factory. Both branches of the factory decide with holdsCheckItem(), so a menu
 * and its items get matching interfaces.
 */
#include "AccessibleCheckItem.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWindow>
#include <algorithm>

namespace quellmoor::window {

namespace {

// Looks only at the menu's own actions at the time of the call: a menu still empty answers false,
// and a checkable item inside a sub-menu does not count for the outer menu.
bool holdsCheckItem(const QMenu* menu) {
    const QList<QAction*> actions = menu->actions();
    return std::any_of(actions.begin(), actions.end(),
                       [](const QAction* action) { return action->isCheckable(); });
}

// The menu of ours that shows the action, if any.
QMenu* ourMenuOf(const QAction* action) {
    // An action can be attached to several objects, menus or not; the first menu with a checkable
    // item is taken as its parent.
    for (QObject* holder : action->associatedObjects()) {
        auto* menu = qobject_cast<QMenu*>(holder);
        if (menu && holdsCheckItem(menu))
            return menu;
    }
    return nullptr;
}

// The caption comes by value, so the action's or menu's own text keeps its marker: "&File" is read
// as "File".
QString withoutAccessKey(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

// One item of such a menu, read as Qt reads a menu item, except that a checkable one has the
// role of a check box, whose mark a reader says whether it is set or not.
class AccessibleMenuEntry : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccessibleMenuEntry(QMenu* menu, QAction* action) : menu_(menu), action_(action) {}

    // An interface can outlive its menu or action, so the methods below test for that before they
    // use either.
    bool isValid() const override { return menu_ && action_; }
    QObject* object() const override { return action_; }
    QWindow* window() const override { return menu_ ? menu_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return menu_ ? QAccessible::queryAccessibleInterface(menu_) : nullptr;
    }
    // A sub-menu is the item's only child, at index 0. AccessibleCheckMenu::parent() leads back
    // from it to this item, so that a reader can walk the tree both ways.
    QAccessibleInterface* child(int index) const override {
        QMenu* sub = submenu();
        return index == 0 && sub ? QAccessible::queryAccessibleInterface(sub) : nullptr;
    }
    int childCount() const override { return submenu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && submenu() && child->object() == submenu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        // Only the name is answered; separators have none.
        if (!isValid() || kind != QAccessible::Name || action_->isSeparator())
            return {};
        return withoutAccessKey(action_->text());
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        // actionGeometry() is relative to the menu, while accessibility rectangles are in screen
        // coordinates.
        const QRect inMenu = menu_->actionGeometry(action_);
        return QRect(menu_->mapToGlobal(inMenu.topLeft()), inMenu.size());
    }

    QAccessible::Role role() const override {
        if (!isValid())
            return QAccessible::MenuItem;
        if (action_->isSeparator())
            return QAccessible::Separator;
        return action_->isCheckable() ? QAccessible::CheckBox : QAccessible::MenuItem;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            // With its menu or action gone, the item reports itself as invisible and nothing else.
            state.invisible = true;
            return state;
        }
        // Items of a closed menu stay in the tree but are marked invisible.
        state.invisible = !action_->isVisible() || !menu_->isVisible();
        if (action_->isSeparator())
            return state;
        state.focusable = true;
        state.disabled = !action_->isEnabled();
        state.checkable = action_->isCheckable();
        state.checked = action_->isChecked();
        state.hasPopup = submenu() != nullptr;
        // An action is no widget and cannot hold the keyboard focus itself, so the menu's
        // highlighted item is reported as the focused one.
        if (menu_->activeAction() == action_) {
            state.focused = true;
            state.hotTracked = true;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the action interface is the second base, so its address differs from
        // this, and a void pointer carries no type to correct it by.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        if (!isValid() || action_->isSeparator() || !action_->isEnabled())
            return {};
        if (submenu())
            return {showMenuAction()};
        // Both names lead to the same trigger() in doAction().
        if (action_->isCheckable())
            return {toggleAction(), pressAction()};
        return {pressAction()};
    }
    void doAction(const QString& name) override {
        // Asking actionNames() again turns away unknown names as well as separators, disabled
        // items and items whose menu or action is gone.
        if (!actionNames().contains(name))
            return;
        if (submenu()) {
            // As Qt's own item does: the menu shows its sub-menu.
            menu_->setActiveAction(action_);
            return;
        }
        // trigger() flips the mark of a checkable item and emits triggered, as a click does;
        // toggle() would leave that signal out.
        action_->trigger();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QMenu* submenu() const { return action_ ? action_->menu<QMenu*>() : nullptr; }

    // These pointers become null by themselves when the menu or action is destroyed, which
    // isValid() relies on.
    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
};

// A menu that holds a checkable item: its children are its items, counted whatever their role.
class AccessibleCheckMenu : public QAccessibleWidget {
public:
    explicit AccessibleCheckMenu(QMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

    // Counts actions, separators included, so that the indexes here agree with child() and
    // indexOfChild(), which use the same list.
    int childCount() const override { return int(menu()->actions().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAction*> actions = menu()->actions();
        return index >= 0 && index < actions.size()
                   ? QAccessible::queryAccessibleInterface(actions.at(index))
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // An interface for anything but an action casts to null, which the list does not hold, so
        // the answer is -1.
        return child ? int(menu()->actions().indexOf(qobject_cast<QAction*>(child->object()))) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // actionAt() expects the menu's own coordinates, whereas the point arrives in screen
        // coordinates.
        QAction* action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return action ? QAccessible::queryAccessibleInterface(action) : nullptr;
    }
    // The item that opens this menu, in the menu or menu bar that holds it.
    QAccessibleInterface* parent() const override {
        // menuAction() is the action that stands for this menu wherever it is inserted, so the
        // objects it is attached to are the possible parents.
        QAction* opener = menu()->menuAction();
        for (QObject* holder : opener->associatedObjects()) {
            QList<QAction*> siblings;
            if (auto* bar = qobject_cast<QMenuBar*>(holder))
                siblings = bar->actions();
            else if (auto* outer = qobject_cast<QMenu*>(holder))
                siblings = outer->actions();
            else
                continue;
            QAccessibleInterface* holderInterface = QAccessible::queryAccessibleInterface(holder);
            const int index = int(siblings.indexOf(opener));
            // Returns the opening item, not the menu or bar around it, to match child() of
            // AccessibleMenuEntry.
            if (holderInterface && index >= 0)
                return holderInterface->child(index);
        }
        // Reached by a menu that no bar or other menu opens, such as one popped up on its own.
        return QAccessibleWidget::parent();
    }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? withoutAccessKey(menu()->title())
                                         : QAccessibleWidget::text(kind);
    }

private:
    // The constructor accepts nothing but a QMenu, so the object needs no run-time type check.
    QMenu* menu() const { return static_cast<QMenu*>(object()); }
};

// Qt tries the class names up an object's inheritance chain, so subclasses of QMenu and QAction
// arrive here under these names too. Qt takes ownership of the interface returned.
QAccessibleInterface* accessibleMenuPart(const QString& className, QObject* object) {
    if (className == QLatin1StringView("QMenu")) {
        auto* menu = qobject_cast<QMenu*>(object);
        return menu && holdsCheckItem(menu) ? new AccessibleCheckMenu(menu) : nullptr;
    }
    if (className == QLatin1StringView("QAction")) {
        auto* action = qobject_cast<QAction*>(object);
        QMenu* menu = action ? ourMenuOf(action) : nullptr;
        return menu ? new AccessibleMenuEntry(menu, action) : nullptr;
    }
    return nullptr;
}

} // namespace

void installCheckItemAccessibility() {
    // The initialiser of a local static runs once, so further calls do not install the factory a
    // second time.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleMenuPart);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace quellmoor::window
