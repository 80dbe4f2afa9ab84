// Prints a built query as hex, for checking it with an independent DNS parser.
//   search_query_dump service <subtype> <mode> <responseMs>
//   search_query_dump address <host> <mode>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vexorlib/search/search_query.h"

int main(int argc, char** argv) {
    vexor::QueryBuffer q;
    bool ok = false;
    if (argc == 5 && std::strcmp(argv[1], "service") == 0) {
        ok = vexor::BuildServiceQuery(vexor::ServiceQueryName(argv[2]), std::atoi(argv[3]),
                                      std::atoi(argv[4]), q);
    } else if (argc == 4 && std::strcmp(argv[1], "address") == 0) {
        ok = vexor::BuildAddressQuery(argv[2], std::atoi(argv[3]), q);
    } else {
        std::fprintf(stderr, "usage: %s service <subtype> <mode> <ms> | address <host> <mode>\n",
                     argv[0]);
        return 2;
    }
    if (!ok) return 1;
    for (std::size_t i = 0; i < q.length; ++i) std::printf("%02x", q.bytes[i]);
    std::printf("\n");
    return 0;
}
