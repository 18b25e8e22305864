#!/usr/bin/python3
"""The loopback crash server's --store folder: one that does not exist yet, folders above it included, is
made, and the uploads land in it; one that cannot be made, or is no folder, stops the server at its start
with one line that names it, instead of a server that answers every upload 500 without a word.

usage: crash_server_store.py CRASH-SERVER
"""
import os
import subprocess
import sys
import tempfile
import urllib.error
import urllib.request

BOUNDARY = "hc-store-test"


def upload(port):
    """Posts a form of one field and one file; answers the server's status and body."""
    body = ("--%s\r\nContent-Disposition: form-data; name=\"ProductName\"\r\n\r\nStore Test\r\n"
            "--%s\r\nContent-Disposition: form-data; name=\"upload_file_minidump\"; filename=\"x.dmp\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\nMDMP\r\n--%s--\r\n" % (BOUNDARY, BOUNDARY, BOUNDARY))
    request = urllib.request.Request("http://127.0.0.1:%d/submit" % port, data=body.encode(), method="POST",
                                     headers={"Content-Type": "multipart/form-data; boundary=" + BOUNDARY})
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status, answer.read().decode()
    except urllib.error.HTTPError as error:
        return error.code, error.read().decode()


def main():
    server = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory(prefix="hc-store-") as folder:
        a_file = os.path.join(folder, "a-file")
        with open(a_file, "w") as f:
            f.write("not a folder")
        # (the --store folder, the line the server says and ends with, or None where it takes uploads there)
        cases = [
            (os.path.join(folder, "new", "deeper", "uploads"), None),
            (os.path.join(a_file, "uploads"), "cannot use the folder %s/uploads of --store: Not a directory" % a_file),
            (a_file, "cannot use the folder %s of --store: Not a directory" % a_file),
        ]
        for store, refusal in cases:
            process = subprocess.Popen([server, "--port", "0", "--store", store], stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, text=True)
            try:
                first = process.stdout.readline().strip()
                if refusal is not None:
                    said = process.stderr.read().strip()
                    code = process.wait(timeout=10)
                    if code != 1 or first or said != refusal:
                        failures.append("%s: exit %s, printed %r, said %r; wanted exit 1 and %r" % (
                            store, code, first, said, refusal))
                    continue
                if not first.startswith("listening on "):
                    failures.append("%s: the server printed %r" % (store, first))
                    continue
                status, text = upload(int(first.split()[-1]))
                stored = [name for name in os.listdir(store) if not name.startswith(".")]
                if status != 200 or not text.startswith("CrashID=") or stored != [text.strip()[len("CrashID="):]]:
                    failures.append("%s: answered %d %r, stored %r" % (store, status, text, stored))
            finally:
                if process.poll() is None:
                    process.terminate()
                    process.wait(timeout=10)
                process.stdout.close()
                process.stderr.close()
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
