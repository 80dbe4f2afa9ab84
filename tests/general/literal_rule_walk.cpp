/*
 * Runs item rules straight over a property tree. Each entry's owner row is found from the root by
 * type and instance. Its fields are read in order as statements: each one takes the value text of
 * the row it refers to, evaluates its condition and picks an action. The action then changes the
 * owner's disabled flag or range mark, or checks its list.
 */
#include "tests/general/literal_rule_walk.h"

#include <QStringList>

namespace mxbeacon {

// Each statement looks its reference up from the root and the owner by FindItemById, as the
// rules are defined; the oracle for the indexed engine.
void LiteralRunItemRules(const std::vector<ItemRule>& list, CPropTreeItem* root,
                         const QCollator& order) {
    for (const ItemRule& entry : list) {
        CPropTreeItem* owner = FindItemById(root, entry.type, entry.instance);
        // An entry whose owner has no row is skipped, so it changes nothing.
        if (owner == nullptr) continue;
        const int n = CountFields(entry.text);
        bool violation = false;
        // Cleared first so that a mark from an earlier run does not outlive it when no range
        // action applies now.
        owner->rangeMark = 0;
        for (int i = 0; i < n; ++i) {
            const QString statement = GetTrimmedField(entry.text, i);
            const QString value = GetItemValueText(root, GetRuleReference(statement));
            const bool condition = EvaluateRuleCondition(statement, value, order);
            const QString action = GetRuleAction(statement, condition);
            const QStringList words = action.split(u' ');
            // For a group, only enable and disable act, and only on its children. A child with
            // children of its own gets its whole subtree set, while a leaf gets the flag alone.
            // The group's own flag stays as it is.
            if (owner->type == 0xFD) {
                if (action == u"enable" || action == u"disable") {
                    const int flag = action == u"disable";
                    for (CPropTreeItem* c = owner->child; c != nullptr; c = c->sibling) {
                        if (c->HasChildren()) {
                            SetSubtreeDisabled(c, flag);
                        } else if (flag) {
                            c->flags |= PIF_DISABLED;
                        } else {
                            c->flags &= ~PIF_DISABLED;
                        }
                    }
                }
            } else if (action == u"enable") {
                owner->flags &= ~PIF_DISABLED;
            } else if (action == u"disable") {
                // Disabling also clears the range mark and ends the entry, so no later statement
                // can re-enable or mark the row.
                owner->flags |= PIF_DISABLED;
                owner->rangeMark = 0;
                break;
            } else if (action.startsWith(u"min ") && !violation) {
                violation = CheckRuleMin(*owner, ResolveRuleBound(root, words.value(1)));
                owner->rangeMark = violation;
            } else if (action.startsWith(u"max ") && !violation) {
                violation = CheckRuleMax(*owner, ResolveRuleBound(root, words.value(1)));
                owner->rangeMark = violation;
            } else if (action.startsWith(u"minmax ") && !violation) {
                violation = CheckRuleMinMax(*owner, ResolveRuleBound(root, words.value(1)),
                                            ResolveRuleBound(root, words.value(2)));
                owner->rangeMark = violation;
            } else if (action.startsWith(u"list ")) {
                CheckRuleList(*owner, action);
            }
            // The first statement whose condition holds is the last one run for this entry.
            if (condition) break;
        }
    }
}

}  // namespace mxbeacon
