#!/usr/bin/env python3
"""The update server of the end-to-end tests: serves ROOT/update/ on 127.0.0.1.

The port is chosen free and written to --port-file. ROOT/rules.txt (read at
every request) gives files a misbehaviour: lines "<name> MODE" with MODE 404 or
500 (that status), truncate (half the body, then the connection closes),
endless (a body without end), slow (one byte every half second) or stall
(the headers, then nothing for a minute).
The server ends by itself after --lifetime seconds; an endless body ends when
the client stops reading or after 256 MiB.
"""
import argparse
import http.server
import os
import threading
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def rules(self):
        rules = {}
        try:
            with open(os.path.join(self.server.root, "rules.txt"), encoding="utf-8") as f:
                for line in f:
                    parts = line.split()
                    if len(parts) == 2:
                        rules[parts[0]] = parts[1]
        except OSError:
            pass
        return rules

    def not_found(self):
        body = b"not found"
        self.send_response(404)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = urllib.parse.unquote(self.path.split("?", 1)[0])
        if not path.startswith("/update/") or "/" in path[len("/update/"):] or ".." in path:
            return self.not_found()
        name = path[len("/update/"):]
        mode = self.rules().get(name, "")
        file = os.path.join(self.server.root, "update", name)
        if mode == "404" or not os.path.isfile(file):
            return self.not_found()
        if mode == "500":
            body = b"server error"
            self.send_response(500)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        with open(file, "rb") as f:
            data = f.read()
        if mode == "endless":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            chunk = b"\0" * 65536
            try:
                for _ in range(4096):
                    self.wfile.write(chunk)
            except OSError:
                pass
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        if mode == "stall":
            self.end_headers()
            self.wfile.flush()
            time.sleep(60)
            self.close_connection = True
            return
        if mode == "slow":
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            try:
                for i in range(len(data)):
                    self.wfile.write(data[i:i + 1])
                    self.wfile.flush()
                    time.sleep(0.5)
            except OSError:
                pass
            return
        if mode == "truncate":
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.end_headers()
        self.wfile.write(data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--lifetime", type=float, default=900)
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = args.root
    temp = args.port_file + ".tmp"
    with open(temp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(temp, args.port_file)
    threading.Timer(args.lifetime, server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
