/*
 * Keeps the found devices unique and ordered. The duplicate test keys each record on host, IPv4
 * text, path and port in a hash set; the sort is a selection sort that asks CompareColumn about
 * one column and flips the sign for descending order.
 */
#include "vexorlib/search/network_records.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace vexor {

namespace {

std::uint32_t IPv4Value(const char* text) {
    std::uint32_t value = 0;
    const char* p = text;
    for (int field = 0; field < 4; ++field) {
        std::uint32_t part = 0;
        while (*p >= '0' && *p <= '9') {
            part = part * 10 + static_cast<std::uint32_t>(*p - '0');
            if (part > 0xFFFFFF) part = 0xFFFFFF;  // keeps the arithmetic bounded
            ++p;
        }
        value = (value << 8) | (part & 0xFF);
        while (*p != '\0' && *p != '.') ++p;
        if (*p == '.') ++p;
    }
    return value;
}

int CompareColumn(const _NETWORK& s, const _NETWORK& best, int column) {
    switch (column) {
        case SORT_PATH:
            return std::strcmp(s.path, best.path);
        case SORT_EUI:
            return std::strcmp(s.eui, best.eui);
        case SORT_IP:
            return CompareIPv4Text(s.ip, best.ip);
        case SORT_COMMENT:
            return std::strcmp(s.comment, best.comment);
        case SORT_DEVICE:
            return std::strcmp(s.device, best.device);
        case SORT_HOST:
            return std::strcmp(s.host, best.host);
        case SORT_PORT:
            // Never returns 0, so equal ports always count as "s smaller" and the later record is
            // chosen as best.
            return s.port < best.port ? 1 : -1;
        default:
            return 0;
    }
}

}  // namespace

bool DuplicateFilter::IsDuplicateRecord(const _NETWORK& record) {
    std::string key;
    key.reserve(sizeof record.host + sizeof record.ip + sizeof record.path + 8);
    // The NUL separators keep "ab" + "c" apart from "a" + "bc".
    key.append(record.host).push_back('\0');
    key.append(record.ip).push_back('\0');
    key.append(record.path).push_back('\0');
    key.append(std::to_string(record.port));
    return !listed_.insert(std::move(key)).second;
}

int CompareIPv4Text(const char* a, const char* b) {
    const std::uint32_t x = IPv4Value(a);
    const std::uint32_t y = IPv4Value(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

void SortNetworkItems(std::vector<_NETWORK>& records, int column, bool ascending) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::size_t best = i;
        for (std::size_t s = i + 1; s < records.size(); ++s) {
            int b = CompareColumn(records[s], records[best], column);
            // Only a strictly smaller record replaces best; an unknown column compares 0
            // everywhere and leaves the order unchanged.
            if (!ascending) b = -b;
            if (b < 0) best = s;
        }
        if (best != i) std::swap(records[i], records[best]);
    }
}

}  // namespace vexor
