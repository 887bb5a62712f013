#!/usr/bin/env python3
"""tools/serve-web: the gzipped copy to a browser that accepts gzip, the file itself otherwise.

    serve_web_test.py SERVE_WEB PAGE_DIR
"""
import gzip
import http.client
import os
import shutil
import subprocess
import sys
import tempfile

serve_web, page_dir = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def fetch(port, path, encoding=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    try:
        connection.request("GET", path, headers={"Accept-Encoding": encoding} if encoding else {})
        response = connection.getresponse()
        return response.status, dict(response.getheaders()), response.read()
    finally:
        connection.close()


folder = tempfile.mkdtemp(prefix="serve-web-test-")
server = None
try:
    # The built page's module and its copy, and a file the build did not compress.
    for name in ("index.html", "Sample.wasm", "Sample.wasm.gz"):
        shutil.copy(os.path.join(page_dir, name), folder)
    with open(os.path.join(folder, "plain.txt"), "w") as f:
        f.write("not compressed\n")
    # A copy that is not the file's: what is sent shows which of the two was chosen.
    with gzip.open(os.path.join(folder, "index.html.gz"), "wb") as f:
        f.write(b"the gzipped copy\n")

    server = subprocess.Popen([sys.executable, serve_web, folder, "--port", "0"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    first = server.stdout.readline()
    check(first.startswith(f"Serving {folder} at http://127.0.0.1:"), f"its first line: {first!r}")
    port = int(first.rsplit(":", 1)[1].strip().rstrip("/"))

    wasm = open(os.path.join(page_dir, "Sample.wasm"), "rb").read()
    packed = open(os.path.join(page_dir, "Sample.wasm.gz"), "rb").read()
    status, headers, body = fetch(port, "/Sample.wasm", "gzip, deflate, br")
    check(status == 200 and headers.get("Content-Encoding") == "gzip", f"gzip accepted: {status} {headers}")
    check(body == packed and gzip.decompress(body) == wasm, "the module's copy, which unpacks to it")
    check(headers.get("Content-Type") == "application/wasm", f"its type: {headers.get('Content-Type')}")
    check(headers.get("Vary") == "Accept-Encoding", "caches told the two forms apart")

    for refusal in (None, "identity", "gzip;q=0"):
        status, headers, body = fetch(port, "/Sample.wasm", refusal)
        check(status == 200 and "Content-Encoding" not in headers and body == wasm,
              f"the module itself when gzip is not accepted ({refusal!r})")

    status, headers, body = fetch(port, "/", "gzip")
    check(headers.get("Content-Encoding") == "gzip" and gzip.decompress(body) == b"the gzipped copy\n",
          "the folder's index through its copy")
    status, headers, body = fetch(port, "/plain.txt", "gzip")
    check(status == 200 and "Content-Encoding" not in headers and body == b"not compressed\n",
          "a file without a copy as it is")
    status, _, _ = fetch(port, "/missing.js", "gzip")
    check(status == 404, f"a missing file: {status}")

    no_page = subprocess.run([sys.executable, serve_web, os.path.join(folder, "nothing")],
                             capture_output=True, text=True, timeout=30)
    check(no_page.returncode != 0 and "no index.html" in no_page.stderr,
          f"a folder without a page is refused: {no_page.returncode} {no_page.stderr!r}")
finally:
    if server is not None:
        server.kill()
        server.wait()
    shutil.rmtree(folder, ignore_errors=True)

sys.exit(1 if failures else 0)
