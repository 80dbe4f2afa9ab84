#!/usr/bin/env bash
# The Local page's benchmark inside namespaces made for it (root): 1,000 devices behind one
# adapter answer each search, spread over the response time.
# Usage: bench/search_pages/run_search_pages_bench.sh [build directory, default build/default]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build=${1:-$root/build/default}
SEARCH_ADAPTERS=1 RESPONDER_ARGS="--count 1000 --spread" ZEROCONF=0 QT_QPA_PLATFORM=offscreen \
  exec "$root/tests/search/run_search_netns.sh" "$build/bench/search_pages/bench_search_pages"
