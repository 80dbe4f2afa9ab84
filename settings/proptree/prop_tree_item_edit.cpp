/*
 * Implements the typed-value row. valueText is the stored value, and GetValue and SetValue convert
 * it by edit kind: integers through ReadLeadingInt, floats through the parser below that does not
 * depend on the locale, and text as it is. The line editor is made through the tree at the first
 * OpenEditor, which sets its limit, mask, text, selection and position. AcceptEditor hides it and
 * copies its text back, and the other overrides act only on a control that already exists.
 * FilterInput drops the characters the kind does not allow.
 */
#include "settings/proptree/prop_tree_item_edit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/ui/ui_messages.h"
#include "settings/proptree/prop_tree_editor.h"
#include "settings/proptree/prop_tree_model.h"

namespace mxbeacon {

using platform::DT_SINGLELINE;
using platform::DT_VCENTER;

namespace {

// The float a text starts with, as "%f" reads it (leading blanks and a sign allowed); nullopt
// when it starts with no number.
std::optional<float> ReadLeadingFloat(const QString& text) {
    // Converted to UTF-8; non-ASCII characters can never be taken as digits.
    const std::string bytes = text.toStdString();
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes a leading '-' itself, so without this check "--1" would read as -1.
    if (p < end && *p == '-') return std::nullopt;  // "--1" is no number
    // from_chars reads the same text in every locale.
    float value = 0.0f;
    // The sign is handled above because from_chars never takes a leading '+'.
    const auto [next, error] = std::from_chars(p, end, value, std::chars_format::general);
    // next == p means no characters formed a number.
    if (next == p || (error != std::errc() && error != std::errc::result_out_of_range)) {
        return std::nullopt;
    }
    // "1e50" becomes +HUGE_VALF, and "-1e50" becomes -HUGE_VALF after the sign below.
    if (error == std::errc::result_out_of_range) value = HUGE_VALF;
    return negative ? -value : value;
}

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool IsHexDigit(QChar c) {
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace

CPropTreeItemEdit::CPropTreeItemEdit() = default;
CPropTreeItemEdit::~CPropTreeItemEdit() = default;

PropTreeLineEditor* CPropTreeItemEdit::Control(bool create) {
    // A control is made only on request and with a tree; otherwise the result stays null.
    if (editor_ == nullptr && create && tree != nullptr) editor_ = tree->CreateLineEditor(this);
    return static_cast<PropTreeLineEditor*>(editor_.get());
}

ItemValue CPropTreeItemEdit::GetValue() {
    switch (editKind) {
        case kEditInteger:
            return ReadLeadingInt(valueText);
        case kEditFloat:
            // Unreadable text such as "abc" keeps the previous floatValue.
            if (const std::optional<float> read = ReadLeadingFloat(valueText)) floatValue = *read;
            return floatValue;
        default:
            return valueText;
    }
}

void CPropTreeItemEdit::SetValue(const ItemValue& value) {
    switch (editKind) {
        case kEditInteger:
            // A value of the wrong type is ignored, but the text is still shown again below.
            if (const int* v = std::get_if<int>(&value)) valueText = QString::number(*v);
            break;
        case kEditFloat:
            if (const float* v = std::get_if<float>(&value)) {
                floatValue = *v;
                // "%f" writes six decimals, so 1.5 becomes "1.500000".
                valueText = QString::asprintf("%f", static_cast<double>(*v));
            }
            break;
        default:
            if (const QString* v = std::get_if<QString>(&value)) valueText = *v;
            break;
    }
    ShowValue();
}

void CPropTreeItemEdit::PlaceEditor() {
    if (auto* control = Control(false)) control->Move(valueRect, false);
}

void CPropTreeItemEdit::ShowValue() {
    if (auto* control = Control(false)) control->SetText(valueText);
}

void CPropTreeItemEdit::AcceptEditor() {
    auto* control = Control(false);
    if (control == nullptr) return;
    control->Hide();
    valueText = control->Text();
}

void CPropTreeItemEdit::OpenEditor() {
    auto* control = Control(true);
    if (control == nullptr) return;
    // A negative limit is raised to 0.
    control->SetLimit(std::max(0, textLimit));
    control->SetPasswordChar(passwordMask != 0 ? QChar(u'*') : QChar());
    control->SetText(valueText);
    // Selecting all makes the first key typed replace the value. PlaceRow refreshes valueRect
    // before the control moves there.
    control->SelectAll();
    PlaceRow();
    control->Move(valueRect, true);
    control->Focus();
}

std::optional<FilteredText> CPropTreeItemEdit::FilterInput(const QString& text,
                                                           int selectionEnd) const {
    // With a selection end below 1, no filtering is done.
    if (selectionEnd < 1) return std::nullopt;
    FilteredText kept;
    kept.text.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        bool keep = true;
        // The kind is checked before the setting type, so a comma-list row of integer kind is
        // filtered as an integer.
        if (editKind == kEditInteger) {
            keep = IsDigit(c) || (c == u'-' && i == 0);
        } else if (editKind == kEditHex) {
            keep = IsHexDigit(c);
        } else if (type == kSettingCommaList) {
            keep = c != u',';
        }
        if (keep) kept.text.append(c);
    }
    // Text that lost nothing answers nullopt.
    if (kept.text == text) return std::nullopt;
    // Typing "12a" with selection end 3 gives "12" with the caret at 2, clamped to the kept
    // length.
    kept.caret = std::min(selectionEnd - 1, static_cast<int>(kept.text.size()));
    return kept;
}

void CPropTreeItemEdit::PaintValue(PropTreeCanvas& dc, const QRect& r) {
    const TreeFont font = IsDisabled() ? TreeFont::Normal : TreeFont::Bold;
    const QString shown = passwordMask != 0
                              ? QString(static_cast<qsizetype>(valueText.toUcs4().size()), u'*')
                              : valueText;
    dc.DrawText(shown, r, DT_SINGLELINE | DT_VCENTER, font, SysColor::WindowText);
}

}  // namespace mxbeacon
