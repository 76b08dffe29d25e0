// Makes Qt menus out of the current resource module's menu table: command
// items become QzCommandActions for a command target, with their mnemonics
// and keys; separators and pop-ups follow the table.
#pragma once

#include <QList>

class QMenu;
class QWidget;
class QzCmdTarget;

class QzMenuLoader
{
public:
    // Whether the current module has a menu of that id.
    static bool HasMenu(unsigned id);
    // The pop-ups of menu bar id, children of parent, their items sending
    // commands to target (which must outlive them); empty when the module
    // has no such menu.
    static QList<QMenu*> LoadMenuBar(unsigned id, QzCmdTarget* target, QWidget* parent);
    // A context menu: the first pop-up of menu id, its items brought up to
    // date through target each time it opens; null when the module has none.
    // The caller owns it.
    static QMenu* LoadContextMenu(unsigned id, QzCmdTarget* target, QWidget* parent);
    // Fills menu with the items of menu id.
    static void FillMenu(QMenu* menu, unsigned id, QzCmdTarget* target);
};
