#!/usr/bin/python3
"""Times the page in one file against the browser's own read of the same files.

    bench/page.py [--runs N] [--scale S] [--small N] [--objects N] [--build DIR] [--web DIR] [--smoke]

In one headless Chromium, on two sets, in alternating runs after one of each
that is not counted: the floor (every file of the set read with
arrayBuffer(), as many at once as the page has workers) and the page (from
choosing the folder to the summary shown). The
sets: the benchmark track's folder (the track, its objects and the shared
folder, at --scale, default 0.4) and --small (default 2000) small object
files. Prints one line per set and the target, 1.3 x the floor at most,
and the time until the whole report is put together, which the page does
after it shows the summary (each run waits for it before the next starts),
then the lowest and highest ratio of a single run to the floor before it.
A third set, beside the targets, is the track's folder with --objects
(default 480) more object files in folders of its own: a track among
hundreds of objects, of which it names a few.

--build is a build folder of the bench preset (default build/bench, built
here), --web the page's build folder (default build/web, built with ./dev web).
"""

import argparse
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "web" / "tests"))
from browser_test import Page, start_browser  # noqa: E402

# A folder input of the bench's own beside the page's: the floor reads what it
# is given, as many files at once as the page has workers.
FLOOR = """
const done = arguments[arguments.length - 1];
let input = document.getElementById('bench-floor');
if (!input) {
    input = document.createElement('input');
    input.type = 'file';
    input.id = 'bench-floor';
    input.webkitdirectory = true;
    input.multiple = true;
    document.body.append(input);
}
input.onchange = async () => {
    const start = performance.now();
    const files = Array.from(input.files);
    let next = 0;
    let bytes = 0;
    const reader = async () => {
        while (next < files.length)
            bytes += (await files[next++].arrayBuffer()).byteLength;
    };
    await Promise.all(Array.from({ length: poolSize() }, reader));
    input.value = '';
    window.benchFloor = { seconds: (performance.now() - start) / 1000, files: files.length, bytes };
};
done();
"""

# The page's time from the change of its folder input to the end of the run.
PAGE = """
const done = arguments[arguments.length - 1];
const input = document.getElementById('folder-input');
const report = document.getElementById('report');
window.benchPage = null;
let start = 0;
input.addEventListener('change', () => { start = performance.now(); }, { capture: true, once: true });
const before = Number(report.dataset.runs || 0);
const watch = new MutationObserver(() => {
    if (Number(report.dataset.runs || 0) > before) {
        watch.disconnect();
        const seconds = (performance.now() - start) / 1000;
        const summary = document.getElementById('summary').textContent;
        // The whole report is put together after the summary is shown: the
        // next run starts once it is there, and its time is kept apart.
        const whole = state.report && state.report.whole ? state.report.whole.catch(() => {}) : Promise.resolve();
        whole.then(() => { window.benchPage = { seconds, summary, whole: (performance.now() - start) / 1000 }; });
    }
});
watch.observe(report, { attributes: true, attributeFilter: ['data-runs'] });
done();
"""


def wait_for(driver, name, timeout=1800):
    driver.set_script_timeout(timeout)
    return driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const poll = () => (window[arguments[0]] ? done(window[arguments[0]]) : setTimeout(poll, 5));
        poll();""", name)


def floor(driver, folder):
    driver.execute_script("window.benchFloor = null;")
    driver.execute_async_script(FLOOR)
    driver.find_element("id", "bench-floor").send_keys(str(folder))
    return wait_for(driver, "benchFloor")


def page_time(page, folder):
    page.clear()
    page.driver.execute_async_script(PAGE)
    page.driver.find_element("id", "folder-input").send_keys(str(folder))
    return wait_for(page.driver, "benchPage")


def make_sets(make_files, work, scale, small, objects=0):
    """The track's folder, a folder of `small` small object files, and with
    `objects` the track's folder again with that many more copies of its
    objects, beside the targets."""
    track = work / "track"
    (track / "tracks").mkdir(parents=True)
    subprocess.run([str(make_files), str(track / "tracks"), str(scale), "track"], check=True, capture_output=True)
    more = []
    if objects:
        crowded = work / "crowded"
        shutil.copytree(track, crowded)
        named = sorted(crowded.rglob("*.3do"))
        for i in range(objects):
            folder = crowded / ("more%d" % (i // len(named)))
            folder.mkdir(exist_ok=True)
            shutil.copyfile(named[i % len(named)], folder / named[i % len(named)].name)
        more = [("the track with %d more objects" % objects, crowded)]
    many = work / "small"
    many.mkdir()
    line = subprocess.run([str(make_files), str(work), "0.0001", "nodes"], check=True, capture_output=True, text=True).stdout
    one = Path(line.split()[1])
    for i in range(small):
        shutil.copyfile(one, many / ("object%04d.3do" % i))
    one.unlink()
    return [("track", track), ("%d small files" % small, many)], more


def size_of(folder):
    files = [p for p in folder.rglob("*") if p.is_file()]
    return len(files), sum(p.stat().st_size for p in files)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[1])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--scale", type=float, default=0.4)
    parser.add_argument("--small", type=int, default=2000)
    parser.add_argument("--objects", type=int, default=480)
    parser.add_argument("--build", type=Path)
    parser.add_argument("--web", type=Path, default=ROOT / "build" / "web")
    parser.add_argument("--smoke", action="store_true", help="one run each on small sets")
    args = parser.parse_args()
    if args.smoke:
        args.runs, args.scale, args.small, args.objects = 1, 0.01, 50, 120
    if args.build is None:
        subprocess.run(["cmake", "--preset", "bench"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "bench", "--target", "make_bench_files"], cwd=ROOT, check=True,
                       stdout=subprocess.DEVNULL)
        args.build = ROOT / "build" / "bench"
    if not (args.web / "meshprobe.html").exists():
        subprocess.run([str(ROOT / "dev"), "web"], check=True, stdout=subprocess.DEVNULL)
    work = Path(tempfile.mkdtemp(prefix="page.", dir=args.build.resolve()))
    driver = None
    status = 0
    try:
        sets, more = make_sets(args.build.resolve() / "bench" / "make_bench_files", work, args.scale, args.small,
                               args.objects)
        profile = work / "profile"
        driver = start_browser(profile, work)
        page = Page(driver, (args.web.resolve() / "meshprobe.html").as_uri())
        workers = driver.execute_script("return poolSize();")
        for name, folder in sets + more:
            times = {"floor": [], "page": [], "whole": []}
            summary = ""
            # One run of each first, not counted: the page's first run also
            # starts its workers, and the first reads of a set are the slowest.
            floor(driver, folder)
            page_time(page, folder)
            for _ in range(args.runs):
                times["floor"].append(floor(driver, folder)["seconds"])
                shown = page_time(page, folder)
                times["page"].append(shown["seconds"])
                times["whole"].append(shown["whole"])
                summary = shown["summary"]
            count, size = size_of(folder)
            floor_s, page_s = statistics.median(times["floor"]), statistics.median(times["page"])
            ratio = page_s / floor_s if floor_s > 0 else float("inf")
            # Each run's page against the floor just before it: how far one run's figure strays.
            single = [p / f for f, p in zip(times["floor"], times["page"]) if f > 0] or [ratio]
            # bench/run reads the lines of the targets, which begin "page: ".
            target = (name, folder) in sets
            print("page%s %s (%d files, %.1f MB), %d workers: floor %.3f s, page %.3f s, %.2f x the floor%s;"
                  " the whole report %.3f s; single runs %.2f to %.2f" % (
                      ":" if target else ", beside the targets:", name, count, size / 1e6, workers, floor_s, page_s,
                      ratio, " (at most 1.30)" if target else "", statistics.median(times["whole"]),
                      min(single), max(single)), flush=True)
            if not summary.startswith("Checked "):
                print("page: %s: the run ended without a summary: %r" % (name, summary), file=sys.stderr)
                status = 1
        print("page: medians of %d alternating runs in one browser" % args.runs)
    finally:
        if driver:
            driver.quit()
        shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
