#pragma once
// The General page's rule engine. A setting's rule text makes its row depend on other rows: it
// enables or disables the row (or, for a group, every row below it), bounds a number by constants
// or by other rows' values ("min", "max", "minmax": the range mark) and restricts a value to a list
// ("list": the invalid mark). A run evaluates every rule afresh and leaves its results in the rows'
// flags and marks; it shows nothing and never fails.
//
// A rule text is a list of statements separated by ','. A statement is a condition
// ("0 ?", "1 ?" or "$iiTT op a [b]") and an optional action part after '?': "true-action" or
// "true-action : false-action". Texts are compared in the user's text order, not as numbers.
//
// The free functions below walk the tree exactly as the rules are defined. ItemRules, the page's
// rule list, parses its texts once per load and indexes the rows by id once, so a run costs about
// one step per statement instead of a walk of the tree; its results equal those of the walk.

#include <QCollator>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "settings/proptree/prop_tree_item.h"

namespace mxbeacon {

// A rule text keeps at most this many UTF-16 units (a pair is never split).
inline constexpr int kRuleTextUnits = 511;

// Setting types the engine treats specially.
inline constexpr std::uint8_t kSettingInt16 = 0x90;
inline constexpr std::uint8_t kSettingInt32 = 0x97;
inline constexpr std::uint8_t kSettingFloat = 0x99;
inline constexpr std::uint8_t kSettingDouble = 0x9A;
inline constexpr std::uint8_t kSettingGroup = 0xFD;

// One entry of the rule list: the owning setting and its rule text.
struct ItemRule {
    std::uint8_t type = 0;
    std::uint8_t instance = 0;
    QString text;
};

// The text order of the comparisons: the user's locale, texts (not numbers), case-sensitive.
QCollator MakeRuleCollator();

// --- Pieces of a rule text ---

// Number of ','-separated fields (commas plus one).
int CountFields(QStringView text);
// The index-th ','-separated field, trimmed; empty when missing.
QString GetTrimmedField(QStringView text, int index);
// Characters 1 to 4 of word 0 when it starts with '$' (fewer when shorter), else empty.
QString GetRuleReference(QStringView statement);
// Words 1, 2 and 3 of the statement (single-space separated); empty when missing.
QString GetRuleOperator(QStringView statement);
QString GetRuleOperand1(QStringView statement);
QString GetRuleOperand2(QStringView statement);
// The statement's condition for the referenced value text.
bool EvaluateRuleCondition(QStringView statement, QStringView value, const QCollator& order);
// The action that applies for the condition's result.
QString GetRuleAction(QStringView statement, bool condition);

// --- Rows ---

// The id of a row: "%02x%02x" of its instance and type.
QString ItemId(const CPropTreeItem& item);
// Pre-order search of the item's descendants for the first row with that type and instance.
CPropTreeItem* FindItemById(CPropTreeItem* item, std::uint8_t type, std::uint8_t instance);
// The value text of the first descendant with that id; an empty match inside a subtree lets the
// search go on after that subtree. Empty when nothing matches (an empty id never matches).
QString GetItemValueText(CPropTreeItem* parent, QStringView id);
// The value text a reference reads from the row (check box, float, integer, combo by kind).
QString RowValueText(CPropTreeItem& row);
// The number of a label combo's shown label: the first option field whose label (the text before
// its first ':', empty without one) equals `shown`; nullopt without such a field.
std::optional<QString> LookupLabelValue(QStringView optionText, QStringView shown);

// A bound word: a five-character "$iiTT" reads that row's value text; the text as a float.
float ResolveRuleBound(CPropTreeItem* root, QStringView word);
// The owner's number for the range checks; a label combo gives its label's number (a typed number
// in a free label combo counts as itself).
float RuleOwnerNumber(CPropTreeItem& owner);
// 1 when the owner's number is below / above the bound(s). A NaN compares as no violation.
int CheckRuleMin(CPropTreeItem& owner, float bound);
int CheckRuleMax(CPropTreeItem& owner, float bound);
int CheckRuleMinMax(CPropTreeItem& owner, float lower, float upper);
// Sets (0) or clears (1) the owner's invalid mark by whether its value is one of the words after
// "list".
int CheckRuleList(CPropTreeItem& owner, QStringView action);
// Sets or clears PIF_DISABLED on every childless row below the item (rows with children keep
// their flags).
int SetSubtreeDisabled(CPropTreeItem* item, int flag);

// --- The rule list ---

class ItemRules {
  public:
    ItemRules();
    ~ItemRules();
    ItemRules(const ItemRules&) = delete;
    ItemRules& operator=(const ItemRules&) = delete;

    // Adds a setting's rule (an empty text adds nothing); the text keeps its first 511 units.
    void Append(std::uint8_t type, std::uint8_t instance, QStringView text);
    const std::vector<ItemRule>& Entries() const { return entries_; }
    // Forgets the entries, the parsed statements and the row index.
    void Free();
    // One run over all entries. The statements are parsed and the rows below `root` indexed at
    // the first run after a change of entries or of root; rows must not be added or removed
    // between runs without a Free.
    void Run(CPropTreeItem& root);

  private:
    struct Prepared;
    std::vector<ItemRule> entries_;
    std::unique_ptr<Prepared> prepared_;
};

// The page's entry points.
void RunItemRules(ItemRules& rules, CPropTreeItem& root);
void FreeItemRules(ItemRules& rules);

}  // namespace mxbeacon
