#pragma once
// A small resource script of the tests' own, loaded in place of the program's.

#include "platform/ui/resources.h"

namespace platform::test {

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
)";

// Replaces whatever resources are loaded with the script above.
inline void LoadTestResources() {
    Resources& r = Resources::Instance();
    r.Clear();
    r.AddScript(QByteArray(kScript));
}

}  // namespace platform::test
