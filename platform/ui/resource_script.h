#pragma once
// The program's resource scripts: string tables, menus and dialog templates of one language in a
// small text format modelled on resource scripts.
//
//   LANGUAGE 1033
//   STRINGTABLE
//   BEGIN
//       101 "Text"
//   END
//   MENU 130
//   BEGIN
//       POPUP "Advanced"
//       BEGIN
//           MENUITEM 32771, "Firmware change"
//           MENUITEM SEPARATOR
//       END
//   END
//   DIALOG 153, 0, 0, 230, 110
//   STYLE popup caption sysmenu modalframe
//   CAPTION "Preferences"
//   FONT 9, "MS Shell Dlg"
//   MENU 130
//   BEGIN
//       CONTROL radio, 1084, "Unicast", 20, 20, 50, 10, group tabstop
//       CONTROL combo, 1087, "", 80, 32, 40, 60, droplist
//           ITEMS "1", "2", "4", "8"
//   END
//
// Keywords are upper case, style words lower case; commas are optional; "//" starts a comment.
// Strings take the escapes \" \\ \r \n \t.

#include <QRect>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {

struct ControlTemplate {
    std::string cls;  // button, defbutton, checkbox, radio, groupbox, static, edit, combo, tab,
                      // listview, progress, ipaddress, icon (its text names an "ICON" image)
    int id = -1;
    QString text;
    QRect rect;  // dialog units
    std::set<std::string> styles;
    QStringList items;  // initial entries of a combo box

    bool Has(const char* style) const { return styles.count(style) != 0; }
};

struct DialogTemplate {
    int id = 0;
    QRect rect;  // dialog units
    std::set<std::string> styles;
    QString caption;
    int fontPoints = 8;
    QString fontFace;
    int menuId = 0;
    std::vector<ControlTemplate> controls;

    bool Has(const char* style) const { return styles.count(style) != 0; }
};

struct MenuItemTemplate {
    int id = 0;  // 0 for popups and separators
    QString text;
    bool separator = false;
    std::set<std::string> styles;            // checked, grayed
    std::vector<MenuItemTemplate> children;  // a popup when not empty or `popup` is set
    bool popup = false;
};

struct MenuTemplate {
    int id = 0;
    std::vector<MenuItemTemplate> items;
};

struct ResourceScript {
    int language = 0;
    std::map<int, QString> strings;
    std::map<int, DialogTemplate> dialogs;
    std::map<int, MenuTemplate> menus;
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// Parses one script; on a fault `error` tells the line and what was expected.
std::optional<ResourceScript> ParseResourceScript(const QByteArray& text, ScriptError* error);

}  // namespace platform
