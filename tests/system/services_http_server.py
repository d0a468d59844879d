#!/usr/bin/env python3
"""A scripted HTTP server on 127.0.0.1 for the download tests: every connection gets the
answer its mode names, among them the ways a broken or hostile server answers. Prints
"port N" once it listens, then serves until it is killed.

  services_http_server.py MODE [ARGUMENT...]

  record FILE          saves the request it gets to FILE, answers 200 with the body
  lf-only              a header whose lines end in bare line feeds
  status CODE          the status line CODE, with a Content-Length and the body
  chunked              a body in the chunked transfer coding
  big SIZE             SIZE bytes of the body's pattern (a multiple of its 1024 bytes)
  endless-header       header lines for ever
  stall-before-header  says nothing at all
  stall-in-header      the status line, then nothing
  stall-mid-body       half the body, then nothing
  close-mid-body       half the body of a longer Content-Length, then an orderly close
  reset-mid-body       half the body, no Content-Length, then a reset
  longer-than-length   more body than its Content-Length
  pump TOOL WINDOW FLAG  the header, then runs TOOL WINDOW (a close request to the game's
                       window) and sends the body once FLAG exists (the game saw the event);
                       a short body if it does not show up within a minute
"""
import os
import socket
import struct
import subprocess
import sys
import threading
import time

BODY = bytes(range(256)) * 4
FLAG_WAIT_SECONDS = 60


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data and len(data) < 65536:
        piece = conn.recv(4096)
        if not piece:
            break
        data += piece
    return data


def header(status="200 OK", length=None, extra=""):
    text = "HTTP/1.0 " + status + "\r\n" + extra
    if length is not None:
        text += "Content-Length: %d\r\n" % length
    return (text + "\r\n").encode()


def hold(conn):
    """Keeps the connection open and silent until the client leaves."""
    while conn.recv(4096):
        pass


def reset(conn):
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))


def wait_for(path):
    deadline = time.monotonic() + FLAG_WAIT_SECONDS
    while time.monotonic() < deadline:
        if os.path.exists(path):
            return True
        time.sleep(0.05)
    return False


def answer(conn, mode, args):
    request = read_request(conn)
    half = BODY[: len(BODY) // 2]
    if mode == "record":
        with open(args[0], "wb") as f:
            f.write(request)
        conn.sendall(header(length=len(BODY)) + BODY)
    elif mode == "lf-only":
        conn.sendall(b"HTTP/1.0 200 OK\nContent-Length: 3\n\nabc")
    elif mode == "status":
        conn.sendall(header(args[0] + " Scripted", len(BODY)) + BODY)
    elif mode == "chunked":
        conn.sendall(header(extra="Transfer-Encoding: chunked\r\n") + b"5\r\nhello\r\n0\r\n\r\n")
    elif mode == "big":
        size = int(args[0])
        conn.sendall(header(length=size))
        for _ in range(size // len(BODY)):
            conn.sendall(BODY)
    elif mode == "endless-header":
        conn.sendall(b"HTTP/1.0 200 OK\r\n")
        while True:
            conn.sendall(b"X-Filler: " + b"a" * 1000 + b"\r\n")
    elif mode == "stall-before-header":
        hold(conn)
    elif mode == "stall-in-header":
        conn.sendall(b"HTTP/1.0 200 OK\r\n")
        hold(conn)
    elif mode == "stall-mid-body":
        conn.sendall(header(length=len(BODY)) + half)
        hold(conn)
    elif mode == "close-mid-body":
        conn.sendall(header(length=len(BODY)) + half)
    elif mode == "reset-mid-body":
        conn.sendall(header() + half)
        time.sleep(0.2)
        reset(conn)
    elif mode == "longer-than-length":
        conn.sendall(header(length=100) + BODY)
    elif mode == "pump":
        tool, window, flag = args
        conn.sendall(header(length=len(BODY)))
        subprocess.run([tool, window], check=False)
        conn.sendall(BODY if wait_for(flag) else BODY[:10])


def serve(conn, mode, args):
    with conn:
        try:
            answer(conn, mode, args)
        except OSError:
            pass


def main():
    mode, args = sys.argv[1], sys.argv[2:]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print("port %d" % listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, mode, args), daemon=True).start()


if __name__ == "__main__":
    main()
