#!/usr/bin/python3
"""A local HTTPS update server for the tests, on 127.0.0.1 with a port of the system's choice.

    https_update_server.py ROOT CERT KEY

Serves the files under ROOT and prints its port on its first line. Every request is logged
with its User-Agent to ROOT/.requests. Paths under /fault/<mode>/ serve the
rest of the path with a fault:
  nolength   no Content-Length, the connection closes after the body
  long       Content-Length of 1000 and 1500 bytes sent
  short      Content-Length one larger than the body, then the connection closes
  404        status 404 with a body
  redirect   302 to the same file on this server
  tohttp     302 to the same file over http://
  loop       302 to itself, without end
  stall      headers and half the body, then nothing
  tiny       the body one byte per write
"""
import http.server
import os
import ssl
import sys
import threading
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def body_of(self, path):
        full = os.path.realpath(os.path.join(self.server.root, path.lstrip("/")))
        if not full.startswith(self.server.root + os.sep) or not os.path.isfile(full):
            return None
        with open(full, "rb") as f:
            return f.read()

    def send_body(self, body, length=None, close=False):
        self.send_response(200)
        if length is not None:
            self.send_header("Content-Length", str(length))
        if close:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_GET(self):
        with open(os.path.join(self.server.root, ".requests"), "a") as log:
            log.write(self.path + " " + self.headers.get("User-Agent", "") + "\n")
        mode = None
        path = self.path
        if path.startswith("/fault/"):
            _, _, mode, rest = path.split("/", 3)
            path = "/" + rest
        if mode == "404":
            text = b"not here"
            self.send_response(404)
            self.send_header("Content-Length", str(len(text)))
            self.end_headers()
            self.wfile.write(text)
            return
        if mode in ("redirect", "tohttp", "loop"):
            scheme = "http" if mode == "tohttp" else "https"
            target = self.path if mode == "loop" else path
            self.send_response(302)
            self.send_header("Location", "%s://127.0.0.1:%d%s" %
                             (scheme, self.server.server_port, target))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body = self.body_of(path)
        if body is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if mode == "nolength":
            self.send_body(body, None, close=True)
        elif mode == "long":
            self.send_body((body * 2)[:1500], 1000, close=True)
        elif mode == "short":
            self.send_body(body, len(body) + 1, close=True)
        elif mode == "stall":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            time.sleep(60)
            self.close_connection = True
        elif mode == "tiny":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for i in range(len(body)):
                self.wfile.write(body[i : i + 1])
                self.wfile.flush()
        else:
            self.send_body(body, len(body))


def serve(root, cert, key):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = os.path.realpath(root)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    root, cert, key = sys.argv[1:4]
    print(serve(root, cert, key).server_port, flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
