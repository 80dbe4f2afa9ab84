#include "vexorlib/search/search_engine_access.h"

namespace vexor {

CNetSearch& SearchEngine() {
    static CNetSearch engine;
    return engine;
}

}  // namespace vexor
