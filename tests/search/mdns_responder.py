#!/usr/bin/python3
"""A small mDNS responder for the search tests: plays one or many devices.

Answers a service query (any or PTR) for the configured service name with one datagram per
device, unicast to the querier (its source port is not 5353: the legacy-unicast rule), and an
A query for a device's host name with an A record among decoys. Answers are written by
dnspython, an implementation independent of the library under test.

  mdns_responder.py --listen ADDR [--listen ADDR ...] --ready FILE
                    [--count N] [--spread] [--faults]
"""
import argparse
import random
import socket
import struct
import sys
import threading
import time

import dns.flags
import dns.message
import dns.name
import dns.rdataclass
import dns.rdatatype
import dns.rrset

SERVICE = "_pkg._sub._vexor._tcp.local."
GROUP = "224.0.0.251"

# The fixed devices of the end-to-end tests: (instance, host, port, address, TXT strings).
DEVICES = [
    ("vdb-wss-0001", "sim1", 443, "10.213.9.1",
     ["path=/ser1", "device=Gateway", "eui48=00:11:22:33:44:01", "comment=secure one"]),
    ("vdb-ws-0002", "sim2", 80, "10.213.9.2",
     ["path=/ser2", "eui48=00:11:22:33:44:02", "comment=plain two"]),
    ("vdb-wss-0003", "sim3", 8443, "10.213.9.3",
     ["rdt=600", "path=/ser3", "device=" + "D" * 30, "eui48=00:11:22:33:44:03",
      "comment=" + "C" * 50]),
]


def device_answer(instance, host, port, address, txt):
    m = dns.message.Message(id=0)
    m.flags = dns.flags.QR | dns.flags.AA
    full = f"{instance}._vexor._tcp.local."
    target = f"{host}.local."
    m.answer.append(dns.rrset.from_text(SERVICE, 120, "IN", "PTR", full))
    m.answer.append(dns.rrset.from_text(full, 120, "IN", "SRV", f"0 0 {port} {target}"))
    m.answer.append(dns.rrset.from_text(full, 120, "IN", "TXT",
                                        " ".join('"%s"' % s for s in txt)))
    m.answer.append(dns.rrset.from_text(target, 120, "IN", "A", address))
    return m.to_wire()


def address_answer(host, address):
    m = dns.message.Message(id=0)
    m.flags = dns.flags.QR | dns.flags.AA
    name = f"{host}.local."
    m.answer.append(dns.rrset.from_text("decoy.local.", 120, "IN", "A", "10.213.99.99"))
    m.answer.append(dns.rrset.from_text(name, 120, "IN", "A", address))
    m.answer.append(dns.rrset.from_text(name, 120, "IN", "AAAA", "fe80::1"))
    return m.to_wire()


def fault_packets():
    """Datagrams that must be dropped whole: they would otherwise add records."""
    good = device_answer("vdb-bad-1", "bad1", 81, "10.213.9.66", ["path=/bad1"])
    truncated = good[:-3]
    with_nul = device_answer("vdb-bad-2", "bad2", 82, "10.213.9.67", ["path=/bad2", "comment=a"])
    with_nul = with_nul.replace(b"comment=a", b"commen\x00=a")
    loop = struct.pack("!6H", 0, 0x8400, 0, 1, 0, 0) + b"\xc0\x0c" + b"\x00\x01\x00\x01" \
        + b"\x00\x00\x00\x78\x00\x04\x0a\xd5\x09\x44"
    return [truncated, with_nul, loop]


def generated_devices(count):
    for i in range(count):
        yield (f"vdb-wss-{i:04d}", f"gen{i:04d}", 443, f"10.214.{i // 250}.{i % 250 + 1}",
               [f"path=/g{i:04d}", f"eui48=02:00:00:00:{i // 256:02x}:{i % 256:02x}"])


def parse_query(data):
    try:
        m = dns.message.from_wire(data)
    except Exception:
        return None, None
    if m.flags & dns.flags.QR or not m.question:
        return None, None
    q = m.question[0]
    rdt = 0
    for rr in m.additional:
        if rr.rdtype == dns.rdatatype.TXT:
            for s in rr[0].strings:
                if s.startswith(b"rdt="):
                    rdt = int(s[4:] or b"0")
    return q, rdt


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--listen", action="append", required=True)
    ap.add_argument("--ready", required=True)
    ap.add_argument("--count", type=int, default=0, help="generated devices instead of the fixed")
    ap.add_argument("--spread", action="store_true", help="spread answers over the response time")
    ap.add_argument("--faults", action="store_true", help="also send malformed datagrams")
    ap.add_argument("--duplicate", action="store_true", help="send every answer twice")
    args = ap.parse_args()

    devices = list(generated_devices(args.count)) if args.count else DEVICES
    answers = [device_answer(*d) for d in devices]
    hosts = {f"{d[1]}.local.": d[3] for d in devices}

    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    s.bind(("", 5353))
    for addr in args.listen:
        mreq = socket.inet_aton(GROUP) + socket.inet_aton(addr)
        s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreq)
    lock = threading.Lock()

    def send_all(packets, to, spread_ms):
        gap = spread_ms / 1000.0 / max(len(packets), 1)
        for p in packets:
            with lock:
                s.sendto(p, to)
            if gap:
                time.sleep(gap)

    open(args.ready, "w").write("ready\n")
    while True:
        data, peer = s.recvfrom(9000)
        if peer[1] == 5353:
            continue  # other responders' traffic
        q, rdt = parse_query(data)
        if q is None:
            continue
        name = q.name.to_text().lower()
        if name == SERVICE.lower() and q.rdtype in (dns.rdatatype.ANY, dns.rdatatype.PTR):
            packets = list(answers)
            if args.duplicate:
                packets = [p for p in packets for _ in (0, 1)]
            if args.faults:
                packets += fault_packets()
                random.shuffle(packets)
            spread = rdt * 0.8 if args.spread else 0
            threading.Thread(target=send_all, args=(packets, peer, spread), daemon=True).start()
        elif q.rdtype == dns.rdatatype.A and name in hosts:
            with lock:
                s.sendto(address_answer(name.split(".")[0], hosts[name]), peer)


if __name__ == "__main__":
    sys.exit(main())
