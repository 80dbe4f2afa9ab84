#pragma once
// CNetSearch: the LAN service search and the ".local" address look-up, with the records of the
// last search and the sort settings for the next one.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "vexorlib.h"

class QAbstractEventDispatcher;

namespace vexor {

class CNetSearch {
  public:
    CNetSearch() = default;
    ~CNetSearch();
    CNetSearch(const CNetSearch&) = delete;
    CNetSearch& operator=(const CNetSearch&) = delete;

    // Runs the search on a worker thread while the caller's events are dispatched; returns the
    // record count, or -1 for a bad name or mode, or when a search already runs.
    int NetworkSearch(const char* subtype, int mode, int responseMs);
    // Blocks for the window; 1 found, 0 none, -1 bad name, mode or buffer, -2 no adapter list.
    int GetIP(const char* hostName, int mode, int responseMs, char* outIp);

    void SetSort(int column) { sortColumn_ = column; }
    void SetAscending(std::uint8_t ascending) { ascending_ = ascending; }
    int GetSort() const { return sortColumn_; }
    std::uint8_t GetAscending() const { return ascending_; }

    int GetNetworkItemCount() const { return static_cast<int>(records_.size()); }
    const _NETWORK* GetNetworkItem(int index) const;

    bool IsBusy() const { return busy_.load(std::memory_order_acquire); }
    // Tick at which the last search's collection window closed.
    std::uint32_t LastWindowEnd() const { return windowEnd_; }

  private:
    void SearchThreadProc(std::string name, int mode, int responseMs,
                          QAbstractEventDispatcher* caller);

    std::uint8_t ascending_ = 1;
    int sortColumn_ = SORT_PATH;
    std::vector<_NETWORK> records_;
    _NETWORK scratch_{};

    // Written by the worker while busy_ is set, read by the caller once it has joined.
    std::vector<_NETWORK> found_;
    std::uint32_t windowEnd_ = 0;
    std::thread worker_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> cancel_{false};
};

}  // namespace vexor
