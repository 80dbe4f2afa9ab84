/*
 * CNetSearch runs the service search on a worker thread that sends the query, parses each answer
 * and keeps distinct records in found_, while the calling thread waits in its event dispatcher
 * until busy_ clears. Only after joining does the caller move found_ into records_ and sort it.
 * GetIP instead collects on the calling thread and keeps the latest matching A answer in scratch_.
 * A new search is refused while the worker is busy or not yet joined.
 */
#include "vexorlib/search/net_search.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <system_error>

#include "platform/core/event_wait.h"
#include "vexorlib/search/answer_parser.h"
#include "vexorlib/search/network_records.h"
#include "vexorlib/search/search_collect.h"
#include "vexorlib/search/search_query.h"

namespace vexor {

namespace {

// The caller waits this long beyond the window (and the sends) before it cancels the worker.
constexpr std::uint32_t kWaitMarginMs = 10000;
// Width of the caller's outIp buffer: 15 characters and a NUL, enough for the longest IPv4 text.
constexpr std::size_t kIpOutCapacity = 16;

bool ValidMode(int mode) {
    return mode == SEARCH_UNICAST || mode == SEARCH_MULTICAST || mode == SEARCH_BROADCAST;
}

// The collector's window plus the margin; e.g. responseMs 2000 gives 2000 + 500 + 10000 = 12500
// ms, a negative value counts as 0, and the sum is clamped to INT32_MAX.
std::uint32_t WaitLimit(int responseMs) {
    const std::int64_t limit = std::int64_t{responseMs < 0 ? 0 : responseMs} + 500 + kWaitMarginMs;
    return static_cast<std::uint32_t>(limit > INT32_MAX ? INT32_MAX : limit);
}

}  // namespace

// The worker uses this object's fields, so it is told to stop and joined before they are
// destroyed.
CNetSearch::~CNetSearch() {
    cancel_.store(true, std::memory_order_relaxed);
    if (worker_.joinable()) worker_.join();
}

const _NETWORK* CNetSearch::GetNetworkItem(int index) const {
    if (index < 0 || index >= GetNetworkItemCount()) return nullptr;
    return &records_[static_cast<std::size_t>(index)];
}

int CNetSearch::NetworkSearch(const char* subtype, int mode, int responseMs) {
    // A handler run by the wait below may call in again; the running search owns the state.
    if (busy_.load(std::memory_order_acquire) || worker_.joinable()) return -1;
    // Cleared only after the busy test, so a reentrant call cannot wipe a running search's state,
    // yet any later rejection still leaves the count at 0.
    records_.clear();
    if (subtype == nullptr || !ValidMode(mode)) return -1;
    const std::string name = ServiceQueryName(subtype);
    QueryBuffer probe;
    // The probe only proves the query fits; the worker builds its own copy from the name.
    if (!IsLocalName(name) || !BuildServiceQuery(name, mode, responseMs, probe)) return -1;

    found_.clear();
    cancel_.store(false, std::memory_order_relaxed);
    busy_.store(true, std::memory_order_release);
    QAbstractEventDispatcher* caller = QAbstractEventDispatcher::instance(QThread::currentThread());
    try {
        worker_ = std::thread(&CNetSearch::SearchThreadProc, this, name, mode, responseMs, caller);
    } catch (const std::system_error&) {
        busy_.store(false, std::memory_order_release);
        // Thread creation failed: nothing ran and the cleared list gives 0 records.
        return 0;
    }

    const bool ended = platform::WaitWhile([this] { return IsBusy(); }, WaitLimit(responseMs));
    // The join below still waits for the worker, which sees cancel within one poll period of the
    // collector.
    if (!ended) cancel_.store(true, std::memory_order_relaxed);
    worker_.join();
    worker_ = std::thread();

    records_ = std::move(found_);
    found_.clear();
    // The sort settings in force when the search ends are the ones applied.
    if (records_.size() > 1) SortNetworkItems(records_, sortColumn_, ascending_ != 0);
    return GetNetworkItemCount();
}

void CNetSearch::SearchThreadProc(std::string name, int mode, int responseMs,
                                  QAbstractEventDispatcher* caller) {
    QueryBuffer query;
    BuildServiceQuery(name, mode, responseMs, query);
    DuplicateFilter duplicates;
    // The filter lives on the worker's stack, so each search starts with no listed records.
    auto onDatagram = [this, &duplicates](const std::uint8_t* data, std::size_t length,
                                          int adapterIndex) {
        _NETWORK record{};
        if (!ParseServiceAnswer(data, length, adapterIndex, record)) return;
        if (duplicates.IsDuplicateRecord(record)) return;
        found_.push_back(record);
    };
    try {
        SendQueryAndCollect(query, mode, responseMs, cancel_, onDatagram, &windowEnd_);
    } catch (...) {
        // Out of memory: keep what was collected so far; nothing may escape the thread.
    }
    // The release store follows the last push into found_, so the caller's acquire load in IsBusy
    // sees the complete list.
    busy_.store(false, std::memory_order_release);
    // The caller sleeps in its event dispatcher; make it look at the busy flag again.
    if (caller != nullptr) caller->wakeUp();
}

int CNetSearch::GetIP(const char* hostName, int mode, int responseMs, char* outIp) {
    if (hostName == nullptr || outIp == nullptr || !ValidMode(mode)) return -1;
    const std::string name(hostName);
    QueryBuffer query;
    if (!IsLocalName(name) || !BuildAddressQuery(name, mode, query)) return -1;

    // Reset so that an empty ip afterwards means no answer matched.
    scratch_ = _NETWORK{};
    auto onDatagram = [this, &name](const std::uint8_t* data, std::size_t length, int) {
        ParseAddressAnswer(data, length, name, scratch_);
    };
    // GetIP cannot be cancelled; it always waits out the full window.
    const std::atomic<bool> never{false};
    std::uint32_t windowEnd = 0;
    if (SendQueryAndCollect(query, mode, responseMs, never, onDatagram, &windowEnd) ==
        CollectStatus::AdapterListOutOfMemory) {
        return -2;
    }
    // ParseAddressAnswer overwrites on each match, so the last matching answer of the window is
    // returned.
    if (scratch_.ip[0] == '\0') return 0;
    CopyCut(outIp, kIpOutCapacity, scratch_.ip);
    return 1;
}

}  // namespace vexor
