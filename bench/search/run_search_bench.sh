#!/usr/bin/env bash
# The search benchmark inside namespaces made for it (root): 1,000 devices behind one adapter,
# their answers spread over the response time.
# Usage: bench/search/run_search_bench.sh [build directory, default build/default]
# With DEVSIM_RESPONDER=<path of vexor-devsim> the simulator plays the devices.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build=${1:-$root/build/default}
SEARCH_ADAPTERS=1 RESPONDER_ARGS="--count 1000 --spread" ZEROCONF=0 \
  exec "$root/tests/search/run_search_netns.sh" "$build/bench/search/bench_search"
