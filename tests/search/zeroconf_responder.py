#!/usr/bin/python3
"""An independent responder for the search tests: python3-zeroconf announcing one device of the
service "_vexor._tcp.local." with the subtype "_pkg._sub._vexor._tcp.local."

  zeroconf_responder.py --listen ADDR [--listen ADDR ...] --address ADDR --ready FILE
"""
import argparse
import signal
import socket
import sys
import threading

from zeroconf import IPVersion, ServiceInfo, Zeroconf


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--listen", action="append", required=True)
    ap.add_argument("--address", required=True)
    ap.add_argument("--ready", required=True)
    args = ap.parse_args()

    zc = Zeroconf(interfaces=args.listen, ip_version=IPVersion.V4Only)
    info = ServiceInfo(
        "_pkg._sub._vexor._tcp.local.",
        "zc-dev._vexor._tcp.local.",
        port=8443,
        properties={"path": "/zc1", "device": "ZeroConf", "eui48": "02:00:00:00:00:0c",
                    "comment": "zeroconf peer"},
        server="zc-host.local.",
        addresses=[socket.inet_aton(args.address)],
    )
    zc.register_service(info)
    open(args.ready, "w").write("ready\n")

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    zc.close()


if __name__ == "__main__":
    sys.exit(main())
