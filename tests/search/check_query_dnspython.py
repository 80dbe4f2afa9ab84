#!/usr/bin/python3
"""Reads our built queries with dnspython, an independent DNS implementation."""
import subprocess
import sys

try:
    import dns.message
    import dns.rdataclass
    import dns.rdatatype
except ImportError:
    print("SKIP: python3-dnspython is not installed")
    sys.exit(77)

dump = sys.argv[1]


def query(*args):
    text = subprocess.run([dump, *args], check=True, capture_output=True, text=True).stdout
    return dns.message.from_wire(bytes.fromhex(text.strip()))


failures = []


def expect(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


for subtype, mode, ms, name, qclass in [
    ("_pkg._sub", 0, 1000, "_pkg._sub._vexor._tcp.local.", 0x8001),
    ("", 1, 2000, "_vexor._tcp.local.", 1),
    ("_pkg._sub", 2, 8000, "_pkg._sub._vexor._tcp.local.", 1),
]:
    m = query("service", subtype, str(mode), str(ms))
    what = f"service {subtype!r} mode {mode}"
    expect(what + " id/flags", (m.id, m.flags), (0, 0))
    expect(what + " questions", len(m.question), 1)
    q = m.question[0]
    expect(what + " name", q.name.to_text(), name)
    expect(what + " type", q.rdtype, dns.rdatatype.ANY)
    # dnspython folds the unicast-response bit into the class number.
    expect(what + " class", int(q.rdclass), qclass)
    expect(what + " additional", len(m.additional), 1)
    rr = m.additional[0]
    expect(what + " additional owner", rr.name.to_text(), name)
    expect(what + " additional type", rr.rdtype, dns.rdatatype.TXT)
    expect(what + " ttl", rr.ttl, 120)
    expect(what + " txt", list(rr[0].strings), [f"rdt={ms}".encode(), b"rdm=0"])

m = query("address", "Dev-1.local", "1")
expect("address name", m.question[0].name.to_text(), "Dev-1.local.")
expect("address type", m.question[0].rdtype, dns.rdatatype.A)
expect("address class", int(m.question[0].rdclass), 1)
expect("address additional", len(m.additional), 0)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
