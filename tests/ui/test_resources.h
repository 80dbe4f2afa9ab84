/*
 * Supplies a fixed resource script for the UI tests and a helper that swaps it into the shared
 * Resources singleton. The script defines a string table, one menu with a nested popup, and four
 * dialogs. Their controls cover edits, radio groups, a sorted drop list, a tab control, list
 * views, an IP field and labels with mnemonics. Tests call LoadTestResources before looking up any
 * of these ids, because the singleton otherwise holds whatever was loaded last.
 */
#pragma once
// A small resource script of the tests' own, loaded in place of the program's.

#include "platform/ui/resources.h"

namespace platform::test {

// A raw string, so the backslash escapes in string 103 reach the resource parser as written and
// are not turned into characters by the compiler. Dialog 10 names menu 50 as its menu, dialog 12
// is a child-style page and dialog 13 pairs labels with the controls after them.
inline constexpr char kScript[] = R"(
LANGUAGE 1033
STRINGTABLE
BEGIN
    102 "Local"
    103 "Two\r\nlines \"quoted\""
END
MENU 50
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM 100, "Open"
        MENUITEM SEPARATOR
        MENUITEM 101, "Gone", grayed
        POPUP "More"
        BEGIN
            MENUITEM 102, "Deep", checked
        END
    END
END
DIALOG 10, 0, 0, 200, 100
STYLE popup caption sysmenu thickframe
CAPTION "Outer"
FONT 9, "DejaVu Sans"
MENU 50
BEGIN
    CONTROL edit, 1000, "", 7, 7, 100, 12, tabstop
    CONTROL button, 1001, "Open inner", 7, 25, 50, 14
    CONTROL radio, 1010, "A", 7, 45, 30, 10, group
    CONTROL radio, 1011, "B", 40, 45, 30, 10
    CONTROL radio, 1012, "C", 80, 45, 30, 10
    CONTROL radio, 1020, "X", 7, 60, 30, 10, group
    CONTROL combo, 1030, "", 7, 75, 60, 50, droplist sort
        ITEMS "b", "c", "a"
    CONTROL tab, 1040, "", 120, 7, 70, 60
    CONTROL static, -1, "&Label", 120, 70, 30, 8
    CONTROL defbutton, 1, "OK", 140, 80, 50, 14
    CONTROL button, 2, "Cancel", 85, 80, 50, 14
END
DIALOG 11, 0, 0, 100, 50
STYLE popup caption
CAPTION "Inner"
FONT 9, "DejaVu Sans"
BEGIN
    CONTROL defbutton, 1, "OK", 40, 30, 50, 14
END
DIALOG 12, 0, 0, 100, 50
STYLE child
FONT 9, "DejaVu Sans"
BEGIN
    CONTROL listview, 1010, "", 0, 0, 100, 50
END
DIALOG 13, 0, 0, 200, 100
STYLE popup caption
CAPTION "Labels"
FONT 9, "DejaVu Sans"
BEGIN
    CONTROL static, -1, "&Name", 7, 7, 40, 8
    CONTROL edit, 1100, "", 50, 7, 100, 12, tabstop
    CONTROL static, -1, "Kind", 7, 22, 40, 8
    CONTROL combo, 1101, "", 50, 22, 60, 50, droplist tabstop
    CONTROL static, -1, "&Address", 7, 37, 40, 8
    CONTROL ipaddress, 1102, "", 50, 37, 100, 12, tabstop
    CONTROL static, -1, "Items", 7, 52, 40, 8
    CONTROL listview, 1103, "", 50, 52, 100, 20
    CONTROL static, -1, "Hint", 7, 75, 40, 8
    CONTROL button, 1104, "Go", 50, 75, 30, 14
    CONTROL edit, 1105, "", 90, 75, 50, 12
    CONTROL static, -1, "Version", 7, 90, 40, 8
    CONTROL static, 1106, "", 50, 90, 40, 8
END
)";

// Replaces whatever resources are loaded with the script above.
inline void LoadTestResources() {
    Resources& r = Resources::Instance();
    // Clearing first means that after the add, only the script's ids are present, whatever an
    // earlier test loaded.
    r.Clear();
    r.AddScript(QByteArray(kScript));
}

}  // namespace platform::test
