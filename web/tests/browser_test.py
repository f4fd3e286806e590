#!/usr/bin/python3
"""The page in a real headless Chromium, against the native tools.

    browser_test.py WEB NATIVE_BUILD OUT          run the tests
    browser_test.py WEB NATIVE_BUILD OUT --bench FOLDER
                                                  time the page on a folder

WEB is the build folder of the page (build/web: the served site in site/,
the page in one file as meshprobe.html), NATIVE_BUILD a build folder holding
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
from selenium.webdriver.support.ui import Select, WebDriverWait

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
    def __init__(self, driver, address):
        self.driver = driver
        driver.get(address)
        driver.set_script_timeout(600)
        self.wait_ready()

    def wait_ready(self):
        self.driver.execute_async_script("window.meshprobe.ready.then(() => arguments[0]());")

    def report(self):
        return self.driver.find_element(By.ID, "report")

    def runs(self):
        return int(self.report().get_attribute("data-runs") or 0)

    def wait_run(self, before, timeout=300):
        WebDriverWait(self.driver, timeout).until(lambda d: self.runs() > before)
        return self.report()

    def choose(self, paths, folder=False, timeout=300):
        """Chooses files (or one folder) through the page's input and waits for the run to end."""
        before = self.runs()
        field = self.driver.find_element(By.ID, "folder-input" if folder else "file-input")
        field.send_keys("\n".join(str(path) for path in paths))
        return self.wait_run(before, timeout)

    def clear(self):
        self.driver.execute_script("window.meshprobe.clear();")

    def entries(self):
        """{path: (status, report text or error message)} of the set's file entries."""
        return self.driver.execute_script("""
            const result = {};
            for (const entry of document.querySelectorAll('#files .file')) {
                const report = entry.querySelector('pre.report');
                const message = entry.querySelector('.error dd');
                result[entry.dataset.path] = [entry.className.replace('file ', ''),
                    report ? report.textContent : message ? message.textContent + '\\n' : ''];
            }
            return result;""")

    def call(self, function, files, options=None):
        """window.meshprobe[function] on {path: bytes}."""
        payload = {path: list(data) for path, data in files.items()}
        return self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const files = Object.entries(arguments[1]).map(([path, bytes]) => ({ path, bytes: new Uint8Array(bytes) }));
            window.meshprobe[arguments[0]](files, arguments[2] || undefined).then(done, (error) => done({ thrown: error.message }));""",
            function, payload, options)

    def check_files(self, files, options=None):
        return self.call("checkFiles", files, options)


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


def folder_files(root, under=""):
    """{path below `under`: bytes} of every file in `root`."""
    return {(under + "/" if under else "") + p.relative_to(root).as_posix(): p.read_bytes()
            for p in sorted(root.rglob("*")) if p.is_file()}


def write_folder(folder, files):
    """`folder`, emptied, holding `files` ({path: bytes})."""
    shutil.rmtree(folder, ignore_errors=True)
    for path, data in files.items():
        (folder / path).parent.mkdir(parents=True, exist_ok=True)
        (folder / path).write_bytes(data)
    return folder


def scene_files(root):
    return sorted(p for p in root.rglob("*") if p.is_file() and p.suffix.lower() in (".3do", ".ptf"))


class Tests:
    """The served page."""

    def __init__(self, page, server, build, out):
        self.page = page
        self.server = server
        self.meshprobe = build / "meshprobe"
        self.meshtool = build / "meshtool"
        self.out = out

    def native_json(self, args, cwd):
        return json.loads(native(self.meshtool, ["check", "--json"] + args, cwd).stdout.decode("utf-8"))

    def verdict(self, path):
        """[status, report] as the page shows them, from meshprobe run in the file's folder."""
        result = native(self.meshprobe, [path.name], path.parent)
        status = "ok" if result.stdout == b"No problems found.\n" else "findings"
        if result.returncode == 255:
            status = "format-error"
        return [status, result.stdout.decode("latin-1")]

    def test_examples_match_meshprobe(self):
        """The examples folder chosen as a person would: every file's report is meshprobe's."""
        self.page.clear()
        report = self.page.choose([EXAMPLES], folder=True)
        shown = self.page.entries()
        expected = {"examples/" + p.relative_to(EXAMPLES).as_posix(): self.verdict(p) for p in scene_files(EXAMPLES)}
        assert shown == expected, "page %s\nnative %s" % (shown, expected)
        summary = report.find_element(By.CLASS_NAME, "summary").text
        assert summary.startswith("Checked %d files" % len(expected)), summary

    def test_grouped_track_report(self):
        """A track's findings in their groups; a track object links to its file's entry; the filter hides files without problems; a finding's code and its Why?"""
        entry = self.page.driver.find_element(By.CSS_SELECTOR, '.file[data-path="examples/track/millbrook/millbrook.ptf"]')
        groups = [h.text for h in entry.find_elements(By.CSS_SELECTOR, ".grouped h3")]
        assert groups == ["Missing textures (2)", "Missing track object files (2)", "Track objects with problems (4)",
                          "Missing path and audio files (2)"], groups
        links = entry.find_elements(By.CLASS_NAME, "object-link")
        assert len(links) == 4, len(links)
        links[0].click()
        target = self.page.driver.find_element(By.CSS_SELECTOR, '.file[data-path="examples/track/millbrook/crowd.3do"]')
        assert target.get_attribute("open") is not None
        self.page.driver.find_element(By.ID, "problems-only").click()
        shown = [e.get_attribute("data-path") for e in self.page.driver.find_elements(By.CSS_SELECTOR, "#files .file") if e.is_displayed()]
        assert "examples/track/millbrook/grandstand.3do" not in shown and "examples/track/millbrook/crowd.3do" in shown, shown
        self.page.driver.execute_script("window.scrollTo(0, 0);")
        self.page.driver.execute_script("arguments[0].scrollIntoView({block: 'start'});", entry)
        path = self.out / "screenshot.png"
        self.page.driver.save_screenshot(str(path))
        self.page.driver.find_element(By.ID, "problems-only").click()
        assert path.stat().st_size > 10000
        # A finding shows its code; its "Why?" opens the catalogue's meaning and action.
        finding = entry.find_element(By.CSS_SELECTOR, ".grouped li.finding")
        assert finding.find_element(By.CLASS_NAME, "code").text == "MP3001", finding.text
        finding.find_element(By.CLASS_NAME, "why").click()
        meaning = WebDriverWait(self.page.driver, 30).until(lambda d: finding.find_element(By.CLASS_NAME, "meaning"))
        assert meaning.text.startswith("A texture whose shared byte is 0 names a MIP file"), meaning.text
        assert finding.find_element(By.CLASS_NAME, "action").text.startswith("Run meshprobe from the folder of the file checked"), finding.text
        # Severity as itself, and the verdicts on what the game misses.
        assert finding.find_element(By.CLASS_NAME, "severity").text.lower() == "error", finding.text
        light = self.page.driver.find_element(By.CSS_SELECTOR, '.file[data-path="examples/track/millbrook/floodlight.3do"]')
        assert light.find_element(By.CLASS_NAME, "verdict").text == "Works, with notes", light.text
        assert light.find_element(By.CSS_SELECTOR, "li.finding.note .severity").text.lower() == "note", light.text
        assert entry.find_element(By.CLASS_NAME, "verdict").text == "Missing or broken", entry.text
        verdict = self.page.driver.find_element(By.ID, "set-verdict").text
        assert verdict == "Something that the game needs is missing or broken in 5 files.", verdict

    def test_names_as_the_game_finds_them(self):
        """A copy of the examples with files renamed in letter case and one texture moved: the page's report is
        native check's under either name rule, and the page's choice of rule checks the set again."""
        files = folder_files(EXAMPLES, "examples")
        renamed = {"examples/track/millbrook/kerb.mip": "examples/track/millbrook/KERB.MIP",
                   "examples/track/millbrook/pacecar.3do": "examples/track/millbrook/PaceCar.3do",
                   "examples/track/millbrook/asphalt.mip": "examples/track/shared/asphalt.mip"}
        for old, new in renamed.items():
            files[new] = files.pop(old)
        copy = write_folder(Path(tempfile.mkdtemp(prefix="renamed.", dir=self.out)), files)
        for names in ("windows", "exact"):
            got = self.page.check_files(files, {"names": names})
            expected = self.native_json(["--names", names, "."], copy)
            assert got == expected, "%s: page %s\nnative %s" % (names, json.dumps(got)[:3000], json.dumps(expected)[:3000])
        track = next(f for f in got["files"] if f["path"] == "examples/track/millbrook/millbrook.ptf")
        assert any(f.get("elsewhere") == "examples/track/millbrook/../shared/asphalt.mip" for f in track["findings"]), track
        # The page's own choice: a drop, then the rule changed, which checks everything again.
        self.page.clear()
        self.page.choose([copy / "examples"], folder=True)
        entry = lambda: self.page.driver.find_element(By.CSS_SELECTOR, '.file[data-path="examples/track/millbrook/millbrook.ptf"]')
        texts = [li.text for li in entry().find_elements(By.CSS_SELECTOR, "li.finding.warning")]
        assert any("kerb.mip is on disk as KERB.MIP" in t for t in texts), texts
        before = self.page.runs()
        Select(self.page.driver.find_element(By.ID, "names")).select_by_value("exact")
        self.page.wait_run(before)
        texts = [li.text for li in entry().find_elements(By.CSS_SELECTOR, "li.finding")]
        assert any("MIP File kerb.mip not found." in t for t in texts), texts
        # The examples as the tests after this one expect them.
        before = self.page.runs()
        Select(self.page.driver.find_element(By.ID, "names")).select_by_value("windows")
        self.page.wait_run(before)
        self.page.clear()
        self.page.choose([EXAMPLES], folder=True)

    def test_files_view_is_meshtool_files(self):
        """The Files view of a copy of the examples with a leftover texture lists what meshtool files --format json
        lists, the leftover among the unreferenced files; the saved list of needed files is meshtool files --needed's."""
        copy = self.out / "listed"
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(EXAMPLES, copy / "examples")
        (copy / "examples/track/millbrook/old_kerb.MIP").write_bytes(b"left over" * 10)
        self.page.clear()
        self.page.choose([copy / "examples"], folder=True)
        view = self.page.driver.find_element(By.ID, "files-view")
        before = int(view.get_attribute("data-listed") or 0)
        view.find_element(By.TAG_NAME, "summary").click()
        WebDriverWait(self.page.driver, 120).until(lambda d: int(view.get_attribute("data-listed") or 0) > before)
        shown = self.page.driver.execute_script("""
            const refs = (list) => list ? Array.from(list.children, (li) => [li.dataset.kind, li.dataset.name, li.dataset.status,
                li.dataset.path || null, li.dataset.size === undefined ? null : Number(li.dataset.size),
                li.querySelector(':scope > .by').textContent, refs(li.querySelector(':scope > ul'))]) : [];
            return {
                files: Array.from(document.querySelectorAll('#listing .graphs > li'), (li) =>
                    [li.dataset.path, Number(li.dataset.size), refs(li.querySelector(':scope > ul'))]),
                unreferenced: Array.from(document.querySelectorAll('#listing li.unreferenced'), (li) => [li.dataset.path, Number(li.dataset.size)]),
            };""")
        report = json.loads(native(self.meshtool, ["files", "--format", "json", "."], copy).stdout)

        def refs(references):
            return [[r["kind"], r["name"], r["status"], r.get("path"), r.get("size"),
                     "named by " + "; ".join("%s node %d %s" % (u["file"], u["node"], u["descriptor"]) for u in r["by"]),
                     refs(r.get("references", []))] for r in references]
        expected = {"files": [[g["path"], g["size"], refs(g["references"])] for g in report["files"]],
                    "unreferenced": [[u["path"], u["size"]] for u in report["unreferenced"]]}
        differ = [(a, b) for a, b in zip(shown["files"] + [shown["unreferenced"]], expected["files"] + [expected["unreferenced"]]) if a != b]
        assert shown == expected, "page and native differ in %s" % json.dumps(differ[:1])[:3000]
        assert ["examples/track/millbrook/old_kerb.MIP", 90] in shown["unreferenced"], shown["unreferenced"]
        statuses = {r[2] for g in shown["files"] for r in g[2]}
        assert {"found", "missing"} <= statuses, statuses
        saved = self.out / "downloads" / "needed-files.txt"
        saved.unlink(missing_ok=True)
        self.page.driver.find_element(By.ID, "save-needed").click()
        WebDriverWait(self.page.driver, 30).until(lambda d: saved.exists() and saved.stat().st_size > 0)
        time.sleep(0.2)
        needed = native(self.meshtool, ["files", "--needed", "."], copy).stdout
        assert saved.read_bytes() == needed, saved.read_text()
        view.find_element(By.TAG_NAME, "summary").click()
        self.page.clear()
        self.page.choose([EXAMPLES], folder=True)

    def test_meshtool_toml_in_the_set(self):
        """A meshtool.toml at the top of the set decides the check as it decides meshtool check's there, and the page
        shows it; one that cannot be used stops the check with check's own line."""
        folder = self.out / "configured"
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(EXAMPLES, folder)
        good = 'ignore = ["MP3001"]\nfail-on = "warning"\n[per-path-ignore]\n"track/millbrook/*.3do" = ["MP31"]\n'
        for config in (good, 'names = "both"\n', 'ignore = ["MP9"\n'):
            (folder / "meshtool.toml").write_text(config)
            got = self.page.check_files(folder_files(folder))
            result = native(self.meshtool, ["check", "--json", "."], folder)
            if config == good:
                assert got == json.loads(result.stdout), "page %s\nnative %s" % (json.dumps(got)[:3000], result.stdout[:3000])
                assert got["summary"]["ignored"] > 0, got["summary"]
            else:
                assert result.returncode == 2 and got == {"thrown": result.stderr.decode().strip()}, (got, result.stderr)
        # Dropped as a folder: the file in force and its settings, or the error and nothing checked.
        self.page.clear()
        report = self.page.choose([folder], folder=True)
        line = native(self.meshtool, ["check", "configured"], folder.parent).stderr.decode().strip()
        assert self.page.entries() == {} and report.find_element(By.ID, "message").text == line, (report.text, line)
        (folder / "meshtool.toml").write_text(good)
        self.page.clear()
        self.page.choose([folder], folder=True)
        assert self.page.driver.find_element(By.ID, "config-file").text == "configured/meshtool.toml"
        settings = self.page.driver.find_element(By.ID, "config-settings").text
        assert "ignore = MP3001  (configured/meshtool.toml)" in settings and "fail-on = warning" in settings, settings
        self.page.clear()
        self.page.choose([EXAMPLES], folder=True)

    def test_node_tree_is_the_dump(self):
        """The node tree of a loaded file shows the lines of meshtool dump --json, each at its depth."""
        entry = self.page.driver.find_element(By.CSS_SELECTOR, '.file[data-path="examples/objects/pit_building.3do"]')
        self.page.driver.execute_script("arguments[0].open = true;", entry)
        entry.find_element(By.CLASS_NAME, "show-tree").click()
        view = WebDriverWait(self.page.driver, 60).until(lambda d: entry.find_element(By.CLASS_NAME, "tree-view"))
        dump = json.loads(native(self.meshtool, ["dump", "--json", "pit_building.3do"], EXAMPLES / "objects").stdout)
        table = "\n".join("  %d: %s" % (n["index"], n["line"]) for n in dump["nodes"])
        assert view.find_element(By.TAG_NAME, "pre").get_property("textContent") == table
        WebDriverWait(self.page.driver, 30).until(lambda d: d.execute_script("""
            const closed = Array.from(arguments[0].querySelectorAll('details')).filter((d) => !d.open);
            closed.forEach((d) => { d.open = true; });
            return closed.length === 0;""", view))
        # Each line with its depth: how many tree levels hold it.
        shown = self.page.driver.execute_script("""
            const tree = arguments[0].querySelector(':scope > details:last-child');
            return Array.from(tree.querySelectorAll('summary, .leaf')).slice(1).map((node) => {
                let depth = -1;
                for (let at = node.closest('details'); at !== tree; at = at.parentElement.closest('details'))
                    ++depth;
                return [node.classList.contains('leaf') ? depth + 1 : depth, node.textContent];
            });""", view)
        assert shown == [[e["depth"], e["line"]] for e in dump["tree"]], shown

    def test_download_fixed_file(self):
        """A track whose texture was renamed on disk: the finding says the fix mends it, and the fixed file downloaded
        from its entry is meshtool fix's, byte for byte; a file with nothing to mend has no button."""
        folder = self.out / "fixable"
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(EXAMPLES / "track", folder)
        (folder / "millbrook/kerb.mip").rename(folder / "millbrook/KERB.mip")
        # The same track with bytes after its graph, which a fixed file would lose: nothing is downloaded.
        (folder / "millbrook/tail.ptf").write_bytes((folder / "millbrook/millbrook.ptf").read_bytes() + b"tail")
        self.page.clear()
        self.page.choose([folder], folder=True)
        entry = self.page.driver.find_element(By.CSS_SELECTOR, '.file[data-path="fixable/millbrook/millbrook.ptf"]')
        self.page.driver.execute_script("arguments[0].open = true;", entry)
        mended = [li.find_element(By.CLASS_NAME, "code").text for li in entry.find_elements(By.CSS_SELECTOR, ".grouped li.finding")
                  if li.find_elements(By.CSS_SELECTOR, ":scope > .fixable")]
        assert mended == ["MP3009"], mended
        clean = self.page.driver.find_element(By.CSS_SELECTOR, '.file[data-path="fixable/millbrook/grandstand.3do"]')
        assert not clean.find_elements(By.CLASS_NAME, "fix-file")
        saved = self.out / "downloads" / "millbrook.ptf"
        saved.unlink(missing_ok=True)
        entry.find_element(By.CLASS_NAME, "fix-file").click()
        WebDriverWait(self.page.driver, 60).until(lambda d: saved.exists() and saved.stat().st_size > 0)
        time.sleep(0.2)
        expected = self.out / "fixed-natively.ptf"
        result = native(self.meshtool, ["fix", "millbrook/millbrook.ptf", str(expected)], folder)
        assert result.returncode == 0, result.stderr
        assert saved.read_bytes() == expected.read_bytes()
        shown = entry.find_element(By.CLASS_NAME, "fix-result").text
        assert '"kerb.mip" -> "KERB.mip"' in shown and shown.endswith("Wrote millbrook.ptf with 1 change."), shown
        tail = self.page.driver.find_element(By.CSS_SELECTOR, '.file[data-path="fixable/millbrook/tail.ptf"]')
        self.page.driver.execute_script("arguments[0].open = true;", tail)
        tail.find_element(By.CLASS_NAME, "fix-file").click()
        WebDriverWait(self.page.driver, 60).until(lambda d: tail.find_elements(By.CLASS_NAME, "fix-result"))
        shown = tail.find_element(By.CLASS_NAME, "fix-result").text
        assert "The fixed file would lose the 4 bytes after its graph, which no load reads." in shown, shown
        assert shown.endswith("1 change to make; nothing written."), shown
        assert not (self.out / "downloads" / "tail.ptf").exists()
        self.page.clear()
        self.page.choose([EXAMPLES], folder=True)

    def test_saved_reports_are_meshtool_checks(self):
        """The saved text and JSON reports of the examples are meshtool check's, byte for byte."""
        downloads = self.out / "downloads"
        for button, name, args in (("save-text", "meshprobe-report.txt", ["check", "examples"]),
                                   ("save-json", "meshprobe-report.json", ["check", "--json", "examples"])):
            saved = downloads / name
            saved.unlink(missing_ok=True)
            self.page.driver.find_element(By.ID, button).click()
            WebDriverWait(self.page.driver, 30).until(lambda d: saved.exists() and saved.stat().st_size > 0)
            time.sleep(0.2)
            assert saved.read_bytes() == native(self.meshtool, args, EXAMPLES.parent).stdout, name

    def test_report_that_fails_to_come_together(self):
        """The summary shows before the whole report is put together; when that fails, Save report says so, and the
        next run checks the files again, for a whole report that is meshtool check's."""
        self.page.clear()
        self.page.driver.execute_script("""
            window.plainRequest = Checker.prototype.request;
            // The whole report fails once, as a worker out of memory fails it:
            // the parts' bytes went with it.
            Checker.prototype.request = function (message, transfer) {
                if (message.kind === 'assemble' && message.parts.some((part) => part.json) && !window.failedOnce) {
                    window.failedOnce = true;
                    structuredClone(transfer, { transfer });
                    return Promise.reject(new Error('Out of memory'));
                }
                return window.plainRequest.call(this, message, transfer);
            };""")
        try:
            self.page.choose([EXAMPLES], folder=True)
            text = native(self.meshtool, ["check", "examples"], EXAMPLES.parent).stdout.decode()
            assert self.page.driver.find_element(By.ID, "summary").text == text.splitlines()[-1]
            self.page.driver.find_element(By.ID, "save-json").click()
            message = self.page.driver.find_element(By.ID, "message")
            WebDriverWait(self.page.driver, 30).until(lambda d: message.text)
            assert message.text == "The report could not be saved: Out of memory", message.text
        finally:
            self.page.driver.execute_script("Checker.prototype.request = window.plainRequest; delete window.failedOnce;")
        expected = json.loads(native(self.meshtool, ["check", "--json", "examples"], EXAMPLES.parent).stdout)
        assert self.page.call("addFiles", {}) == expected

    def test_drops_add_up(self):
        """A track, then its shared folder, check as both at once; the same folder again changes nothing; Start over empties the set."""
        track = EXAMPLES / "track"
        self.page.clear()
        first = self.page.call("addFiles", folder_files(track / "millbrook", "millbrook"))
        alone = self.out / "alone"
        shutil.rmtree(alone, ignore_errors=True)
        shutil.copytree(track / "millbrook", alone / "millbrook")
        alone = self.native_json(["millbrook"], alone)
        assert first == alone, first
        both = self.native_json(["millbrook", "shared"], track)
        assert first["files"] != [f for f in both["files"] if f["path"].startswith("millbrook/")]
        before = self.page.runs()
        self.page.driver.execute_script("""
            const transfer = new DataTransfer();
            for (const [path, bytes] of Object.entries(arguments[0]))
                transfer.items.add(new File([new Uint8Array(bytes)], path.split('/').pop()));
            document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
            """, {"flagpole.3do": list((track / "shared/flagpole.3do").read_bytes())})
        self.page.wait_run(before)
        second = self.page.call("addFiles", folder_files(track / "shared", "shared"))
        dropped = self.native_json(["millbrook", "shared", "flagpole.3do"], self.copy_with(track, "flagpole.3do"))
        assert second == dropped, second
        # The whole millbrook folder again: the same paths, the same report.
        assert self.page.call("addFiles", folder_files(track / "millbrook", "millbrook")) == dropped
        self.page.driver.find_element(By.ID, "start-over").click()
        assert self.page.entries() == {} and not self.page.report().is_displayed()

    def copy_with(self, track, name):
        """A copy of the track folder with `name` from shared/ beside its folders."""
        folder = self.out / "drops"
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(track, folder)
        shutil.copy(track / "shared" / name, folder / name)
        return folder

    def many_files(self, count):
        many = self.out / ("many%d" % count)
        if not many.exists():
            many.mkdir()
            small = (EXAMPLES / "track/shared/flagpole.3do").read_bytes()
            for i in range(count):
                (many / ("object%05d.3do" % i)).write_bytes(small)
        return many

    def choose_watching(self, folder, act, timeout=120):
        """Chooses `folder`, with `act` run on the page itself each time the list changes, until it returns true:
        a script of `files`, the list (a round trip to the browser driver may take longer than the run)."""
        before = self.page.runs()
        self.page.driver.execute_script("""
            const act = (files) => {""" + act + """};
            const files = document.getElementById('files');
            const watch = new MutationObserver(() => {
                if (act(files))
                    watch.disconnect();
            });
            watch.observe(files, { childList: true, subtree: true });""")
        self.page.driver.find_element(By.ID, "folder-input").send_keys(str(folder))
        self.page.wait_run(before, timeout)

    def test_stop(self):
        """Stop ends the run at once: checked files keep their results, the rest are not checked, and the next drop checks them."""
        self.page.clear()
        many = self.many_files(1000)
        # Stop is pressed as soon as 20 files show their results.
        self.choose_watching(many, """
            if (files.querySelectorAll('.file.findings').length < 20)
                return false;
            document.getElementById('stop').click();
            return true;""", 60)
        states = [s for s, _ in self.page.entries().values()]
        assert states.count("findings") >= 20 and states.count("not-checked") > 0, (states.count("findings"), states.count("not-checked"))
        assert set(states) == {"findings", "not-checked"}, set(states)
        # An entry of a list this long gets its report when it is opened.
        opened = self.page.driver.execute_script("""
            const entry = document.querySelector('#files .file.findings');
            entry.querySelector('summary').click();
            return entry.dataset.path;""")
        assert self.page.entries()[opened] == self.verdict(many / opened.split("/")[-1]), opened
        assert "Stopped" in self.page.driver.find_element(By.ID, "progress-label").text
        summary = self.page.driver.find_element(By.ID, "summary").text
        assert summary == "Checked %d files: 0 without problems, %d with findings, 0 broken." % (
            states.count("findings"), states.count("findings")), summary
        after = self.page.call("addFiles", {"extra/flagpole.3do": (EXAMPLES / "track/shared/flagpole.3do").read_bytes()})
        assert after["summary"]["files"] == 1001 and after["summary"]["findings"] == 1001, after["summary"]
        self.page.clear()

    def test_entry_opened_while_waiting(self):
        """An entry opened while its file waits shows the file's report when it comes, and stays open: in a long list,
        whose reports are built when opened, and in a short one, which opens the entries of files with findings."""
        self.page.clear()
        many = self.many_files(1000)
        # The last entry is opened as soon as the list shows it waiting, before any part can come.
        self.choose_watching(many, """
            const waiting = files.querySelectorAll('.file.waiting');
            if (!waiting.length)
                return false;
            waiting[waiting.length - 1].open = true;
            window.openedWhileWaiting = waiting[waiting.length - 1].dataset.path;
            return true;""")
        opened = self.page.driver.execute_script("return window.openedWhileWaiting;")
        assert opened, opened
        assert self.page.entries()[opened] == self.verdict(many / opened.split("/")[-1]), opened
        self.page.clear()
        # Every entry of the examples is opened while it waits; those without problems stay open too.
        self.choose_watching(EXAMPLES, """
            const waiting = files.querySelectorAll('.file.waiting');
            if (!waiting.length)
                return false;
            waiting.forEach((entry) => { entry.open = true; });
            return true;""")
        shown = self.page.driver.execute_script("""
            return [...document.querySelectorAll('#files .file')].map((entry) => [entry.className, entry.open]);""")
        assert any(status == "file ok" for status, _ in shown), shown
        assert all(is_open for _, is_open in shown), shown
        self.page.clear()

    def test_pool_equals_one_worker(self):
        """The report of a pool of 8 workers is that of one worker, and meshtool check's."""
        files = folder_files(EXAMPLES)
        files.update({"many/" + p.name: p.read_bytes() for p in sorted(self.many_files(1000).iterdir())[:200]})
        reports = []
        for workers in (1, 8):
            self.page.driver.execute_script(
                "Object.defineProperty(navigator, 'hardwareConcurrency', { value: arguments[0], configurable: true });", workers)
            reports.append(self.page.check_files(files))
        self.page.driver.execute_script("delete navigator.hardwareConcurrency;")
        assert reports[0] == reports[1], "one worker and eight differ"
        folder = write_folder(self.out / "pool", files)
        assert reports[0] == self.native_json(["."], folder)

    def test_reads_ahead_within_their_limits(self):
        """The page's reads of a set wait for checks when the bytes read come to their limit, and a file larger than
        a worker holds goes as its File: either way every file is checked once, and the report is meshtool check's."""
        files = folder_files(EXAMPLES)
        files.update({"many/" + p.name: p.read_bytes() for p in sorted(self.many_files(1000).iterdir())[:100]})
        folder = write_folder(self.out / "reads", files)
        expected = self.native_json(["."], folder)
        for limit in ("bytesAhead", "inMemoryLimit"):
            self.page.driver.execute_script("window.plainLimit = ReadAhead[arguments[0]]; ReadAhead[arguments[0]] = 1;", limit)
            try:
                report = self.page.check_files(files)
            finally:
                self.page.driver.execute_script("ReadAhead[arguments[0]] = window.plainLimit;", limit)
            assert report == expected, (limit, report["summary"], expected["summary"])

    def test_read_up_to_a_limit(self):
        """A read of the page gives a file's bytes up to its limit, and nothing for a file larger than that, which
        then goes to its worker as its File."""
        sizes = self.page.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const big = new Blob([new Uint8Array(8 << 20).fill(7)]);
            Promise.all([readUpTo(big, 1 << 20), readUpTo(big, 8 << 20), readUpTo(new Blob([]), 0)]).then(
                (reads) => done(reads.map((read) => (read ? [read.byteLength, new Uint8Array(read)[(8 << 20) - 1]] : null))));
            """)
        assert sizes == [None, [8 << 20, 7], [0, None]], sizes

    def test_object_file_holding_a_track(self):
        """A 3DO file whose root is a track reads the track's objects in place, files that a worker is handed only
        when it reads them: without the track itself in the set, on one worker and on eight, the report is meshtool
        check's."""
        files = {path: data for path, data in folder_files(EXAMPLES / "track", "track").items() if not path.endswith(".ptf")}
        # First in the order of the report, before the objects it names are checked.
        files["track/millbrook/a_track.3do"] = (EXAMPLES / "track/millbrook/millbrook.ptf").read_bytes()
        folder = write_folder(self.out / "track_as_object", files)
        expected = self.native_json(["."], folder)
        assert any(record["path"] == "track/millbrook/a_track.3do" and record["status"] == "findings"
                   for record in expected["files"]), expected["summary"]
        for workers in (1, 8):
            self.page.driver.execute_script(
                "Object.defineProperty(navigator, 'hardwareConcurrency', { value: arguments[0], configurable: true });", workers)
            try:
                report = self.page.check_files(files)
            finally:
                self.page.driver.execute_script("delete navigator.hardwareConcurrency;")
            assert report == expected, (workers, [r for r in report.get("files", []) if r not in expected["files"]][:1])

    def test_worker_dies_in_a_batch(self):
        """A worker that dies with a batch of files fails only the file that ends a worker alone too; every other
        file of the batch is checked as meshtool check checks it, in one worker or many."""
        many = sorted(self.many_files(1000).iterdir())[:40]
        files = {"many/" + p.name: p.read_bytes() for p in many}
        deadly = "many/" + many[17].name
        folder = self.out / "batch"
        shutil.rmtree(folder, ignore_errors=True)
        (folder / "many").mkdir(parents=True)
        for p in many:
            shutil.copy(p, folder / "many" / p.name)
        expected = self.native_json(["."], folder)
        for workers in (1, 8):
            self.page.driver.execute_script("""
                Object.defineProperty(navigator, 'hardwareConcurrency', { value: arguments[1], configurable: true });
                window.plainRequest = Checker.prototype.request;
                // The worker ends, as one out of memory does, while it holds `deadly`.
                const deadly = arguments[0];
                Checker.prototype.request = function (message, transfer) {
                    const answer = window.plainRequest.call(this, message, transfer);
                    if (message.kind === 'check' && message.paths.includes(deadly))
                        this.end(new Error('Out of memory'));
                    return answer;
                };""", deadly, workers)
            try:
                report = self.page.check_files(files)
            finally:
                self.page.driver.execute_script(
                    "Checker.prototype.request = window.plainRequest; delete navigator.hardwareConcurrency;")
            by_path = {record["path"]: record for record in report["files"]}
            assert by_path.pop(deadly)["status"] == "failed", (workers, report["summary"])
            others = [record for record in expected["files"] if record["path"] != deadly]
            assert list(by_path.values()) == others, (workers, [r for r in by_path.values() if r not in others][:1], others[:1])
            assert report["summary"]["failed"] == 1 and report["summary"]["files"] == 40, report["summary"]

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
            ({"a\0b.3do": b""}, "a path may not hold a NUL character"),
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
        self.page.clear()
        self.page.choose([folder / "advert.3do", folder / "cut.3do"])
        for name in ("advert.3do", "cut.3do"):
            where = native(self.meshtool, ["validate", name], folder).stderr.decode("latin-1").strip()
            # "name:OFFSET: in node 1 X > node 3 Y: message"
            _, offset, rest = where.split(":", 2)
            chain = rest.strip().rsplit(": ", 1)[0].removeprefix("in ").replace(" > ", " \u203a ")
            entry = self.page.driver.find_element(By.CSS_SELECTOR, '.file[data-path="%s"]' % name)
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
        self.page.clear()
        self.page.choose([folder / "deepest.3do", folder / "too_deep.3do"])
        assert self.page.entries() == {p.name: self.verdict(p) for p in scene_files(folder)}, self.page.entries()
        entry = self.page.driver.find_element(By.CSS_SELECTOR, '.file[data-path="deepest.3do"]')
        self.page.driver.execute_script("arguments[0].open = true;", entry)
        entry.find_element(By.CLASS_NAME, "show-tree").click()
        WebDriverWait(self.page.driver, 60).until(lambda d: entry.find_elements(By.CLASS_NAME, "tree-view"))

    def test_bad_input(self):
        """Each bad input gets a verdict or a message."""
        folder = self.out / "bad"
        shutil.rmtree(folder, ignore_errors=True)
        (folder / "none").mkdir(parents=True)
        (folder / "none" / "readme.txt").write_text("no scene graph here\n")
        (folder / "empty.3do").write_bytes(b"")
        (folder / "noise.ptf").write_bytes(bytes(range(256)) * 64)
        with open(folder / "huge.3do", "wb") as huge:
            huge.truncate(1 << 30)
        cases = [
            ([folder / "none"], True, "none of these files ends in .3do or .ptf"),
            ([folder / "empty.3do"], False, None),
            ([folder / "noise.ptf"], False, None),
            ([folder / "huge.3do"], False, None),
            ([self.many_files(20000)], True, "Checked 20000 files: 0 without problems, 20000 with findings"),
        ]
        for paths, is_folder, text in cases:
            self.page.clear()
            report = self.page.choose(paths, folder=is_folder, timeout=900)
            if text:
                assert text in report.text, (paths, report.text[:300])
                continue
            assert self.page.entries() == {paths[0].name: self.verdict(paths[0])}, (paths, self.page.entries())
        self.page.clear()

    def test_removed_file(self):
        """A file removed from disk between choosing and checking is reported, not lost."""
        folder = self.out / "removed"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir()
        (folder / "gone.3do").write_bytes((EXAMPLES / "track/shared/flagpole.3do").read_bytes())
        self.page.clear()
        before = self.page.runs()
        self.page.driver.find_element(By.ID, "file-input").send_keys(str(folder / "gone.3do"))
        (folder / "gone.3do").unlink()
        self.page.wait_run(before)
        [(state, _)] = self.page.entries().values()
        assert state in ("findings", "failed", "format-error"), state

    def test_no_request_leaves_the_origin(self):
        """Every request the page made went to the page's own server, for the page's own files."""
        urls = []
        for entry in self.page.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            # What the page and its workers asked for (the browser's own new-tab page is not the page's).
            if message["method"] == "Network.requestWillBeSent" and \
                    message["params"].get("documentURL", "").startswith(self.server.origin + "/"):
                urls.append(message["params"]["request"]["url"])
        foreign = [u for u in urls if not u.startswith((self.server.origin + "/", "data:", "blob:"))]
        assert urls and not foreign, foreign
        site = {"/" + p.name for p in (self.server.root).iterdir()}
        assert set(self.server.requests) <= site, self.server.requests

    def test_served_page_opened_from_a_file(self):
        """The served page opened from disk, where its worker may not start, points to the page in one file (runs last: it leaves the page)."""
        self.page.driver.get((self.server.root / "index.html").as_uri())
        status = WebDriverWait(self.page.driver, 30).until(
            lambda d: "could not start" in d.find_element(By.ID, "status").text and d.find_element(By.ID, "status").text)
        assert "meshprobe.html" in status, status


class SingleFileTests:
    """The page in one file, opened from a file: address."""

    def __init__(self, driver, page_file, build):
        self.driver = driver
        self.page_file = page_file
        self.meshtool = build / "meshtool"
        driver.get_log("performance")
        self.page = Page(driver, page_file.as_uri())

    def test_check_files_equals_meshtool_check_json(self):
        """checkFiles on the examples is meshtool check --json run in the examples folder."""
        got = self.page.check_files(folder_files(EXAMPLES))
        expected = json.loads(native(self.meshtool, ["check", "--json", "."], EXAMPLES).stdout.decode("utf-8"))
        assert got == expected, "page %s\nnative %s" % (json.dumps(got)[:3000], json.dumps(expected)[:3000])

    def test_requests_nothing_but_itself(self):
        """The page, its workers and their module asked for the page's own file alone."""
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] in ("Network.requestWillBeSent", "Network.webSocketCreated"):
                urls.append(message["params"].get("request", {}).get("url") or message["params"].get("url"))
        page = self.page_file.as_uri()
        assert page in urls, urls
        assert all(u == page or u.startswith("blob:") for u in urls), [u[:100] for u in urls]
        errors = [e["message"][:200] for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
        assert not errors, errors

    def test_without_webassembly(self):
        """A browser without WebAssembly gets a clear message."""
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": "delete window.WebAssembly;"})
        self.driver.get(self.page_file.as_uri())
        status = WebDriverWait(self.driver, 30).until(
            lambda d: "could not start" in d.find_element(By.ID, "status").text and d.find_element(By.ID, "status").text)
        assert "does not run WebAssembly" in status, status


def run_suite(suite, passed_failed):
    for name in [n for n in vars(type(suite)) if n.startswith("test_")]:
        start = time.monotonic()
        try:
            note = getattr(suite, name)()
            passed_failed[0] += 1
            print("PASS %s (%.1f s)%s" % (name, time.monotonic() - start, ": " + note if note else ""), flush=True)
        except Exception:
            passed_failed[1] += 1
            print("FAIL %s" % name, flush=True)
            traceback.print_exc(limit=3)


def run_tests(web, build, out):
    out.mkdir(parents=True, exist_ok=True)
    server = Server(web / "site")
    profile = Path(tempfile.mkdtemp(prefix="profile.", dir=out))
    downloads = out / "downloads"
    downloads.mkdir(exist_ok=True)
    counts = [0, 0]
    driver = start_browser(profile, downloads)
    try:
        run_suite(SingleFileTests(driver, web / "meshprobe.html", build), counts)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    driver = start_browser(profile, downloads)
    try:
        run_suite(Tests(Page(driver, server.origin + "/index.html"), server, build, out), counts)
    finally:
        driver.quit()
        server.close()
        shutil.rmtree(profile, ignore_errors=True)
    print("screenshot: %s" % (out / "screenshot.png"))
    print("%d passed, %d failed" % tuple(counts))
    return 1 if counts[1] else 0


def bench(web, build, out, folder, runs=3):
    """The page in one file, from choosing `folder` to its summary, against
    meshtool check --jobs N over the same folder, N the page's pool size
    (medians of alternating runs)."""
    profile = Path(tempfile.mkdtemp(prefix="profile.", dir=out))
    driver = start_browser(profile, out)
    try:
        page = Page(driver, (web / "meshprobe.html").as_uri())
        jobs = driver.execute_script("return Math.max(1, Math.min(navigator.hardwareConcurrency || 1, 8));")
        times = {"page": [], "check": []}
        for _ in range(runs):
            page.clear()
            start = time.monotonic()
            page.choose([folder], folder=True, timeout=1200)
            times["page"].append(time.monotonic() - start)
            start = time.monotonic()
            native(build / "meshtool", ["check", "--jobs", str(jobs), folder.name], folder.parent)
            times["check"].append(time.monotonic() - start)
        median = {name: sorted(values)[len(values) // 2] for name, values in times.items()}
        print("folder %s (%d scene-graph files), %d workers: page %.3f s, meshtool check --jobs %d %.3f s, ratio %.2f" % (
            folder.name, len(scene_files(folder)), jobs, median["page"], jobs, median["check"],
            median["page"] / median["check"]))
        print("medians of %d alternating runs" % runs)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) == 4:
        sys.exit(run_tests(Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve(), Path(sys.argv[3]).resolve()))
    if len(sys.argv) == 6 and sys.argv[4] == "--bench":
        bench(Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve(), Path(sys.argv[3]).resolve(), Path(sys.argv[5]).resolve())
        sys.exit(0)
    print(__doc__, file=sys.stderr)
    sys.exit(2)
