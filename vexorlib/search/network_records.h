#pragma once
// The list of devices a search found: duplicate test and sort.

#include <vector>

#include "vexorlib.h"

namespace vexor {

// Same host, IPv4 text, path and port as a record already listed (answers to both queries, or
// the same answer through two adapters).
bool IsDuplicateRecord(const std::vector<_NETWORK>& records, const _NETWORK& record);

// Orders two IPv4 texts as 32-bit numbers, the first field most significant; a missing or
// non-numeric field counts 0. Negative, 0 or positive like strcmp.
int CompareIPv4Text(const char* a, const char* b);

// Selection sort by a SORT_* column. The port column puts larger ports first when ascending,
// and of equal ports the later record first; the program's lists rely on that order.
void SortNetworkItems(std::vector<_NETWORK>& records, int column, bool ascending);

}  // namespace vexor
