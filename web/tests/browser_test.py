#!/usr/bin/python3
"""The page in a real headless Chromium, against the native tools.

    browser_test.py SITE NATIVE_BUILD OUT          run the tests
    browser_test.py SITE NATIVE_BUILD OUT --bench TRACK_FOLDER FILE
                                                   time the page on a track file

SITE is the built page (build/web/site), NATIVE_BUILD a build folder holding
meshprobe and meshtool, OUT a scratch folder for the screenshot and files.
"""

import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

HERE = Path(__file__).resolve().parent
EXAMPLES = HERE.parent.parent / "examples"


class Server:
    """The site on 127.0.0.1, recording every path asked for."""

    def __init__(self, root):
        self.requests = []
        self.root = root
        requests = self.requests

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                              ".wasm": "application/wasm", "": "application/octet-stream"}

            def log_message(self, *args):
                pass

            def send_head(self):
                requests.append(self.path)
                return super().send_head()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=str(root)))
        self.origin = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def start_browser(profile, downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--window-size=1280,1800", "--user-data-dir=" + str(profile)):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    options.add_experimental_option("prefs", {"download.default_directory": str(downloads),
                                              "download.prompt_for_download": False})
    service = Service(executable_path="/usr/bin/chromedriver")
    driver = webdriver.Chrome(options=options, service=service)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(downloads)})
    return driver


class Page:
    def __init__(self, driver, origin):
        self.driver = driver
        driver.get(origin + "/index.html")
        driver.set_script_timeout(300)
        self.wait_ready()

    def wait_ready(self):
        self.driver.execute_async_script("window.meshprobe.ready.then(() => arguments[0]());")

    def runs(self):
        return self.driver.find_elements(By.CSS_SELECTOR, "#runs > .run")

    def choose(self, paths, folder=False, timeout=300):
        """Chooses files (or one folder) through the page's input and waits for the run to end."""
        before = len(self.runs())
        field = self.driver.find_element(By.ID, "folder-input" if folder else "file-input")
        field.send_keys("\n".join(str(path) for path in paths))
        WebDriverWait(self.driver, timeout).until(lambda d: len(self.runs()) > before)
        run = self.runs()[0]
        WebDriverWait(self.driver, timeout).until(lambda d: not run.find_elements(By.TAG_NAME, "progress"))
        return run

    def entries(self, run):
        """{path: (status, report text or error message)} of a run's file entries."""
        return self.driver.execute_script("""
            const result = {};
            for (const entry of arguments[0].querySelectorAll('.file')) {
                const report = entry.querySelector('pre.report');
                const message = entry.querySelector('.error dd');
                result[entry.dataset.path] = [entry.className.replace('file ', ''),
                    report ? report.textContent : message.textContent + '\\n'];
            }
            return result;""", run)

    def check_files(self, files):
        """window.meshprobe.checkFiles on {path: bytes}."""
        payload = {path: list(data) for path, data in files.items()}
        return self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const files = Object.entries(arguments[0]).map(([path, bytes]) => ({ path, bytes: new Uint8Array(bytes) }));
            window.meshprobe.checkFiles(files).then(done, (error) => done({ thrown: error.message }));""", payload)


def native(program, args, cwd):
    return subprocess.run([str(program)] + [str(a) for a in args], cwd=cwd, capture_output=True)


def nested_groups(depth):
    """An object file of `depth` groups, each the only child of the one before,
    around an empty object."""
    out = bytearray()
    table = [1]
    descriptors = {}

    def u32(value):
        out.extend(value.to_bytes(4, "little"))

    def new_object(descriptor):
        u32(table[0])
        table[0] += 1
        if descriptor not in descriptors:
            descriptors[descriptor] = table[0]
            table[0] += 1
            u32(descriptors[descriptor])
            u32(len(descriptor) + 1)
            out.extend(descriptor.encode() + b"\0")
        else:
            u32(descriptors[descriptor])
        u32(1)  # header check
        u32(0)  # no object name

    for _ in range(depth):
        new_object("GroupDescriptor")
        u32(1)  # version
        u32(1)  # box marker
        out.extend(bytes(48))
        u32(1)  # the word after the box
        u32(1)  # one child
        u32(4)  # 4 bytes per child reference
    new_object("EmptyDescriptor")
    return bytes(out)


def scene_files(root):
    return sorted(p for p in root.rglob("*") if p.is_file() and p.suffix.lower() in (".3do", ".ptf"))


class Tests:
    def __init__(self, page, server, build, out):
        self.page = page
        self.server = server
        self.meshprobe = build / "meshprobe"
        self.meshtool = build / "meshtool"
        self.out = out
        self.site = server.root

    def verdict(self, path):
        """[status, report] as the page shows them, from meshprobe run in the file's folder."""
        result = native(self.meshprobe, [path.name], path.parent)
        status = "ok" if result.stdout == b"No problems found.\n" else "findings"
        if result.returncode == 255:
            status = "format-error"
        return [status, result.stdout.decode("latin-1")]

    def test_examples_match_meshprobe(self):
        """The examples folder chosen as a person would: every file's report is meshprobe's."""
        run = self.page.choose([EXAMPLES], folder=True)
        shown = self.page.entries(run)
        expected = {"examples/" + p.relative_to(EXAMPLES).as_posix(): self.verdict(p) for p in scene_files(EXAMPLES)}
        assert shown == expected, "page %s\nnative %s" % (shown, expected)
        summary = run.find_element(By.CLASS_NAME, "summary").text
        assert summary.startswith("Checked %d files" % len(expected)), summary

    def test_screenshot(self):
        """The examples' results, for a person to look at."""
        self.page.driver.execute_script("window.scrollTo(0, 0);")
        path = self.out / "screenshot.png"
        self.page.driver.save_screenshot(str(path))
        assert path.stat().st_size > 10000

    def test_node_tree_is_the_dump(self):
        """The node tree of a loaded file lists meshtool dump's table and tree."""
        run = self.page.runs()[0]
        entry = run.find_element(By.CSS_SELECTOR, '.file[data-path="examples/objects/pit_building.3do"]')
        self.page.driver.execute_script("arguments[0].open = true;", entry)
        entry.find_element(By.CLASS_NAME, "show-tree").click()
        view = WebDriverWait(self.page.driver, 60).until(lambda d: entry.find_element(By.CLASS_NAME, "tree-view"))
        dump = native(self.meshtool, ["dump", "pit_building.3do"], EXAMPLES / "objects").stdout.decode("latin-1")
        table = dump.split("Tree:\n")[0].split("\n", 1)[1].rstrip("\n")
        assert view.find_element(By.TAG_NAME, "pre").get_property("textContent") == table
        # Open every level (children appear as their parent opens): the
        # tree's lines, in order, are the dump's.
        WebDriverWait(self.page.driver, 30).until(lambda d: d.execute_script("""
            const closed = Array.from(arguments[0].querySelectorAll('details')).filter((d) => !d.open);
            closed.forEach((d) => { d.open = true; });
            return closed.length === 0;""", view))
        lines = self.page.driver.execute_script("""
            return Array.from(arguments[0].querySelectorAll(':scope > details:last-child summary, :scope > details:last-child .leaf'))
                .slice(1).map((node) => node.textContent);""", view)
        assert lines == [line.strip() for line in dump.split("Tree:\n")[1].splitlines()], lines

    def test_saved_reports_are_meshtool_checks(self):
        """The saved text and JSON reports of the examples run are meshtool check's, byte for byte."""
        run = self.page.runs()[-1]
        downloads = self.out / "downloads"
        for button, name, args in (("save-text", "meshprobe-report.txt", ["check", "examples"]),
                                   ("save-json", "meshprobe-report.json", ["check", "--json", "examples"])):
            saved = downloads / name
            saved.unlink(missing_ok=True)
            run.find_element(By.CLASS_NAME, button).click()
            WebDriverWait(self.page.driver, 30).until(lambda d: saved.exists() and saved.stat().st_size > 0)
            time.sleep(0.2)
            assert saved.read_bytes() == native(self.meshtool, args, EXAMPLES.parent).stdout, name

    def test_check_files_equals_meshtool_check_json(self):
        """checkFiles on the examples is meshtool check --json run in the examples folder."""
        files = {p.relative_to(EXAMPLES).as_posix(): p.read_bytes() for p in sorted(EXAMPLES.rglob("*")) if p.is_file()}
        got = self.page.check_files(files)
        expected = json.loads(native(self.meshtool, ["check", "--json", "."], EXAMPLES).stdout.decode("utf-8"))
        assert got == expected, "page %s\nnative %s" % (json.dumps(got)[:3000], json.dumps(expected)[:3000])

    def test_dropped_files(self):
        """Files dropped on the page are checked like chosen ones."""
        before = len(self.page.runs())
        self.page.driver.execute_script("""
            const transfer = new DataTransfer();
            transfer.items.add(new File([new Uint8Array(arguments[0])], 'flagpole.3do'));
            transfer.items.add(new File(['not a scene graph'], 'notes.txt'));
            document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
            """, list((EXAMPLES / "track/shared/flagpole.3do").read_bytes()))
        WebDriverWait(self.page.driver, 60).until(lambda d: len(self.page.runs()) > before and self.page.runs()[0].find_elements(By.CLASS_NAME, "summary"))
        run = self.page.runs()[0]
        assert "Run %d: 2 files" % (before + 1) in run.text, run.text[:300]
        assert self.page.entries(run) == {"flagpole.3do": ["findings", "MIP File pole.mip not found.\nMIP File flag.mip not found.\n"]}

    def test_check_files_paths(self):
        """Paths come back as given, whatever their characters; paths that cannot be laid out are refused."""
        flagpole = (EXAMPLES / "track/shared/flagpole.3do").read_bytes()
        got = self.page.check_files({"pistes/\u00e9t\u00e9/m\u00e2t.3do": flagpole, "pistes/z.3DO": flagpole, "-v.3do": flagpole})
        assert [f["path"] for f in got["files"]] == ["-v.3do", "pistes/z.3DO", "pistes/\u00e9t\u00e9/m\u00e2t.3do"], got
        assert {f["status"] for f in got["files"]} == {"findings"}, got
        for files, message in [
            ({"/abs.3do": b""}, "a path must be relative"),
            ({"a/../b.3do": b""}, 'a path may not hold empty, "." or ".." parts'),
            ({"a": b"", "a/b.3do": b""}, "it is both a file and a folder"),
        ]:
            got = self.page.check_files(files)
            assert message in got.get("thrown", ""), (files, got)

    def test_format_error_location_and_hex(self):
        """A broken file shows meshtool's offset and node chain; the hex view marks the byte at the offset."""
        objects = EXAMPLES / "objects"
        source = (objects / "pit_building.3do").read_bytes()
        folder = self.out / "broken"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir()
        (folder / "advert.3do").write_bytes((EXAMPLES / "track/millbrook/advert.3do").read_bytes())
        (folder / "cut.3do").write_bytes(source[: len(source) // 2])
        run = self.page.choose([folder / "advert.3do", folder / "cut.3do"])
        for name in ("advert.3do", "cut.3do"):
            where = native(self.meshtool, ["validate", name], folder).stderr.decode("latin-1").strip()
            # "name:OFFSET: in node 1 X > node 3 Y: message"
            _, offset, rest = where.split(":", 2)
            chain = rest.strip().rsplit(": ", 1)[0].removeprefix("in ").replace(" > ", " \u203a ")
            entry = run.find_element(By.CSS_SELECTOR, '.file[data-path="%s"]' % name)
            assert entry.find_element(By.CLASS_NAME, "offset").text.split()[0] == offset, name
            assert entry.find_element(By.CLASS_NAME, "nodes").text == chain, (name, chain)
            marked = WebDriverWait(self.page.driver, 30).until(lambda d: entry.find_elements(By.CSS_SELECTOR, ".hex .field, .hex .end"))
            assert len(marked) == 1 and marked[0].get_attribute("data-offset") == offset, name
            data = (folder / name).read_bytes()
            if int(offset) < len(data):
                assert marked[0].text == "%02x" % data[int(offset)], name
            else:
                assert "end" in marked[0].get_attribute("class"), name

    def test_deep_nesting(self):
        """The deepest nesting the loader takes loads in the browser too, and lists as a tree."""
        folder = self.out / "deep"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir()
        (folder / "deepest.3do").write_bytes(nested_groups(1023))
        (folder / "too_deep.3do").write_bytes(nested_groups(1024))
        run = self.page.choose([folder / "deepest.3do", folder / "too_deep.3do"])
        assert self.page.entries(run) == {p.name: self.verdict(p) for p in scene_files(folder)}, self.page.entries(run)
        entry = run.find_element(By.CSS_SELECTOR, '.file[data-path="deepest.3do"]')
        self.page.driver.execute_script("arguments[0].open = true;", entry)
        entry.find_element(By.CLASS_NAME, "show-tree").click()
        WebDriverWait(self.page.driver, 60).until(lambda d: entry.find_elements(By.CLASS_NAME, "tree-view"))

    def test_bad_input(self):
        """Each bad input gets a verdict or a message, and earlier runs stay on the page."""
        folder = self.out / "bad"
        shutil.rmtree(folder, ignore_errors=True)
        (folder / "none").mkdir(parents=True)
        (folder / "none" / "readme.txt").write_text("no scene graph here\n")
        (folder / "empty.3do").write_bytes(b"")
        (folder / "noise.ptf").write_bytes(bytes(range(256)) * 64)
        with open(folder / "huge.3do", "wb") as huge:
            huge.truncate(1 << 30)
        many = folder / "many"
        many.mkdir()
        small = (EXAMPLES / "track/shared/flagpole.3do").read_bytes()
        for i in range(2000):
            (many / ("object%04d.3do" % i)).write_bytes(small)
        before = len(self.page.runs())
        cases = [
            ([folder / "none"], True, "none of these files ends in .3do or .ptf"),
            ([folder / "empty.3do"], False, None),
            ([folder / "noise.ptf"], False, None),
            ([folder / "huge.3do"], False, None),
            ([many], True, "Checked 2000 files: 0 without problems, 2000 with findings"),
        ]
        for paths, is_folder, text in cases:
            run = self.page.choose(paths, folder=is_folder, timeout=600)
            if text:
                assert text in run.text, (paths, run.text[:300])
                continue
            assert self.page.entries(run) == {paths[0].name: self.verdict(paths[0])}, (paths, self.page.entries(run))
        assert len(self.page.runs()) == before + len(cases)

    def test_no_request_leaves_the_origin(self):
        """Every request the page made went to the page's own server, for the page's own files."""
        urls = []
        for entry in self.page.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            # What the page and its worker asked for (the browser's own new-tab page is not the page's).
            if message["method"] == "Network.requestWillBeSent" and \
                    message["params"].get("documentURL", "").startswith(self.server.origin + "/"):
                urls.append(message["params"]["request"]["url"])
        foreign = [u for u in urls if not u.startswith((self.server.origin + "/", "data:", "blob:"))]
        assert urls and not foreign, foreign
        site = {"/index.html", "/page.js", "/style.css", "/worker.js", "/meshprobe.js", "/meshprobe.wasm"}
        assert set(self.server.requests) <= site, self.server.requests


    def test_opened_from_a_file(self):
        """Opened from disk, where no worker may start, the page says how to serve it (runs last: it leaves the page)."""
        self.page.driver.get((self.site / "index.html").as_uri())
        status = WebDriverWait(self.page.driver, 30).until(
            lambda d: "could not start" in d.find_element(By.ID, "status").text and d.find_element(By.ID, "status").text)
        assert "python3 -m http.server" in status, status


def run_tests(site, build, out):
    out.mkdir(parents=True, exist_ok=True)
    server = Server(site)
    profile = Path(tempfile.mkdtemp(prefix="profile.", dir=out))
    downloads = out / "downloads"
    downloads.mkdir(exist_ok=True)
    driver = start_browser(profile, downloads)
    passed = failed = 0
    try:
        tests = Tests(Page(driver, server.origin), server, build, out)
        for name in [n for n in vars(Tests) if n.startswith("test_")]:
            start = time.monotonic()
            try:
                note = getattr(tests, name)()
                passed += 1
                print("PASS %s (%.1f s)%s" % (name, time.monotonic() - start, ": " + note if note else ""), flush=True)
            except Exception:
                failed += 1
                print("FAIL %s" % name, flush=True)
                traceback.print_exc(limit=3)
    finally:
        driver.quit()
        server.close()
        shutil.rmtree(profile, ignore_errors=True)
    print("screenshot: %s" % (out / "screenshot.png"))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


def bench(site, build, out, folder, target, runs=5):
    """The page's time on a folder chosen through its input, against meshtool
    check over the same folder on one thread, and the time of the one file
    `target` in the page's worker against meshprobe on it (medians)."""
    server = Server(site)
    profile = Path(tempfile.mkdtemp(prefix="profile.", dir=out))
    driver = start_browser(profile, out)
    path = folder / target
    try:
        page = Page(driver, server.origin)
        times = {"page": [], "worker": [], "check": [], "meshprobe": []}
        for _ in range(runs):
            start = time.monotonic()
            run = page.choose([folder], folder=True, timeout=1200)
            times["page"].append(time.monotonic() - start)
            entry = run.find_element(By.CSS_SELECTOR, '.file[data-path="%s/%s"]' % (folder.name, target))
            times["worker"].append(float(entry.get_attribute("data-ms")) / 1000)
            verdict = entry.find_element(By.CLASS_NAME, "verdict").text
            driver.execute_script("document.getElementById('runs').replaceChildren();")
            start = time.monotonic()
            native(build / "meshtool", ["check", "--jobs", "1", folder.name], folder.parent)
            times["check"].append(time.monotonic() - start)
            start = time.monotonic()
            native(build / "meshprobe", [path.name], path.parent)
            times["meshprobe"].append(time.monotonic() - start)
        median = {name: sorted(values)[len(values) // 2] for name, values in times.items()}
        print("folder %s (%d scene-graph files): page %.3f s, meshtool check --jobs 1 %.3f s" % (
            folder.name, len(scene_files(folder)), median["page"], median["check"]))
        print("%s (%d bytes, page verdict: %s): in the worker %.3f s, meshprobe %.3f s" % (
            target, path.stat().st_size, verdict, median["worker"], median["meshprobe"]))
        print("medians of %d alternating runs" % runs)
    finally:
        driver.quit()
        server.close()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) == 4:
        sys.exit(run_tests(Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve(), Path(sys.argv[3]).resolve()))
    if len(sys.argv) == 7 and sys.argv[4] == "--bench":
        bench(Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve(), Path(sys.argv[3]).resolve(), Path(sys.argv[5]).resolve(), sys.argv[6])
        sys.exit(0)
    print(__doc__, file=sys.stderr)
    sys.exit(2)
