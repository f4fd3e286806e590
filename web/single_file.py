#!/usr/bin/python3
"""Puts the page into one HTML file that works opened from disk.

    single_file.py SITE MODULE_JS OUT

SITE holds the served page (index.html, style.css, the page's scripts that
index.html lists, worker.js), MODULE_JS the module's script, its WebAssembly
beside it (.wasm). The style and the page's scripts, joined in the order
index.html lists them into one (they share one global scope either way), go
inline; the worker's script (the module's, then
worker.js) and the WebAssembly, in base64, go into elements the browser does
not run: the page starts its workers from the one through a Blob, and
compiles the other once for all of them. The page's content policy allows
exactly these inline parts, by their hashes, and fetching nothing.
"""

import base64
import hashlib
import re
import sys
from pathlib import Path


def digest(text):
    return "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode()


def inline(text, what):
    # Nothing inside may end the element early.
    # "<!--" would change how the parser reads the rest of a script element.
    if any(tag in text.lower() for tag in ("</script", "</style", "<!--")):
        sys.exit("%s holds an end tag and cannot go inline" % what)
    return text


def main(site, module, out):
    page = (site / "index.html").read_text(encoding="utf-8")
    style = inline((site / "style.css").read_text(encoding="utf-8"), "style.css")
    tags = re.findall(r'<script src="([^"]+)" defer></script>\n', page)
    if not tags:
        sys.exit("index.html lists no script")
    script = "\n".join(inline((site / name).read_text(encoding="utf-8"), name) for name in tags)
    worker = inline(module.read_text(encoding="utf-8") + "\n" + (site / "worker.js").read_text(encoding="utf-8"),
                    "the worker's script")
    wasm = base64.b64encode(module.with_suffix(".wasm").read_bytes()).decode()
    policy = ("default-src 'none'; script-src %s 'wasm-unsafe-eval'; style-src %s; img-src data: blob:; "
              "worker-src blob:; connect-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'"
              % (digest(script), digest(style)))
    replacements = [
        ('<meta http-equiv="Content-Security-Policy" content="', None),
        ('<link rel="stylesheet" href="style.css">', "<style>" + style + "</style>"),
        ("".join('<script src="%s" defer></script>\n' % name for name in tags), ""),
        ("</body>", '<script type="text/plain" id="worker-source">' + worker + "</script>\n" +
         '<script type="application/octet-stream" id="module-wasm">' + wasm + "</script>\n<script>" + script +
         "</script>\n</body>"),
    ]
    for old, new in replacements:
        if old not in page:
            sys.exit("index.html no longer holds %r" % old)
        if new is None:
            start = page.index(old) + len(old)
            page = page[:start] + policy + page[page.index('"', start):]
        else:
            page = page.replace(old, new)
    out.write_text(page, encoding="utf-8")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3]))
