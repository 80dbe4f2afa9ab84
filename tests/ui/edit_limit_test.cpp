// An edit's text limit with the platform's meaning: what the user types, pastes, composes or
// drops stops at the limit; what the program sets stays whole.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <functional>

#include "platform/ui/edit_limit.h"

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace platform {
namespace {

using Step = std::function<void(QLineEdit&)>;

// setText is the program's path, which the limit never cuts.
Step Set(const QString& text) {
    return [text](QLineEdit& e) { e.setText(text); };
}
// Key presses that carry the characters, as a keyboard of any language sends them.
Step Type(const QString& text) {
    // Each character goes in as its own key press, the way a user's typing arrives.
    return [text](QLineEdit& e) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A surrogate pair travels as one event of two code units, so the edit sees the whole
            // character, and i then skips its low half.
            const qsizetype n = text[i].isHighSurrogate() ? 2 : 1;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
            QApplication::sendEvent(&e, &press);
            i += n - 1;
        }
    };
}
Step Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return [key, modifiers](QLineEdit& e) { QTest::keyClick(&e, key, modifiers); };
}
// Goes through the system clipboard and Ctrl+V, so the paste takes the user's path.
Step Paste(const QString& text) {
    return [text](QLineEdit& e) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    };
}
Step Select(int start, int length) {
    return [start, length](QLineEdit& e) { e.setSelection(start, length); };
}

TEST(EditLimit, TypedPastedAndSetText) {
    const QString smile = QStringLiteral("\U0001F600");  // one surrogate pair
    struct Case {
        const char* what;
        int limit;
        std::vector<Step> steps;
        QString text;
        int cursor;
    };
    // The limit counts UTF-16 code units. When "abcde" has "bc" selected, the room is 5 − 5 + 2 =
    // 2, so "XYZ" becomes "XY". A text set over the limit refuses all input until the user brings
    // it back under the limit. From 8 characters, four backspaces leave 4, and only "x" of "xyz"
    // fits. With a limit of 2, "a" plus a pair would need 3 units, so nothing goes in.
    const Case cases[] = {
        {"typed text stops at the limit", 5, {Type("abcdefg")}, "abcde", 5},
        {"a paste is cut at the limit", 5, {Type("abc"), Paste("defgh")}, "abcde", 5},
        {"a paste that fits goes in whole", 5, {Type("ab"), Paste("cde")}, "abcde", 5},
        {"a paste replaces the selection and takes its room",
         5,
         {Set("abcde"), Select(1, 2), Paste("XYZ")},
         "aXYde",
         3},
        {"typing over the whole selection", 5, {Set("abcde"), Select(0, 5), Type("z")}, "z", 1},
        {"set text stays whole", 5, {Set("abcdefgh")}, "abcdefgh", 8},
        {"set text takes nothing more",
         5,
         {Set("abcdefgh"), Type("x"), Paste("y"), Key(Qt::Key_Backspace), Type("x")},
         "abcdefg",
         7},
        {"once the user has shortened it, typing goes on to the limit",
         5,
         {Set("abcdefgh"), Key(Qt::Key_Backspace), Key(Qt::Key_Backspace), Key(Qt::Key_Backspace),
          Key(Qt::Key_Backspace), Type("xyz")},
         "abcdx",
         5},
        {"the program's insert is not limited",
         3,
         {Type("ab"), [](QLineEdit& e) { e.insert("cdef"); }},
         "abcdef",
         6},
        {"the limit counts characters, not UTF-8 bytes", 3, {Type("가나다라")}, "가나다", 3},
        {"a pasted Korean text is cut by characters",
         4,
         {Type("a"), Paste("무선공유기")},
         "a무선공",
         4},
        {"a surrogate pair fits whole", 3, {Type("a"), Paste(smile + smile)}, "a" + smile, 3},
        {"a surrogate pair is never split", 2, {Type("a"), Paste(smile)}, "a", 1},
        {"undo takes back a cut paste",
         5,
         {Set("abc"), Paste("defgh"), Key(Qt::Key_Z, Qt::ControlModifier)},
         "abc",
         3},
        {"a limit of 0 takes nothing", 0, {Type("a"), Paste("b")}, "", 0},
    };
    // Each case starts from a fresh edit, so no text, limit or undo history carries over.
    for (const Case& c : cases) {
        QLineEdit edit;
        SetEditLimit(&edit, c.limit);
        for (const Step& step : c.steps) step(edit);
        EXPECT_EQ(edit.text(), c.text) << c.what;
        EXPECT_EQ(edit.cursorPosition(), c.cursor) << c.what;
        // The steps never change the limit, not even when the text is longer than it.
        EXPECT_EQ(GetEditLimit(&edit), c.limit) << c.what;
    }
}

TEST(EditLimit, PasswordEditsAndChangedLimits) {
    QLineEdit edit;
    // An edit with no limit set reports -1.
    EXPECT_EQ(GetEditLimit(&edit), -1);
    edit.setEchoMode(QLineEdit::Password);
    SetEditLimit(&edit, 3);
    Type("abcd")(edit);
    EXPECT_EQ(edit.text(), "abc");
    SetEditLimit(&edit, 4);
    // Raising the limit to 4 leaves room for one more character, so "e" is refused.
    Type("de")(edit);
    EXPECT_EQ(edit.text(), "abcd");
    SetEditLimit(&edit, 2);
    EXPECT_EQ(edit.text(), "abcd") << "a lower limit cuts nothing";
}

// The other roads of user input: an input method's composition, a drop and the edit's own
// context menu.
TEST(EditLimit, CompositionsDropsAndTheContextMenu) {
    QLineEdit edit;
    SetEditLimit(&edit, 4);
    edit.setText("ab");

    QInputMethodEvent composition;
    composition.setCommitString(QStringLiteral("가나다"));
    QApplication::sendEvent(&edit, &composition);
    // The composition is cut to fit: "ab" plus two of the three syllables reaches the limit of 4.
    EXPECT_EQ(edit.text(), QStringLiteral("ab가나"));

    // A drop goes in only when the edit takes its drag, which it does only for text that fits.
    for (const auto& [text, taken] : {std::pair{"cde", false}, std::pair{"cd", true}}) {
        edit.setText("ab");
        QMimeData data;
        data.setText(QString::fromLatin1(text));
        // "ab" plus "cde" would be 5 characters, over the limit, so the drag is refused; "cd" fits
        // and is accepted.
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &enter);
        EXPECT_EQ(enter.isAccepted(), taken) << text;
        QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &drop);
        // A refused drop changes nothing, and an accepted one inserts the text whole.
        EXPECT_EQ(edit.text().size(), taken ? 4 : 2) << text;
    }

    edit.setText("ab");
    edit.show();
    QGuiApplication::clipboard()->setText("cdef");
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(1, 1),
                                edit.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&edit, &menuEvent);
    // The edit's own context menu opens as the active popup.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // The menu's Paste item, found by its text.
    QAction* paste = nullptr;
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QLineEdit::tr("&Paste"))) paste = action;
    ASSERT_NE(paste, nullptr);
    // The menu's paste follows the same limit, so "cdef" becomes "cd" after "ab".
    paste->trigger();
    // Closing the popup keeps it from staying open after the test ends.
    menu->close();
    EXPECT_EQ(edit.text(), "abcd");
}

}  // namespace
}  // namespace platform
