#pragma once
// Finds a row of the General page's tree by the item it shows, for tests that drive the tree.

#include <cstdint>

#include "settings/proptree/prop_tree.h"

namespace mxbeacon::test {

// The row of item (type, instance): with rowNumber < 0 the item's own row (a group, or the first
// row of a multi-row item), otherwise that row of a multi-row item (a serial port's Baudrate).
inline CPropTreeItem* FindTreeRow(CPropTree& tree, std::uint8_t type, std::uint8_t instance,
                                  int rowNumber = -1) {
    struct Walk {
        std::uint8_t type, instance;
        int rowNumber;
        CPropTreeItem* operator()(CPropTreeItem* parent) const {
            for (CPropTreeItem* c = parent->child; c != nullptr; c = c->sibling) {
                if (c->type == type && c->instance == instance &&
                    (rowNumber < 0 ? c->child != nullptr || c->rowNumber == 0
                                   : c->rowNumber == rowNumber && c->child == nullptr)) {
                    return c;
                }
                if (CPropTreeItem* found = (*this)(c)) return found;
            }
            return nullptr;
        }
    };
    return Walk{type, instance, rowNumber}(&tree.Root());
}

}  // namespace mxbeacon::test
