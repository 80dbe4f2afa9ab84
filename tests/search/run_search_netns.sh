#!/usr/bin/env bash
# Runs a search test or benchmark inside two network namespaces made here and joined by veth
# pairs, so that search traffic never touches this machine's own adapters:
#   search side:    vs1 10.213.1.1/24, vs2 10.213.2.1/24, ...
#   responder side: vp1 10.213.1.2/24, vp2 10.213.2.2/24, ...  (the responders run there)
# Usage: run_search_netns.sh PROGRAM [ARGS...]
# Environment: SEARCH_ADAPTERS (veth pairs, default 2), RESPONDER_ARGS (for mdns_responder.py,
# default "--faults --duplicate"), ZEROCONF (1: also run the python3-zeroconf responder),
# DEVSIM_RESPONDER (the vexor-devsim program: it answers in place of mdns_responder.py, with
# the same devices and switches).
# The program learns the responder side's namespace from SEARCH_PEER_NETNS (to start a device
# there). Exits 77 (skipped) when namespaces cannot be made here.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
adapters=${SEARCH_ADAPTERS:-2}
responder_args=${RESPONDER_ARGS:---faults --duplicate}
zeroconf=${ZEROCONF:-1}

skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "making network namespaces needs root"
command -v ip >/dev/null || skip "ip (iproute2) is not installed"
/usr/bin/python3 -c 'import dns.message' 2>/dev/null || skip "python3-dnspython is not installed"
if [ "$zeroconf" = 1 ]; then
  /usr/bin/python3 -c 'import zeroconf' 2>/dev/null || skip "python3-zeroconf is not installed"
fi

tag="vxs$$"
side_s="$tag-s"
side_p="$tag-p"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  ip netns del "$side_s" 2>/dev/null || true
  ip netns del "$side_p" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
ip netns add "$side_s" 2>/dev/null || skip "ip netns is unavailable here"
ip netns add "$side_p"
ip -n "$side_s" link set lo up
ip -n "$side_p" link set lo up

listen=()
for i in $(seq 1 "$adapters"); do
  # Both ends are created inside the namespaces; nothing appears on the host.
  ip link add "vs$i" netns "$side_s" type veth peer name "vp$i" netns "$side_p" 2>/dev/null ||
    skip "veth pairs are unavailable here"
  ip -n "$side_s" addr add "10.213.$i.1/24" dev "vs$i"
  ip -n "$side_p" addr add "10.213.$i.2/24" dev "vp$i"
  ip -n "$side_s" link set "vs$i" up
  ip -n "$side_p" link set "vp$i" up
  listen+=(--listen "10.213.$i.2")
done

if [ -n "${DEVSIM_RESPONDER:-}" ]; then
  responder=("$DEVSIM_RESPONDER" --search)
  # The simulator names two of the switches differently (--duplicate is a device fault there).
  responder_args=${responder_args//--duplicate/--answer-twice}
  responder_args=${responder_args//--faults/--malformed}
else
  responder=(/usr/bin/python3 "$here/mdns_responder.py")
fi
# shellcheck disable=SC2086
ip netns exec "$side_p" "${responder[@]}" "${listen[@]}" \
  --ready "$work/responder.ready" $responder_args >"$work/responder.log" 2>&1 &
pids+=($!)
if [ "$zeroconf" = 1 ]; then
  ip netns exec "$side_p" /usr/bin/python3 "$here/zeroconf_responder.py" "${listen[@]}" \
    --address 10.213.1.2 --ready "$work/zeroconf.ready" >"$work/zeroconf.log" 2>&1 &
  pids+=($!)
fi

wait_ready() {
  for _ in $(seq 1 150); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  echo "responder did not start:" >&2
  cat "$work"/*.log >&2
  exit 1
}
wait_ready "$work/responder.ready"
[ "$zeroconf" = 1 ] && wait_ready "$work/zeroconf.ready"
# Links take a moment before they pass traffic.
for i in $(seq 1 "$adapters"); do
  for _ in $(seq 1 50); do
    ip -n "$side_s" -o link show "vs$i" | grep -q 'state UP' && break
    sleep 0.1
  done
done

set +e
VEXOR_HOST_NETNS=$(stat -L -c %i /proc/self/ns/net) SEARCH_PEER_NETNS="$side_p" \
  ip netns exec "$side_s" "$@"
rc=$?
set -e
if [ $rc -ne 0 ]; then
  echo "--- responder logs" >&2
  cat "$work"/*.log >&2 || true
fi
exit $rc
