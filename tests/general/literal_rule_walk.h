#pragma once
// The rule run transcribed step by step: each statement looks its reference up by walking from the
// root and each owner by FindItemById. The oracle the indexed engine is held against.

#include <QCollator>
#include <vector>

#include "settings/general/item_rules.h"

namespace mxbeacon {

void LiteralRunItemRules(const std::vector<ItemRule>& list, CPropTreeItem* root,
                         const QCollator& order);

}  // namespace mxbeacon
