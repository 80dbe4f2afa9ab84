/*
 * Tests the resource-script parser, dialog-unit rounding and the shared Resources table.
 * ParseResourceScript turns text into a language, strings, menus and dialog templates. On a fault
 * it returns nothing and fills ScriptError with a line and a message. Resources::Instance is
 * filled through AddScript, and SetLanguage picks the language that lookups use. Templates fall
 * back to the 1033 script, but strings do not.
 */
#include <gtest/gtest.h>

#include "platform/ui/dialog_units.h"
#include "platform/ui/resource_script.h"
#include "platform/ui/resources.h"
#include "tests/ui/test_resources.h"

namespace platform {
namespace {

TEST(ResourceScript, ParsesStringsMenusAndDialogs) {
    ScriptError error;
    const auto script = ParseResourceScript(QByteArray(test::kScript), &error);
    ASSERT_TRUE(script) << error.line << ": " << error.message;
    EXPECT_EQ(script->language, 1033);
    EXPECT_EQ(script->strings.at(103), QStringLiteral("Two\r\nlines \"quoted\""));

    const MenuTemplate& menu = script->menus.at(50);
    ASSERT_EQ(menu.items.size(), 1u);
    const auto& file = menu.items[0];
    EXPECT_EQ(file.text, QStringLiteral("&File"));
    ASSERT_EQ(file.children.size(), 4u);
    // The second child is a separator, and the fourth holds a submenu whose first item has id 102.
    EXPECT_TRUE(file.children[1].separator);
    EXPECT_EQ(file.children[2].styles.count("grayed"), 1u);
    EXPECT_EQ(file.children[3].children.at(0).id, 102);

    const DialogTemplate& d = script->dialogs.at(10);
    EXPECT_EQ(d.rect, QRect(0, 0, 200, 100));
    EXPECT_EQ(d.caption, QStringLiteral("Outer"));
    EXPECT_EQ(d.fontPoints, 9);
    EXPECT_EQ(d.menuId, 50);
    EXPECT_TRUE(d.Has("thickframe"));
    // Controls are kept in template order, so the combo is found by its place.
    const ControlTemplate& combo = d.controls.at(6);
    EXPECT_EQ(combo.cls, "combo");
    EXPECT_EQ(combo.id, 1030);
    // Items stay in source order here; the sort style is applied by the combo, which the dialog
    // test sees with "a" first.
    EXPECT_EQ(combo.items, (QStringList{"b", "c", "a"}));
    EXPECT_TRUE(combo.Has("sort"));
    // A control written without an id gets -1.
    EXPECT_EQ(d.controls.at(8).id, -1);
}

TEST(ResourceScript, FaultsNameTheirLine) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"STRINGTABLE\nBEGIN\nEND\n", 4, "missing LANGUAGE"},
        {"LANGUAGE 1033\nSTRINGTABLE\nBEGIN\n  101 \"open\n", 4, "unterminated string"},
        {"LANGUAGE 1033\nSTRINGTABLE\nBEGIN\n 1 \"a\"\n 1 \"b\"\nEND", 5, "duplicate string"},
        {"LANGUAGE 1033\nDIALOG 1, 0, 0, 10, 10\nBEGIN\n CONTROL slider, 5, \"\", 0,0,1,1\nEND", 4,
         "unknown control class"},
        {"LANGUAGE 1033\nDIALOG 1, 0, 0, 10\nBEGIN\nEND", 3, "expected height"},
        {"LANGUAGE 1033\nDIALOG 1, 0, 0, 10, 10\nBEGIN\n CONTROL edit, 5, \"\", 0,0,1,1\n"
         " CONTROL edit, 5, \"\", 0,0,1,1\nEND",
         5, "duplicate control"},
        {"LANGUAGE 1033\nDIALOG 1, 0, 0, 10, 10\nBEGIN\n ITEMS \"a\"\nEND", 4, "ITEMS before"},
        {"LANGUAGE 1033\nMENU 5\nBEGIN\n  MENUITEM \"x\"\nEND", 4, "expected menu item identifier"},
        {"LANGUAGE 1033\n#", 2, "unexpected character"},
        {"LANGUAGE 1033\nBITMAP 5", 2, "expected LANGUAGE"},
    };
    for (const Case& c : cases) {
        ScriptError error;
        EXPECT_FALSE(ParseResourceScript(QByteArray(c.text), &error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_NE(error.message.find(c.message), std::string::npos)
            << c.text << " -> " << error.message;
    }
}

TEST(ResourceScript, CommentsCommasAndHexNumbers) {
    ScriptError error;
    const auto script = ParseResourceScript(
        "// a comment\nLANGUAGE 0x412 // Korean\nSTRINGTABLE BEGIN 0x66 \"x\" END", &error);
    ASSERT_TRUE(script) << error.message;
    EXPECT_EQ(script->language, 1042);
    EXPECT_EQ(script->strings.at(102), QStringLiteral("x"));
}

TEST(DialogUnitsConversion, RoundsHalfAwayFromZero) {
    // With base 6 and 13, 8 units give 8 × 6 / 4 = 12 and 8 × 13 / 8 = 13. 110 units give 110 × 13
    // / 8 = 178.75, which becomes 179. -2 units give -3 and -3.25, which both become -3, rounded
    // away from zero.
    const DialogUnits u{6, 13};
    struct Case {
        int du;
        int x;
        int y;
    };
    const Case cases[] = {{0, 0, 0},       {1, 2, 2},       {7, 11, 11}, {8, 12, 13},
                          {110, 165, 179}, {230, 345, 374}, {-2, -3, -3}};
    for (const Case& c : cases) {
        EXPECT_EQ(u.ToPixelsX(c.du), c.x) << c.du;
        EXPECT_EQ(u.ToPixelsY(c.du), c.y) << c.du;
    }
    EXPECT_EQ(u.ToPixels(QRect(7, 8, 230, 110)), QRect(11, 13, 345, 179));
}

TEST(ResourceTable, LanguagesFallBackToEnglishForTemplatesButNotForStrings) {
    Resources& r = Resources::Instance();
    // The table is shared by the whole program, so it is cleared before use; the call at the end
    // clears it again for later tests.
    r.Clear();
    ASSERT_TRUE(r.AddScript(test::kScript));
    ASSERT_TRUE(r.AddScript("LANGUAGE 1042\nSTRINGTABLE BEGIN 102 \"로컬\" END"));
    // A LANGUAGE with no number is rejected.
    EXPECT_FALSE(r.AddScript("LANGUAGE"));
    r.SetLanguage(kLangKorean);
    EXPECT_EQ(r.LoadString(102), QStringLiteral("로컬"));
    EXPECT_FALSE(r.LoadString(103));       // no Korean text: nothing, not the English one
    ASSERT_NE(r.FindDialog(10), nullptr);  // no Korean template: the English one
    EXPECT_EQ(r.FindDialog(10)->caption, QStringLiteral("Outer"));
    EXPECT_FALSE(r.HasLanguage(1031));
    // An entry that was never added gives an empty array, not an error.
    EXPECT_TRUE(r.FindBinary("PNG", 1).isEmpty());
    r.AddBinary("PNG", 1, "x");
    EXPECT_EQ(r.FindBinary("PNG", 1), QByteArray("x"));
    r.Clear();
}

}  // namespace
}  // namespace platform
