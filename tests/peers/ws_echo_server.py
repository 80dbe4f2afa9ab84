#!/usr/bin/python3
"""A conforming WebSocket server (Debian's python3-websockets) that echoes binary messages.

Prints its port on the first line. Before each echo it pings the client and waits for the pong,
closing with code 4000 when none comes. Runs at most --lifetime seconds.
"""
import argparse
import asyncio

import websockets


async def handler(ws, path=None):
    async for message in ws:
        try:
            pong = await ws.ping(b"are you there")
            await asyncio.wait_for(pong, 2)
        except asyncio.TimeoutError:
            await ws.close(4000, "no pong")
            return
        await ws.send(message)


async def main(args):
    async with websockets.serve(handler, "127.0.0.1", 0, subprotocols=["vdb.vexor"],
                                max_size=1 << 20) as server:
        print(server.sockets[0].getsockname()[1], flush=True)
        await asyncio.sleep(args.lifetime)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--lifetime", type=float, default=120)
    asyncio.run(main(parser.parse_args()))
