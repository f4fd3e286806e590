// The page: collects dropped or chosen files with their relative paths into
// one set, has the pool check them, and shows each file's verdict as it
// arrives, in the order of check's report. A later drop adds to the set and
// checks again what it can change; "Start over" empties it.
'use strict';

state.set = new FileSet();

// Adds files to the page's set and checks what they change; resolves to
// the report of the whole set. A drop during a run waits for the run.
function addToPage(files) {
    const done = state.runs.then(() => runOnPage(files));
    state.runs = done.catch(() => {});
    return done;
}

// While a run checks, the list and the progress change at most this often (ms).
const kShowEvery = 100;

// Ends a run: its count for those who wait for one.
function ended(result) {
    byId('report').dataset.runs = ++state.finished;
    return result;
}

async function runOnPage(files) {
    const set = state.set;
    const label = byId('progress-label');
    const progress = byId('progress');
    byId('report').hidden = false;
    byId('message').textContent = '';
    try {
        checkLayout(files, set.files.keys());
    } catch (error) {
        byId('message').textContent = error.message;
        throw error;
    }
    const again = set.add(files);
    layOut(set, set.files.size);
    byId('message').textContent = await set.plan();
    const targets = set.targets;
    byId('set-heading').textContent = plural(set.files.size, 'file', 'files') + ' in the set, ' +
        plural(targets.length, 'scene-graph file', 'scene-graph files');
    state.order = targets;
    // The set's meshtool.toml decides the check; another one (or other
    // settings shown) means every file is checked again.
    const config = targets.length ? await configuration(set) : { file: '' };
    const configText = JSON.stringify(config);
    if (set.configText !== undefined && set.configText !== configText) {
        for (const path of targets)
            again.add(path);
        set.parts.clear();
    }
    set.configText = configText;
    showConfiguration(config);
    markListingOld();
    if (config.error) {
        // Nothing is checked with a configuration that cannot be used.
        byId('message').textContent = config.error;
        set.parts.clear();
        state.entries = new Map();
        byId('files').replaceChildren();
        byId('summary').textContent = '';
        byId('set-verdict').textContent = '';
        byId('actions').hidden = true;
        state.report = null;
        return ended(null);
    }
    const toCheck = targets.filter((path) => again.has(path));
    state.run = RunState.Checking;
    let done = 0;
    // The entries and the progress change at most every kShowEvery ms, with
    // every part that came since the last change: a change each frame took
    // the page's thread a fifth of a run of thousands of small files.
    let shown = [];
    let timer = 0;
    let shownAt = 0;
    const show = () => {
        timer = 0;
        shownAt = performance.now();
        for (const path of shown)
            setEntry(path);
        shown = [];
        progress.value = done;
        label.textContent = 'Checked ' + done + ' of ' + toCheck.length + '\u2026';
    };
    // The first files are being read while the entries are made, which takes
    // thousands of files a while; no part comes before they are.
    const checking = checkOnPool(set, toCheck, (parts) => {
        done += parts.length;
        for (const part of parts)
            shown.push(part.path);
        timer = timer || setTimeout(show, Math.max(0, shownAt + kShowEvery - performance.now()));
    }, state.names, state.validate);
    showEntries(again);
    progress.max = Math.max(1, toCheck.length);
    progress.value = 0;
    progress.hidden = false;
    byId('stop').hidden = false;
    byId('actions').hidden = true;
    label.textContent = 'Checking ' + plural(toCheck.length, 'file', 'files') + ' on ' + plural(Math.min(poolSize(), toCheck.length), 'worker', 'workers') + '\u2026';
    const finished = await checking;
    if (timer) {
        clearTimeout(timer);
        show();
    }
    progress.hidden = true;
    byId('stop').hidden = true;
    if (!finished) {
        for (const path of state.order) {
            if (!set.parts.has(path))
                setEntry(path);
        }
    }
    const result = await report(set);
    state.report = result;
    label.textContent = finished ? '' : 'Stopped: ' + plural(done, 'file', 'files') + ' of ' + toCheck.length +
        ' checked; the rest are marked as not checked. The report below covers the files checked.';
    byId('set-verdict').textContent = result.view.verdict;
    byId('set-verdict').className = 'set-verdict ' + (result.view.needsFixing ? 'needs-fixing' : 'works');
    byId('summary').textContent = result.view.summary;
    byId('actions').hidden = false;
    if (byId('files-view').open)
        await showListing();
    return ended(result);
}

// Saves the last report in one of its forms ('json' or 'text'), once it is
// put together.
async function saveReport(name, form, type) {
    const report = state.report;
    try {
        save(name, (await report.whole)[form], type);
    } catch (error) {
        byId('message').textContent = 'The report could not be saved: ' + error.message;
    }
}

function startOver() {
    stop();
    state.set = new FileSet();
    state.entries = new Map();
    state.order = [];
    state.report = null;
    byId('files').replaceChildren();
    byId('summary').textContent = '';
    byId('set-verdict').textContent = '';
    byId('progress-label').textContent = '';
    byId('message').textContent = '';
    byId('report').hidden = true;
    showConfiguration({ file: '' });
    markListingOld();
}

function setUp() {
    const status = byId('status');
    window.meshprobe.ready.then(
        () => {
            status.textContent = 'Ready: drops add up to one set.';
            setTimeout(() => startPool(), 0);
        },
        (error) => { status.textContent = 'The checker could not start: ' + error.message; });
    const take = (files) => addToPage(files).catch(() => {});
    for (const id of ['folder-input', 'file-input']) {
        const input = byId(id);
        input.addEventListener('change', () => {
            const files = fromInput(input);
            input.value = '';
            take(files);
        });
    }
    const drop = byId('drop');
    drop.addEventListener('dragover', (event) => {
        event.preventDefault();
        drop.classList.add('over');
    });
    drop.addEventListener('dragleave', () => drop.classList.remove('over'));
    drop.addEventListener('drop', async (event) => {
        event.preventDefault();
        drop.classList.remove('over');
        take(await fromDrop(event.dataTransfer));
    });
    byId('stop').onclick = stop;
    // Every file is checked again when a choice changes.
    const checkAgain = () => {
        if (state.set.targets.length) {
            state.set.parts.clear();
            take([]);
        }
    };
    byId('names').addEventListener('change', (event) => {
        state.names = event.target.value;
        checkAgain();
    });
    byId('validate').addEventListener('change', (event) => {
        state.validate = event.target.checked;
        checkAgain();
    });
    byId('start-over').onclick = startOver;
    byId('problems-only').addEventListener('change', (event) => {
        byId('files').classList.toggle('problems-only', event.target.checked);
    });
    byId('save-json').onclick = () => saveReport('meshprobe-report.json', 'json', 'application/json');
    byId('save-text').onclick = () => saveReport('meshprobe-report.txt', 'text', 'text/plain');
    byId('files-view').addEventListener('toggle', () => {
        if (byId('files-view').open)
            showListing();
    });
    byId('save-needed').onclick = () => save('needed-files.txt', state.listing.needed, 'text/plain');
}

setUp();
