#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A local HTTP server for the feed tests, on a free port, printing
"PORT <n>" when it listens and one "GET <path> <If-None-Match>" line per
request it answers. With --tls CERT KEY it speaks https.

Paths: /feed.ics (ETag, 304 on a match), /gzip.ics (gzip when asked),
/redirect/<n> (n redirects, then /feed.ics), /loop, /to-http/<port> (a
redirect to plain http on that port), /missing (404), /broken (500), /auth.ics (Basic
user "alice", password from ONDREL_TEST_PASSWORD), /slow.ics (answers after 5 s), /drop.ics
(cut after half its body), /page.html (no calendar), /big (60 MB)."""
import gzip
import os
import http.server
import socketserver
import ssl
import sys
import time
import base64

FEED = (b"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//feed//EN\r\n"
        b"BEGIN:VEVENT\r\nUID:f1\r\nDTSTAMP:20250101T000000Z\r\n"
        b"DTSTART:20250110T010000Z\r\nDTEND:20250110T020000Z\r\nSUMMARY:Feed event\r\nEND:VEVENT\r\n"
        b"END:VCALENDAR\r\n")
ETAG = b'"v1"'


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body=b"", headers=()):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_GET(self):
        print("GET", self.path, self.headers.get("If-None-Match", "-"), self.headers.get("Authorization", "-"),
              flush=True)
        p = self.path
        if p == "/feed.ics":
            if self.headers.get("If-None-Match") == ETAG.decode():
                return self.send(304, b"", [("ETag", ETAG.decode())])
            return self.send(200, FEED, [("Content-Type", "text/calendar"), ("ETag", ETAG.decode())])
        if p == "/gzip.ics":
            if "gzip" in self.headers.get("Accept-Encoding", ""):
                return self.send(200, gzip.compress(FEED), [("Content-Type", "text/calendar"),
                                                            ("Content-Encoding", "gzip")])
            return self.send(200, FEED, [("Content-Type", "text/calendar")])
        if p.startswith("/redirect/"):
            n = int(p.rsplit("/", 1)[1])
            target = "/feed.ics" if n <= 1 else f"/redirect/{n - 1}"
            return self.send(302, b"", [("Location", target)])
        if p == "/loop":
            return self.send(302, b"", [("Location", "/loop")])
        if p.startswith("/to-http/"):
            port = p.rsplit("/", 1)[1]
            return self.send(302, b"", [("Location", f"http://127.0.0.1:{port}/feed.ics")])
        if p == "/auth.ics":
            good = "Basic " + base64.b64encode(b"alice:" + os.environ["ONDREL_TEST_PASSWORD"].encode()).decode()
            if self.headers.get("Authorization") != good:
                return self.send(401, b"no", [("WWW-Authenticate", 'Basic realm="test"')])
            return self.send(200, FEED, [("Content-Type", "text/calendar")])
        if p == "/slow.ics":
            time.sleep(5)
            return self.send(200, FEED, [("Content-Type", "text/calendar")])
        if p == "/drop.ics":
            self.send_response(200)
            self.send_header("Content-Length", str(len(FEED) * 4))
            self.end_headers()
            self.wfile.write(FEED[: len(FEED) // 2])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if p == "/page.html":
            return self.send(200, b"<html><body>Please sign in</body></html>", [("Content-Type", "text/html")])
        if p == "/big":
            self.send_response(200)
            self.send_header("Content-Type", "text/calendar")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            chunk = b"X" * 65536
            try:
                for _ in range(1000):
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                self.wfile.write(b"0\r\n\r\n")
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        if p == "/broken":
            return self.send(500, b"internal error")
        return self.send(404, b"not here")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) >= 4 and sys.argv[1] == "--tls":
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print("PORT", server.server_address[1], flush=True)
    server.serve_forever()


main()
