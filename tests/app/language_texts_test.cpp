// Texts that do not come from the dialog templates, in both languages: Qt's own file dialog as
// the window layer opens it, and the names the program gives its views and lists for screen
// readers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>

#include "app/dlg_console.h"
#include "app/dlg_status.h"
#include "platform/ui/file_dialog.h"
#include "settings/proptree/prop_tree.h"
#include "settings/wlan/wnd_ap_list.h"
#include "settings/wlan/wnd_ch_list.h"
#include "tests/app/app_fixture.h"

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace mxbeacon {
namespace {

using platform::kLangEnglish;
using platform::kLangKorean;

// Returns the name a screen reader gets, or "(none)" when Qt has no accessibility interface for
// the widget, so a missing one shows up in the failure text.
QString NameOf(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a != nullptr ? a->text(QAccessible::Name) : QStringLiteral("(none)");
}

// The open-file dialog as the window layer runs it: its labels and its buttons' texts, read
// while it is open, then cancelled.
QStringList OpenFileDialogTexts() {
    QStringList texts;
    // With a zero delay the timer fires once the dialog's own modal loop is running, so the dialog
    // is by then the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            // Only visible labels with text are taken; hidden labels in the dialog would add noise
            // to the list.
            if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
        }
        for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
            for (QAbstractButton* button : box->buttons()) texts << button->text();
        // Rejecting ends the modal loop, and RunFileDialog then returns no value.
        dialog->reject();
    });
    platform::FileDialogRequest request;
    request.filter = QStringLiteral("vxk file(*.vxk)|*.vxk||");
    EXPECT_FALSE(platform::RunFileDialog(nullptr, request).has_value());
    return texts;
}

TEST(LanguageTexts, TheOpenFileDialogSpeaksTheProgramsLanguage) {
    test::ConfigHome home;
    struct Case {
        int language;
        QStringList texts;
    };
    const Case cases[] = {
        {kLangKorean,
         {QStringLiteral("다음에서 찾기:"), QStringLiteral("파일 이름(&N):"),
          QStringLiteral("파일 형식:"), QStringLiteral("열기(&O)"), QStringLiteral("취소")}},
        {kLangEnglish,
         {QStringLiteral("Look in:"), QStringLiteral("File &name:"),
          QStringLiteral("Files of type:"), QStringLiteral("&Open"), QStringLiteral("Cancel")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The language is set before the dialog is built, so the dialog is created in that
        // language.
        platform::Resources::Instance().SetLanguage(c.language);
        const QStringList texts = OpenFileDialogTexts();
        for (const QString& text : c.texts) {
            // Contains, not equality: the dialog has more labels and buttons than those checked.
            EXPECT_TRUE(texts.contains(text))
                << text.toStdString() << " among " << texts.join(u'|').toStdString();
        }
    }
    // Set back to English so later tests in the same process start from the default language.
    platform::Resources::Instance().SetLanguage(kLangEnglish);
}

TEST(LanguageTexts, ViewsAndListsAreNamedInTheProgramsLanguage) {
    test::ConfigHome home;
    struct Names {
        QStringList console, status, lists;
    };
    const std::pair<int, Names> cases[] = {
        {kLangEnglish,
         {{"Output", "FW Log"},
          {"Status", "Console"},
          {"Access points", "Channels", "Properties", "Properties", "Description"}}},
        {kLangKorean,
         {{"출력", "펌웨어 로그"},
          {"상태", "콘솔"},
          {"AP 목록", "채널 목록", "속성", "속성", "항목 설명"}}},
    };
    for (const auto& [language, names] : cases) {
        SCOPED_TRACE(language);
        platform::Resources::Instance().SetLanguage(language);

        // The windows are created after the language switch, so their names come from the language
        // now set.
        CDlgConsole console;
        ASSERT_TRUE(console.Create(nullptr));
        QStringList views;
        // findChildren gives children in creation order, which fixes the expected order of the two
        // names.
        for (QPlainTextEdit* view : console.findChildren<QPlainTextEdit*>()) views << NameOf(view);
        EXPECT_EQ(views, names.console);

        CDlgStatus status;
        ASSERT_TRUE(status.Create(nullptr));
        EXPECT_EQ((QStringList{NameOf(status.GetDlgItem(CDlgStatus::kStatusText)),
                               NameOf(status.GetDlgItem(CDlgStatus::kConsoleText))}),
                  names.status);

        CWndAPList accessPoints;
        CWndCHList channels;
        QWidget host;
        CPropTree tree;
        // The tree needs a parent and size to build its inner parts.
        ASSERT_TRUE(tree.Create(0, QRect(0, 0, 200, 200), &host, 1));
        QStringList lists{NameOf(&accessPoints), NameOf(&channels), NameOf(&tree)};
        // Only direct children with a name are added. English gives the tree itself "Properties",
        // then one part "Properties" and one "Description", hence the name twice.
        for (QWidget* part : tree.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!part->accessibleName().isEmpty()) lists << NameOf(part);
        EXPECT_EQ(lists, names.lists);
    }
    platform::Resources::Instance().SetLanguage(kLangEnglish);
}

}  // namespace
}  // namespace mxbeacon
