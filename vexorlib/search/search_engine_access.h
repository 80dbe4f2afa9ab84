#pragma once
// Where the exports find the search engine. The session object will own it; until then it lives
// here, created on first use.

#include "vexorlib/search/net_search.h"

namespace vexor {

CNetSearch& SearchEngine();

}  // namespace vexor
