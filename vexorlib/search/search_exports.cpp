// The exported C interface of the LAN search.
#include "vexorlib.h"
#include "vexorlib/search/search_engine_access.h"

using vexor::SearchEngine;

extern "C" {

// The byte-wide mode is widened to int and checked by the engine; any exception becomes -1 so none
// crosses the C boundary.
VEXORLIB_API int NetworkSearch(const char* subtype, uint8_t mode, int responseMs) {
    try {
        auto* engine = SearchEngine();
        return engine ? engine->NetworkSearch(subtype, mode, responseMs) : -1;
    } catch (...) {
        return -1;
    }
}

VEXORLIB_API int GetIP(const char* hostName, uint8_t mode, int responseMs, char* outIp) {
    try {
        auto* engine = SearchEngine();
        // Without an engine GetIP reports -2, the code also used for a missing adapter list, while
        // NetworkSearch reports -1.
        return engine ? engine->GetIP(hostName, mode, responseMs, outIp) : -2;
    } catch (...) {
        return -2;
    }
}

VEXORLIB_API void SetSort(int column) {
    if (auto* engine = SearchEngine()) engine->SetSort(column);
}
VEXORLIB_API void SetAscending(uint8_t ascending) {
    if (auto* engine = SearchEngine()) engine->SetAscending(ascending);
}
VEXORLIB_API int GetSort(void) {
    auto* engine = SearchEngine();
    // With no engine the getters give 0, not the engine's defaults of SORT_PATH and ascending 1.
    return engine ? engine->GetSort() : 0;
}
VEXORLIB_API uint8_t GetAscending(void) {
    auto* engine = SearchEngine();
    return engine ? engine->GetAscending() : 0;
}
VEXORLIB_API int GetNetworkItemCount(void) {
    auto* engine = SearchEngine();
    return engine ? engine->GetNetworkItemCount() : 0;
}
VEXORLIB_API const _NETWORK* GetNetworkItem(int index) {
    auto* engine = SearchEngine();
    // The pointer refers into records_, which the next NetworkSearch clears; it must not be kept
    // across searches.
    return engine ? engine->GetNetworkItem(index) : nullptr;
}

}  // extern "C"
