#pragma once

namespace quellmoor::window {

// Makes the checkable items of the window's menus read to a screen reader as check boxes,
// checked or not. Qt 6.4's bridge passes a menu item's mark only while it is set: the state
// "checkable" is lost on the way, and no role it knows says "check menu item", so Orca read an
// unchecked item as a plain command. A menu that holds such an item gets an accessible
// interface of ours, and so do all its items: Qt's own menu counts only items with the
// menu-item role among its children, and a reader drops a child its parent does not count.
// Installed once; harmless to call again.
void installCheckItemAccessibility();

} // namespace quellmoor::window
