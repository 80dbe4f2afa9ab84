/*
 * Applies the rule texts attached to settings to the rows of a settings tree. A rule is
 * comma-separated statements: a condition on a row's value ("$" plus four hex digits, an operator,
 * operands) or a constant "0 ?" or "1 ?", then after "?" a true action and, after ":", a false
 * one. ItemRules::Append collects texts by setting. Run parses them once into a Prepared list tied
 * to one root, indexes the rows below it and runs the entries, setting disabled flags, range marks
 * and invalid marks. The free functions evaluate single statements directly on the tree.
 */
#include "settings/general/item_rules.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "settings/general/number_text.h"

namespace mxbeacon {
namespace {

// Word `index` of a single-space separated text; two spaces in a row make an empty word.
QStringView Word(QStringView text, int index) {
    // For "$0190 eq 1 ? enable", word 1 is "eq"; an index past the last word gives an empty view.
    qsizetype start = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype space = text.indexOf(u' ', start);
        if (space < 0) return {};
        start = space + 1;
    }
    const qsizetype space = text.indexOf(u' ', start);
    return space < 0 ? text.mid(start) : text.mid(start, space - start);
}

// The integer a row's GetValue stands for, as "%d" of the value reads it.
int ValueAsInt(const ItemValue& value) {
    if (const int* n = std::get_if<int>(&value)) return *n;
    if (const QString* s = std::get_if<QString>(&value)) return ReadLeadingInt(*s);
    if (const float* f = std::get_if<float>(&value)) {
        // Saturating: a float beyond the int range gives the nearest int.
        if (std::isnan(*f)) return 0;
        // 2147483647.0f rounds to 2^31, so this catches every float the int cannot hold.
        if (*f >= 2147483647.0f) return 2147483647;
        if (*f <= -2147483648.0f) return -2147483647 - 1;
        // Within range the conversion truncates toward zero: 3.9f gives 3 and -3.9f gives -3.
        return static_cast<int>(*f);
    }
    return 0;
}

// The text a row's GetValue points to; empty for a plain row.
QString ValueAsText(const ItemValue& value) {
    if (const QString* s = std::get_if<QString>(&value)) return *s;
    if (const int* n = std::get_if<int>(&value)) return QString::number(*n);
    if (const float* f = std::get_if<float>(&value)) return FormatFloatG(*f);
    return {};
}

bool IsIntegerSetting(std::uint8_t type) {
    return type == kSettingInt16 || type == kSettingInt32;
}

// The value text "list" compares: by combo kind alone (whatever the setting type).
QString ListValueText(CPropTreeItem& owner) {
    // Kind 0 with an integer setting normalises through ValueAsInt, so a stored " 07" compares as
    // "7". Kinds 3 and 4 look the shown label up in the option text and compare its value; an
    // unknown label, like a kind outside 0..4, compares as empty.
    switch (owner.comboKind) {
        case 0:
            return IsIntegerSetting(owner.type) ? QString::number(ValueAsInt(owner.GetValue()))
                                                : ValueAsText(owner.GetValue());
        case 1:
        case 2:
            return ValueAsText(owner.GetValue());
        case 3:
        case 4:
            return LookupLabelValue(owner.optionText, ValueAsText(owner.GetValue()))
                .value_or(QString());
        default:
            return {};
    }
}

// Sets or clears the invalid mark by whether the value is among the words.
int ListContains(CPropTreeItem& owner, const QList<QStringView>& words) {
    // Words are compared exactly, not through the rule collator; an empty value matches only an
    // empty word, as two spaces in a row make. A match clears the invalid mark whatever set it
    // before.
    const QString value = ListValueText(owner);
    for (const QStringView word : words) {
        if (word == value) {
            owner.invalid = 0;
            return 1;
        }
    }
    owner.invalid = 1;
    return 0;
}

// Words 1 and on of an action.
QList<QStringView> ListWords(QStringView action) {
    // "list a b" gives "a" and "b". The views point into the action text, so that text must
    // outlive them and stay where it is.
    QList<QStringView> words = action.split(u' ');
    if (!words.isEmpty()) words.removeFirst();
    return words;
}

// The row key of a reference: exactly four lower-case hexadecimal digits ("%02x%02x" of instance
// and type); anything else matches no row.
std::optional<std::uint16_t> ReferenceKey(QStringView reference) {
    // "0190" gives 0x0190: instance 0x01 in the high byte and type 0x90 in the low byte, the
    // layout RowKey builds. Upper-case digits are refused.
    if (reference.size() != 4) return std::nullopt;
    std::uint16_t key = 0;
    for (const QChar c : reference) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= '0' && u <= '9') {
            digit = u - '0';
        } else if (u >= 'a' && u <= 'f') {
            digit = u - 'a' + 10;
        } else {
            return std::nullopt;
        }
        key = static_cast<std::uint16_t>(key << 4 | digit);
    }
    return key;
}

std::uint16_t RowKey(const CPropTreeItem& item) {
    return static_cast<std::uint16_t>(item.instance << 8 | item.type);
}

bool IsBoundReference(QStringView word) {
    // A "$" and four more characters; whether those form a valid key is decided later by
    // ReferenceKey.
    return word.size() == 5 && word.startsWith(u'$');
}

}  // namespace

// The parts of a parsed rule have a name outside this file, as the prepared list that holds them
// has.
namespace rule_parts {
enum class Operator { Eq, Ne, Gt, Lt, Bit, In, Out, Always };
}  // namespace rule_parts

namespace {

using rule_parts::Operator;

Operator ParseOperator(QStringView op) {
    if (op == u"eq") return Operator::Eq;
    if (op == u"ne") return Operator::Ne;
    if (op == u"gt") return Operator::Gt;
    if (op == u"lt") return Operator::Lt;
    if (op == u"bit") return Operator::Bit;
    if (op == u"in") return Operator::In;
    if (op == u"out") return Operator::Out;
    // Any unknown operator word, an empty one included, makes the condition always true.
    return Operator::Always;
}

// Bit numbers wrap to 0..31, negative ones too.
int BitNumber(QStringView operand) {
    const int n = ReadLeadingInt(operand.toString());
    // The double modulo keeps negatives in range: -1 gives 31 and 33 gives 1.
    return ((n % 32) + 32) % 32;
}

bool Compare(Operator op, QStringView v, QStringView a, QStringView b, int bit,
             const QCollator& order) {
    // Comparisons are textual through the collator, not numeric: with numeric mode off, "10" sorts
    // before "9", so "gt 9" is false for a value of 10.
    switch (op) {
        case Operator::Eq:
            return order.compare(v, a) == 0;
        case Operator::Ne:
            return order.compare(v, a) != 0;
        case Operator::Gt:
            return order.compare(a, v) < 0;
        case Operator::Lt:
            return order.compare(a, v) > 0;
        // The value is read as a leading integer and taken as 32 unsigned bits, so -1 has every
        // bit set.
        case Operator::Bit: {
            const auto i = static_cast<std::uint32_t>(ReadLeadingInt(v.toString()));
            return ((i >> bit) & 1u) != 0;
        }
        // Both bounds are exclusive: "in 1 5" holds for "3" but not for "1" or "5"; "out" holds
        // only strictly outside them, so it is false at the bounds.
        case Operator::In:
            return order.compare(a, v) < 0 && order.compare(b, v) > 0;
        case Operator::Out:
            return order.compare(v, a) < 0 || order.compare(v, b) > 0;
        case Operator::Always:
            return true;
    }
    return true;
}

float ReadFloat(QStringView text) {
    return NarrowToFloat(ReadLeadingDouble(text));
}

}  // namespace

QCollator MakeRuleCollator() {
    // The system locale decides the order, so comparisons follow the machine's locale settings;
    // case and punctuation count.
    QCollator order(QLocale::system());
    order.setNumericMode(false);
    order.setCaseSensitivity(Qt::CaseSensitive);
    order.setIgnorePunctuation(false);
    return order;
}

int CountFields(QStringView text) {
    // An empty text still counts one field, and each empty field between two commas counts too.
    return static_cast<int>(text.count(u',')) + 1;
}

QString GetTrimmedField(QStringView text, int index) {
    // A negative index, or one past the last field, gives an empty text.
    if (index < 0) return {};
    qsizetype start = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype comma = text.indexOf(u',', start);
        if (comma < 0) return {};
        start = comma + 1;
    }
    const qsizetype comma = text.indexOf(u',', start);
    const QStringView field = comma < 0 ? text.mid(start) : text.mid(start, comma - start);
    return field.trimmed().toString();
}

QString GetRuleReference(QStringView statement) {
    const QStringView word = Word(statement, 0);
    // Up to four characters after "$" are taken, so "$01905" names row 0190, while a shorter word
    // such as "$01" gives a text that ReferenceKey refuses.
    if (!word.startsWith(u'$')) return {};
    return word.mid(1, 4).toString();
}

QString GetRuleOperator(QStringView statement) {
    return Word(statement, 1).toString();
}
QString GetRuleOperand1(QStringView statement) {
    return Word(statement, 2).toString();
}
QString GetRuleOperand2(QStringView statement) {
    return Word(statement, 3).toString();
}

bool EvaluateRuleCondition(QStringView statement, QStringView value, const QCollator& order) {
    // The constant prefixes skip all parsing. The bit number is taken from operand a even for
    // operators that ignore it.
    if (statement.startsWith(u"0 ?")) return false;
    if (statement.startsWith(u"1 ?")) return true;
    const QStringView a = Word(statement, 2);
    return Compare(ParseOperator(Word(statement, 1)), value, a, Word(statement, 3), BitNumber(a),
                   order);
}

QString GetRuleAction(QStringView statement, bool condition) {
    // Only the text between the first "?" and the next "?" counts; a statement without "?" enables
    // on true and disables on false.
    const qsizetype mark = statement.indexOf(u'?');
    if (statement.isEmpty() || mark < 0)
        return condition ? QStringLiteral("enable") : QStringLiteral("disable");
    const qsizetype next = statement.indexOf(u'?', mark + 1);
    const QStringView part =
        (next < 0 ? statement.mid(mark + 1) : statement.mid(mark + 1, next - mark - 1)).trimmed();
    // With a colon, true takes the text before the first colon and false the text between the
    // first and second colons, both trimmed: "$0190 eq 1 ? min 2 : max 8" gives "min 2" or "max
    // 8".
    if (!part.isEmpty() && part.contains(u':')) {
        const qsizetype colon = part.indexOf(u':');
        if (condition) return part.left(colon).trimmed().toString();
        const qsizetype second = part.indexOf(u':', colon + 1);
        const QStringView rest =
            second < 0 ? part.mid(colon + 1) : part.mid(colon + 1, second - colon - 1);
        return rest.trimmed().toString();
    }
    // Without a colon, the false branch inverts only enable and disable; any other action gives an
    // empty text, which does nothing.
    if (condition) return part.toString();
    if (part == u"enable") return QStringLiteral("disable");
    if (part == u"disable") return QStringLiteral("enable");
    return {};
}

QString ItemId(const CPropTreeItem& item) {
    // Instance first, then type, each as two lower-case hex digits, matching ReferenceKey's
    // layout.
    return QString::asprintf("%02x%02x", item.instance, item.type);
}

// Depth-first pre-order; only descendants of the start row are matched, never the start itself.
CPropTreeItem* FindItemById(CPropTreeItem* item, std::uint8_t type, std::uint8_t instance) {
    if (item == nullptr) return nullptr;
    for (CPropTreeItem* c = item->child; c != nullptr; c = c->sibling) {
        if (c->type == type && c->instance == instance) return c;
        if (CPropTreeItem* found = FindItemById(c, type, instance)) return found;
    }
    return nullptr;
}

std::optional<QString> LookupLabelValue(QStringView optionText, QStringView shown) {
    // A field without a colon has no label and matches only an empty shown text, returning the
    // whole field; "Fast:1,Slow:2" with "Slow" gives "2".
    for (const QStringView field : optionText.split(u',')) {
        const qsizetype colon = field.indexOf(u':');
        const QStringView label = colon < 0 ? QStringView() : field.left(colon);
        if (label == shown) return (colon < 0 ? field : field.mid(colon + 1)).toString();
    }
    return std::nullopt;
}

QString RowValueText(CPropTreeItem& row) {
    // Check boxes read "1" or "0" before any type test; other settings outside the float and
    // integer types give an empty text, which the searches treat as no value.
    if (row.HasCheckBox()) return row.IsChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (row.type == kSettingFloat || row.type == kSettingDouble) return ValueAsText(row.GetValue());
    // An integer setting reads as "list" does: only the kind decides.
    if (IsIntegerSetting(row.type)) return ListValueText(row);
    return {};
}

QString GetItemValueText(CPropTreeItem* parent, QStringView id) {
    if (parent == nullptr || id.isEmpty()) return {};
    for (CPropTreeItem* c = parent->child; c != nullptr; c = c->sibling) {
        // A match returns its text even when empty, ending the search at this level; the caller
        // then goes on with its next sibling. Only at the top call does an empty match end the
        // whole search. Prepared::ValueText reproduces this order.
        if (ItemId(*c) == id) return RowValueText(*c);
        QString below = GetItemValueText(c, id);
        if (!below.isEmpty()) return below;
    }
    return {};
}

float ResolveRuleBound(CPropTreeItem* root, QStringView word) {
    // A "$" word reads the referenced row's value as a number; a missing row reads the same as an
    // empty text.
    if (IsBoundReference(word)) return ReadFloat(GetItemValueText(root, word.mid(1, 4)));
    return ReadFloat(word);
}

float RuleOwnerNumber(CPropTreeItem& owner) {
    const ItemValue value = owner.GetValue();
    // A plain integer row uses its integer value directly; every other row is read through its
    // text, so a float row gives its formatted value.
    if (IsIntegerSetting(owner.type) && owner.comboKind == 0) {
        return static_cast<float>(ValueAsInt(value));
    }
    QString text = ValueAsText(value);
    if (owner.comboKind == 3 || owner.comboKind == 4) {
        // The label's number; a number typed into a free label combo stands for itself.
        std::optional<QString> number = LookupLabelValue(owner.optionText, text);
        if (number) {
            text = *number;
        } else if (owner.comboKind == 3) {
            text.clear();
        }
    }
    return ReadFloat(text);
}

int CheckRuleMin(CPropTreeItem& owner, float bound) {
    // Each check returns 1 when the value is out of range: min flags a value below the bound, max
    // one above it, and minmax one outside the closed interval, so 10 is within "minmax 1 10". A
    // NaN on either side compares false and is never flagged.
    return bound > RuleOwnerNumber(owner);
}
int CheckRuleMax(CPropTreeItem& owner, float bound) {
    return bound < RuleOwnerNumber(owner);
}
int CheckRuleMinMax(CPropTreeItem& owner, float lower, float upper) {
    const float x = RuleOwnerNumber(owner);
    return lower > x || upper < x;
}

int CheckRuleList(CPropTreeItem& owner, QStringView action) {
    return ListContains(owner, ListWords(action));
}

int SetSubtreeDisabled(CPropTreeItem* item, int flag) {
    // Only leaves change; rows with children keep their own flag while their descendants are set.
    // Always returns 1, also for a null row.
    if (item == nullptr) return 1;
    for (CPropTreeItem* c = item->child; c != nullptr; c = c->sibling) {
        if (c->HasChildren()) {
            SetSubtreeDisabled(c, flag);
        } else if (flag != 0) {
            c->flags |= PIF_DISABLED;
        } else {
            c->flags &= ~PIF_DISABLED;
        }
    }
    return 1;
}

// --- The prepared rule list ---

namespace rule_parts {

enum class ActionKind { None, Enable, Disable, Min, Max, MinMax, List };

// A bound: a constant, or a reference read at run time (nullopt key: matches no row, reads 0).
struct Bound {
    bool reference = false;
    std::optional<std::uint16_t> key;
    float constant = 0.0f;
};

struct Action {
    ActionKind kind = ActionKind::None;
    Bound lower;  // also the bound of "min" and "max"
    Bound upper;
    QString text;                  // "list": the action the words point into
    QList<QStringView> listWords;  // words 1 and on
};

struct Statement {
    int constant = -1;  // 0 or 1 for "0 ?" and "1 ?"
    std::optional<std::uint16_t> reference;
    Operator op = Operator::Always;
    QString a;
    QString b;
    int bit = 0;
    Action onTrue;
    Action onFalse;
};

namespace {

Bound ParseBound(QStringView word) {
    Bound bound;
    if (IsBoundReference(word)) {
        bound.reference = true;
        bound.key = ReferenceKey(word.mid(1, 4));
    } else {
        bound.constant = ReadFloat(word);
    }
    return bound;
}

Action ParseAction(const QString& text) {
    Action action;
    // The prefixes carry their trailing space, so "minmax 1 10" does not match "min ", and a bare
    // "min" without a bound is no action.
    if (text == u"enable") {
        action.kind = ActionKind::Enable;
    } else if (text == u"disable") {
        action.kind = ActionKind::Disable;
    } else if (text.startsWith(u"min ")) {
        action.kind = ActionKind::Min;
        action.lower = ParseBound(Word(text, 1));
    } else if (text.startsWith(u"max ")) {
        action.kind = ActionKind::Max;
        action.lower = ParseBound(Word(text, 1));
    } else if (text.startsWith(u"minmax ")) {
        action.kind = ActionKind::MinMax;
        action.lower = ParseBound(Word(text, 1));
        action.upper = ParseBound(Word(text, 2));
    } else if (text.startsWith(u"list ")) {
        action.kind = ActionKind::List;
        // The whole text is kept; its words are split from it only after the entries are complete.
        action.text = text;
    }
    return action;
}

// Both branch actions are parsed up front, so running the rules never reparses text.
Statement ParseStatement(const QString& statement) {
    Statement s;
    if (statement.startsWith(u"0 ?")) {
        s.constant = 0;
    } else if (statement.startsWith(u"1 ?")) {
        s.constant = 1;
    } else {
        s.reference = ReferenceKey(GetRuleReference(statement));
        s.op = ParseOperator(Word(statement, 1));
        s.a = Word(statement, 2).toString();
        s.b = Word(statement, 3).toString();
        s.bit = BitNumber(s.a);
    }
    s.onTrue = ParseAction(GetRuleAction(statement, true));
    s.onFalse = ParseAction(GetRuleAction(statement, false));
    return s;
}

}  // namespace

// A row carrying an id, in pre-order, with what the value search needs to skip like the walk.
struct Match {
    CPropTreeItem* item;
    int pre;        // pre-order position
    int parentEnd;  // position after its parent's subtree
    bool topLevel;  // a child of the search's start
};

}  // namespace rule_parts

struct ItemRules::Prepared {
    using ActionKind = rule_parts::ActionKind;
    using Bound = rule_parts::Bound;
    using Action = rule_parts::Action;
    using Statement = rule_parts::Statement;
    using Match = rule_parts::Match;

    struct Entry {
        CPropTreeItem* owner = nullptr;
        std::vector<Statement> statements;
    };
    CPropTreeItem* root = nullptr;
    QCollator order = MakeRuleCollator();
    std::vector<Entry> entries;
    std::unordered_map<std::uint16_t, std::vector<Match>> rows;

    // Indexes every row below the start, but not the start itself, by RowKey; a setting shown by
    // several rows gets several matches in pre-order.
    void IndexRows(CPropTreeItem& start) {
        root = &start;
        rows.clear();
        // The rows below the start in pre-order.
        std::vector<CPropTreeItem*> preorder;
        std::vector<CPropTreeItem*> stack;
        // Children are pushed and then reversed, so the first child is on top and is taken first;
        // the explicit stack walks the tree without recursion.
        auto pushChildren = [&stack](CPropTreeItem* item) {
            const std::size_t mark = stack.size();
            for (CPropTreeItem* c = item->child; c != nullptr; c = c->sibling) stack.push_back(c);
            std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
        };
        pushChildren(&start);
        while (!stack.empty()) {
            CPropTreeItem* item = stack.back();
            stack.pop_back();
            preorder.push_back(item);
            pushChildren(item);
        }
        // A subtree ends where its last child's subtree ends, or after the row itself without
        // children; walking backwards every child is done before its parent.
        std::unordered_map<const CPropTreeItem*, int> end;
        end.reserve(preorder.size());
        // For a start with children A (with children B and C) and D, pre-order is A, B, C, D. The
        // ends are D 4, C 3, B 2 and A end[C] = 3, so B and C get a parent end of 3.
        for (std::size_t i = preorder.size(); i-- > 0;) {
            const CPropTreeItem* last = nullptr;
            for (const CPropTreeItem* c = preorder[i]->child; c != nullptr; c = c->sibling)
                last = c;
            end[preorder[i]] = last == nullptr ? static_cast<int>(i) + 1 : end[last];
        }
        const int all = static_cast<int>(preorder.size());
        for (std::size_t i = 0; i < preorder.size(); ++i) {
            CPropTreeItem* item = preorder[i];
            // Top rows get the total count as their parent end; they never use it, because a
            // top-level match always returns.
            const bool topLevel = item->parent == &start;
            rows[RowKey(*item)].push_back(
                {item, static_cast<int>(i), topLevel ? all : end[item->parent], topLevel});
        }
    }

    // The value text the walk from the root finds for the key.
    QString ValueText(std::optional<std::uint16_t> key) const {
        if (!key) return {};
        const auto found = rows.find(*key);
        if (found == rows.end()) return {};
        int skip = 0;
        for (const Match& m : found->second) {
            // Matches inside a skipped subtree are passed over, as GetItemValueText never reaches
            // them.
            if (m.pre < skip) continue;
            QString text = RowValueText(*m.item);
            if (m.topLevel || !text.isEmpty()) return text;
            // An empty match ends the search of its parent's subtree; it goes on after it.
            skip = m.parentEnd;
        }
        return {};
    }

    float BoundValue(const Bound& bound) const {
        return bound.reference ? ReadFloat(ValueText(bound.key)) : bound.constant;
    }

    bool Condition(const Statement& s) const {
        // Constant statements ignore the operator and the value; Always is true without reading
        // any row.
        if (s.constant >= 0) return s.constant == 1;
        if (s.op == Operator::Always) return true;
        return Compare(s.op, ValueText(s.reference), s.a, s.b, s.bit, order);
    }

    void RunEntry(const Entry& entry) const {
        CPropTreeItem& owner = *entry.owner;
        // The range mark is cleared at the start of each run and set again only by a range check
        // that runs.
        owner.rangeMark = 0;
        bool violation = false;
        const bool group = owner.type == kSettingGroup;
        for (const Statement& s : entry.statements) {
            const bool condition = Condition(s);
            const Action& action = condition ? s.onTrue : s.onFalse;
            // For a group only enable and disable act, on every leaf below it; rows with children
            // keep their flag, and other actions are ignored.
            if (group) {
                if (action.kind == ActionKind::Enable || action.kind == ActionKind::Disable) {
                    const int flag = action.kind == ActionKind::Disable ? 1 : 0;
                    for (CPropTreeItem* c = owner.child; c != nullptr; c = c->sibling) {
                        if (c->HasChildren()) {
                            SetSubtreeDisabled(c, flag);
                        } else if (flag != 0) {
                            c->flags |= PIF_DISABLED;
                        } else {
                            c->flags &= ~PIF_DISABLED;
                        }
                    }
                }
            } else {
                switch (action.kind) {
                    case ActionKind::Enable:
                        owner.flags &= ~PIF_DISABLED;
                        break;
                    case ActionKind::Disable:
                        // A disable ends the entry at once, on either branch, and leaves no range
                        // mark, so later statements do not act on the disabled row.
                        owner.flags |= PIF_DISABLED;
                        owner.rangeMark = 0;
                        return;
                    case ActionKind::Min:
                    case ActionKind::Max:
                    case ActionKind::MinMax:
                        // Once a range check has failed, later range checks of the entry are
                        // skipped, so the mark stays set.
                        if (!violation) {
                            const float lower = BoundValue(action.lower);
                            int out = 0;
                            if (action.kind == ActionKind::Min) {
                                out = CheckRuleMin(owner, lower);
                            } else if (action.kind == ActionKind::Max) {
                                out = CheckRuleMax(owner, lower);
                            } else {
                                out = CheckRuleMinMax(owner, lower, BoundValue(action.upper));
                            }
                            owner.rangeMark = out;
                            violation = out != 0;
                        }
                        break;
                    case ActionKind::List:
                        // A list check sets or clears the invalid mark, the same mark the edit
                        // writers set.
                        ListContains(owner, action.listWords);
                        break;
                    case ActionKind::None:
                        break;
                }
            }
            // The first statement whose condition holds ends the entry after its action; a false
            // statement applies its false action and the next one follows.
            if (condition) return;
        }
    }
};

ItemRules::ItemRules() = default;
ItemRules::~ItemRules() = default;

void ItemRules::Append(std::uint8_t type, std::uint8_t instance, QStringView text) {
    if (text.isEmpty()) return;
    // kRuleTextUnits counts UTF-16 units. A cut there can leave a lone high surrogate, which the
    // next line drops by keeping one unit fewer.
    qsizetype units = std::min<qsizetype>(text.size(), kRuleTextUnits);
    // Never keep half of a surrogate pair.
    if (units < text.size() && text[units - 1].isHighSurrogate()) --units;
    entries_.push_back({type, instance, text.left(units).toString()});
    // Dropping the prepared list makes the next Run rebuild it with the new entry.
    prepared_.reset();
}

void ItemRules::Free() {
    entries_.clear();
    prepared_.reset();
}

void ItemRules::Run(CPropTreeItem& root) {
    // The prepared list is kept while the root object stays the same; rows added or removed under
    // that root are not seen until Append or Free drops the list.
    if (!prepared_ || prepared_->root != &root) {
        auto prepared = std::make_unique<Prepared>();
        prepared->IndexRows(root);
        prepared->entries.reserve(entries_.size());
        for (const ItemRule& rule : entries_) {
            const auto owner =
                prepared->rows.find(static_cast<std::uint16_t>(rule.instance << 8 | rule.type));
            if (owner == prepared->rows.end()) continue;  // no row: the entry is skipped
            Prepared::Entry entry;
            // The first row in pre-order with the key owns the entry; other rows of the same
            // setting get no rule checks.
            entry.owner = owner->second.front().item;
            // Each comma field is one statement, trimmed before parsing.
            const int n = CountFields(rule.text);
            entry.statements.reserve(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                entry.statements.push_back(
                    rule_parts::ParseStatement(GetTrimmedField(rule.text, i)));
            }
            prepared->entries.push_back(std::move(entry));
        }
        // The list words point into their action texts, which now stay where they are.
        for (Prepared::Entry& entry : prepared->entries) {
            for (Prepared::Statement& s : entry.statements) {
                for (Prepared::Action* action : {&s.onTrue, &s.onFalse}) {
                    if (action->kind == Prepared::ActionKind::List)
                        action->listWords = ListWords(action->text);
                }
            }
        }
        prepared_ = std::move(prepared);
    }
    // Entries run in the order they were appended, so a later entry for the same row can undo an
    // earlier one's flags.
    for (const Prepared::Entry& entry : prepared_->entries) prepared_->RunEntry(entry);
}

void RunItemRules(ItemRules& rules, CPropTreeItem& root) {
    rules.Run(root);
}
void FreeItemRules(ItemRules& rules) {
    rules.Free();
}

}  // namespace mxbeacon
