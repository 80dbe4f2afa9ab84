#pragma once
// The list of devices a search found: duplicate test and sort.

#include <string>
#include <unordered_set>
#include <vector>

#include "vexorlib.h"

namespace vexor {

// Recognises a record with the same host, IPv4 text, path and port as one already listed: the
// answers to both queries, or the same answer through two adapters.
class DuplicateFilter {
  public:
    // True for a duplicate; otherwise the record is remembered as listed.
    bool IsDuplicateRecord(const _NETWORK& record);

  private:
    std::unordered_set<std::string> listed_;
};

// Orders two IPv4 texts as 32-bit numbers, the first field most significant; a missing or
// non-numeric field counts 0. Negative, 0 or positive like strcmp.
int CompareIPv4Text(const char* a, const char* b);

// Selection sort by a SORT_* column. The port column puts larger ports first when ascending,
// and of equal ports the later record first; the program's lists rely on that order.
void SortNetworkItems(std::vector<_NETWORK>& records, int column, bool ascending);

}  // namespace vexor
