// The exported C interface of the LAN search.
#include "vexorlib.h"
#include "vexorlib/search/search_engine_access.h"

using vexor::SearchEngine;

extern "C" {

VEXORLIB_API int NetworkSearch(const char* subtype, uint8_t mode, int responseMs) {
    try {
        return SearchEngine().NetworkSearch(subtype, mode, responseMs);
    } catch (...) {
        return 0;
    }
}

VEXORLIB_API int GetIP(const char* hostName, uint8_t mode, int responseMs, char* outIp) {
    try {
        return SearchEngine().GetIP(hostName, mode, responseMs, outIp);
    } catch (...) {
        return -2;
    }
}

VEXORLIB_API void SetSort(int column) {
    SearchEngine().SetSort(column);
}
VEXORLIB_API void SetAscending(uint8_t ascending) {
    SearchEngine().SetAscending(ascending);
}
VEXORLIB_API int GetSort(void) {
    return SearchEngine().GetSort();
}
VEXORLIB_API uint8_t GetAscending(void) {
    return SearchEngine().GetAscending();
}
VEXORLIB_API int GetNetworkItemCount(void) {
    return SearchEngine().GetNetworkItemCount();
}
VEXORLIB_API const _NETWORK* GetNetworkItem(int index) {
    return SearchEngine().GetNetworkItem(index);
}

}  // extern "C"
