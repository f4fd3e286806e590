// The page: collects dropped or chosen files with their relative paths into
// one set, has a pool of workers check them, and shows each file's verdict
// as it arrives, in the order of check's report. A later drop adds to the
// set and checks again what it can change; "Start over" empties it.
'use strict';

// ---- The workers ---------------------------------------------------------------

// Why the checker cannot start here, or null.
function startProblem() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function')
        return 'this browser does not run WebAssembly, which the checker is built as. Open the page in a ' +
            'current Chromium, Edge or Firefox, with WebAssembly allowed.';
    if (typeof Worker !== 'function')
        return 'this browser does not run Web Workers, which the checker runs in.';
    return null;
}

// The worker's script: in the page that is one file, from the page itself.
let workerUrl = null;
function workerScript() {
    if (workerUrl)
        return workerUrl;
    const embedded = document.getElementById('worker-source');
    workerUrl = embedded ? URL.createObjectURL(new Blob([embedded.textContent], { type: 'text/javascript' })) : 'worker.js';
    return workerUrl;
}

// The WebAssembly, compiled once for every worker, when the page carries it
// (the page in one file); null when each worker's module fetches its own.
let compiledModule = null;
function moduleToShare() {
    const embedded = document.getElementById('module-wasm');
    if (!embedded)
        return null;
    if (!compiledModule) {
        const text = atob(embedded.textContent.trim());
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; ++i)
            bytes[i] = text.charCodeAt(i);
        compiledModule = new WebAssembly.Module(bytes);
    }
    return compiledModule;
}

// One worker and its module, behind one request function. A worker that
// dies (out of memory outside its module) fails what it was asked and is
// marked dead, for the pool to replace.
class Checker {
    constructor() {
        this.pending = new Map();
        this.nextId = 1;
        this.dead = null;
        this.version = 0;
        try {
            this.worker = new Worker(workerScript());
        } catch (error) {
            // The served page opened from a file: browsers start its worker
            // only when it comes from a server.
            this.dead = new Error('its worker did not start (' + error.message + '). Open meshprobe.html, the page ' +
                'in one file, or serve this page\'s folder, for example with "python3 -m http.server 8000" run ' +
                'in it, and open http://127.0.0.1:8000/.');
            return;
        }
        this.worker.onmessage = (event) => {
            const message = event.data;
            const waiting = this.pending.get(message.id);
            if (!waiting)
                return;
            this.pending.delete(message.id);
            if (message.kind === 'result')
                waiting.resolve(message.value);
            else
                waiting.reject(new Error(message.message));
        };
        this.worker.postMessage({ kind: 'start', wasm: moduleToShare() });
        this.worker.onerror = (event) => {
            event.preventDefault();
            this.end(new Error('The checker stopped: ' + (event.message || 'the worker failed') + '.'));
        };
    }

    request(message) {
        if (this.dead)
            return Promise.reject(this.dead);
        return new Promise((resolve, reject) => {
            const id = this.nextId++;
            this.pending.set(id, { resolve, reject });
            this.worker.postMessage(Object.assign({ id }, message));
        });
    }

    end(reason) {
        this.dead = this.dead || reason;
        for (const waiting of this.pending.values())
            waiting.reject(reason);
        this.pending.clear();
        if (this.worker)
            this.worker.terminate();
    }
}

const problem = startProblem();
// Puts reports together, orders paths and lists node trees; never holds a set.
let service = problem ? null : new Checker();
let pool = [];

function poolSize() {
    return Math.max(1, Math.min(navigator.hardwareConcurrency || 1, 8));
}

const decoder = new TextDecoder('utf-8');

// A path of the report (each byte of the name a character, as meshtool
// writes it) as it was given: names arrive from the browser as text.
function givenPath(printed) {
    try {
        return decodeURIComponent(escape(printed));
    } catch {
        return printed;
    }
}

function isSceneGraphFile(path) {
    return /\.(3do|ptf)$/i.test(path);
}

// ---- A set of files and its check ------------------------------------------------

let setVersions = 0;
let stopping = null;
// Runs, one after another: a drop during a run waits for it.
let runs = Promise.resolve();

// Files by path, and what the check of each scene-graph file among them gave.
class FileSet {
    constructor() {
        this.files = new Map();
        this.parts = new Map();
        this.version = ++setVersions;
        this.order = [];
    }

    // Adds `files`, each replacing one at its path; returns the paths to
    // check again. A file at a new path can change only the reports that miss
    // something (each name is looked for at one place); a file that replaces
    // another can change any report that names it.
    add(files) {
        let replaced = false;
        const again = new Set();
        for (const file of files) {
            replaced = replaced || this.files.has(file.path);
            this.files.set(file.path, file);
            if (isSceneGraphFile(file.path))
                again.add(file.path);
        }
        // And what was not checked yet (a stopped run), or did not end in a
        // report (a worker that stopped).
        for (const path of this.targets()) {
            const part = this.parts.get(path);
            if (replaced || !part || part.status !== 0)
                again.add(path);
        }
        for (const path of again)
            this.parts.delete(path);
        this.version = ++setVersions;
        return again;
    }

    targets() {
        return Array.from(this.files.keys()).filter(isSceneGraphFile);
    }
}

// The paths in the order of check's report.
async function ordered(paths) {
    return service.request({ kind: 'order', paths });
}

// A worker of the pool with `set` laid out, for what is asked of the whole set.
function workerFor(set) {
    if (!pool.length)
        pool.push(new Checker());
    const checker = pool[0];
    if (checker.version !== set.version) {
        checker.request({ kind: 'files', files: Array.from(set.files.values()) }).catch(() => {});
        checker.version = set.version;
    }
    return checker;
}

// The meshtool.toml that the module finds in `set` and applies to its
// checks: {file, settings} as it shows them, or {file, error} when the file
// cannot be used.
async function configuration(set, names = page.names, validate = page.validate) {
    return workerFor(set).request({ kind: 'config', names, validate });
}

// Checks `paths` of `set` on the pool, handing each part to `onPart` as it
// comes. Ends early when `stop` is called; the paths not reached stay
// without a part.
async function checkOnPool(set, paths, onPart, onStart = () => {}, names = page.names, validate = page.validate) {
    // The largest files first (a stable sort: the rest in the order given), so
    // that a big track does not start last while the other workers stand
    // idle. Each entry still shows in its place in path order.
    const bytes = (path) => (set.files.has(path) ? set.files.get(path).blob.size : 0);
    const queue = paths.slice().sort((a, b) => bytes(b) - bytes(a));
    const files = Array.from(set.files.values());
    const size = Math.min(poolSize(), Math.max(1, queue.length));
    while (pool.length < size)
        pool.push(new Checker());
    stopping = false;
    const work = async (slot) => {
        while (queue.length && !stopping) {
            let checker = pool[slot];
            if (checker.version !== set.version) {
                checker.request({ kind: 'files', files }).catch(() => {});
                checker.version = set.version;
            }
            const path = queue.shift();
            onStart(path);
            let part;
            try {
                part = await checker.request({ kind: 'check', path, names, validate });
            } catch (error) {
                if (stopping)
                    return;
                // The worker died with the file: a fresh one for the rest,
                // which also writes this file's part.
                if (pool[slot] === checker) {
                    pool[slot] = new Checker();
                    pool[slot].request({ kind: 'files', files }).catch(() => {});
                    pool[slot].version = set.version;
                }
                checker = pool[slot];
                part = await checker.request({ kind: 'failed', path, message: /memory/i.test(error.message) ?
                    'Not enough memory to load the file.' : error.message });
            }
            part.path = path;
            set.parts.set(path, part);
            onPart(part);
        }
    };
    // Two requests in flight per worker: the next file is waiting in the
    // worker when one ends, rather than a round trip through the page away.
    await Promise.all(Array.from({ length: 2 * size }, (_, i) => work(i % size)));
    const wasStopped = stopping;
    stopping = null;
    return !wasStopped;
}

// Ends the run at once: the pool's workers are ended, with what they hold.
function stop() {
    if (stopping !== false)
        return;
    stopping = true;
    for (const checker of pool)
        checker.end(new Error('Stopped.'));
    pool = [];
}

// check's report on what `set` holds checked: {json, text} as bytes, and the
// JSON as an object whose paths are as given.
async function report(set) {
    const parts = Array.from(set.parts.values(), (part) => ({ path: part.path, status: part.status, packed: part.packed, json: part.json, text: part.text }));
    const assembled = await service.request({ kind: 'assemble', parts });
    const object = JSON.parse(decoder.decode(assembled.json));
    for (const record of object.files)
        record.path = givenPath(record.path);
    return { json: assembled.json, text: assembled.text, status: assembled.status, object };
}

// ---- The scripting interface --------------------------------------------------

// Why a path cannot be laid out in a folder, or null when it can.
function pathProblem(path, seen) {
    if (typeof path !== 'string' || path === '')
        return 'a path must be a non-empty string';
    if (path.startsWith('/'))
        return 'a path must be relative';
    if (path.split('/').some((part) => part === '' || part === '.' || part === '..'))
        return 'a path may not hold empty, "." or ".." parts';
    if (seen.has(path))
        return 'the path is given twice';
    return null;
}

// `files` laid out over `existing` paths: refused when a path cannot be, or
// is a file and a folder at once.
function checkLayout(files, existing = []) {
    const seen = new Set();
    const folders = new Set();
    const paths = new Set(existing);
    for (const file of files) {
        const problem = pathProblem(file.path, seen);
        if (problem)
            throw new Error('Cannot lay out "' + file.path + '": ' + problem + '.');
        seen.add(file.path);
        paths.add(file.path);
    }
    for (const path of paths) {
        const parts = path.split('/');
        for (let i = 1; i < parts.length; ++i)
            folders.add(parts.slice(0, i).join('/'));
    }
    for (const path of paths) {
        if (folders.has(path))
            throw new Error('Cannot lay out "' + path + '": it is both a file and a folder.');
    }
}

function asBlobs(files, name) {
    if (!Array.isArray(files))
        throw new TypeError(name + ' takes an array of {path, bytes}.');
    for (const file of files) {
        if (!file || !(file.bytes instanceof Uint8Array))
            throw new TypeError('Each file needs a path and its bytes as a Uint8Array.');
    }
    return files.map((file) => ({ path: file.path, blob: new Blob([file.bytes]) }));
}

window.meshprobe = {
    // Resolves once the WebAssembly module can check files.
    ready: service ? service.request({ kind: 'ready' }).then(() => undefined) : Promise.reject(new Error(problem)),

    // The report of `meshtool check --json` for a folder holding exactly
    // `files` ([{path, bytes: Uint8Array}]) at their paths, with
    // `options.names` ('windows' or 'exact') as --names and
    // `options.validate` as --validate, or the page's choices. The page's
    // own set is left as it is.
    async checkFiles(files, options = {}) {
        const blobs = asBlobs(files, 'checkFiles');
        checkLayout(blobs);
        await window.meshprobe.ready;
        const set = new FileSet();
        set.add(blobs);
        const done = runs.then(async () => {
            const config = await configuration(set, options.names || page.names,
                options.validate === undefined ? page.validate : options.validate);
            if (config.error)
                throw new Error(config.error);
            await checkOnPool(set, await ordered(set.targets()), () => {}, () => {}, options.names || page.names,
                options.validate === undefined ? page.validate : options.validate);
            return (await report(set)).object;
        });
        runs = done.catch(() => {});
        return done;
    },

    // Adds `files` to the page's set as a drop does; resolves to the report
    // of the whole set after the addition.
    async addFiles(files) {
        const blobs = asBlobs(files, 'addFiles');
        checkLayout(blobs, page.set.files.keys());
        await window.meshprobe.ready;
        return (await addToPage(blobs)).object;
    },

    // Empties the page's set, as "Start over" does.
    clear() {
        startOver();
    },
};

// ---- Collecting files ------------------------------------------------------------

function fromInput(input) {
    return Array.from(input.files, (file) => ({ path: file.webkitRelativePath || file.name, blob: file }));
}

// The files of a drop, folders walked, each with its path from the dropped item.
async function fromDrop(dataTransfer) {
    const entries = Array.from(dataTransfer.items || [])
        .map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null))
        .filter(Boolean);
    if (entries.length === 0)
        return Array.from(dataTransfer.files, (file) => ({ path: file.name, blob: file }));
    const files = [];
    const visit = async (entry, prefix) => {
        const path = prefix + entry.name;
        if (entry.isFile) {
            files.push({ path, blob: await new Promise((resolve, reject) => entry.file(resolve, reject)) });
            return;
        }
        const reader = entry.createReader();
        for (;;) {
            const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
            if (batch.length === 0)
                break;
            for (const child of batch)
                await visit(child, path + '/');
        }
    };
    for (const entry of entries)
        await visit(entry, '');
    return files;
}

// ---- Showing a run ------------------------------------------------------------------

function element(tag, attributes = {}, ...children) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes))
        node.setAttribute(name, value);
    for (const child of children)
        node.append(child);
    return node;
}

function plural(count, one, many) {
    return count + ' ' + (count === 1 ? one : many);
}

// The gravest severity among `findings` and the lines of their track
// objects: 'error', 'warning', 'note', or null for none.
function gravest(findings) {
    const order = ['note', 'warning', 'error'];
    let worst = -1;
    for (const finding of findings) {
        const severity = finding.kind !== 'track-object' ? severityOf(finding.code) :
            finding.error ? 'error' : gravest(finding.findings || []);
        worst = Math.max(worst, order.indexOf(severity));
    }
    return worst < 0 ? null : order[worst];
}

// Whether the game has what it needs of the file: nothing missing or broken
// means that only warnings and notes remain.
function needsFixing(record) {
    return record.status === 'format-error' || record.status === 'failed' ||
        (record.status === 'findings' && gravest(record.findings) === 'error');
}

function verdict(record) {
    switch (record.status) {
    case 'ok':
        return 'No problems';
    case 'findings': {
        const severity = gravest(record.findings);
        return severity === 'error' ? 'Missing or broken' : severity === 'warning' ? 'Works, with warnings' : 'Works, with notes';
    }
    case 'format-error':
        return 'Format error';
    default:
        return 'Failed';
    }
}

// `bytes` as the tool wrote them, saved under `name`.
function save(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const link = element('a', { href: url, download: name });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function hex(value, width) {
    return value.toString(16).padStart(width, '0');
}

// The bytes around a format error's offset, the failing field's first byte
// marked; at the end of the file the mark stands after the last byte.
async function hexView(blob, offset) {
    const before = 64;
    const start = Math.max(0, Math.floor(offset / 16) * 16 - before);
    const end = Math.min(blob.size, start + before + 64 + 16);
    const bytes = new Uint8Array(await blob.slice(start, end).arrayBuffer());
    const view = element('div', { class: 'hex' });
    for (let row = start; row < Math.max(end, offset + 1); row += 16) {
        const cells = element('span');
        let text = '';
        for (let at = row; at < row + 16; ++at) {
            if (at >= end && at !== offset)
                break;
            const byte = element('b', { 'data-offset': String(at) }, at < end ? hex(bytes[at - start], 2) : '\u2038');
            if (at === offset)
                byte.className = at < end ? 'field' : 'end';
            cells.append(byte);
            if (at < end)
                text += bytes[at - start] >= 0x20 && bytes[at - start] < 0x7f ? String.fromCharCode(bytes[at - start]) : '.';
        }
        view.append(element('div', { class: 'row' }, element('span', { class: 'at' }, hex(row, 8)), cells, element('span', {}, text)));
        if (row >= end)
            break;
    }
    const legend = offset < blob.size ?
        'Bytes ' + start + ' to ' + (end - 1) + ' of ' + blob.size + '; the marked byte at ' + offset + ' (0x' + hex(offset, 0) + ') starts the failing field.' :
        'The last bytes of the file (' + blob.size + ' bytes); the mark stands where the file ends.';
    return element('div', {}, view, element('div', { class: 'hex-legend' }, legend));
}

function errorBlock(record, blob) {
    const error = record.error || { message: record.report.trim() };
    const list = element('dl', {}, element('dt', {}, 'Message'), element('dd', {}, error.message));
    if (error.code)
        list.append(element('dt', {}, 'Code'), explained(element('dd', {}), error.code, ''));
    const block = element('div', { class: 'error' }, list);
    if (error.offset !== undefined) {
        list.append(element('dt', {}, 'Byte offset'), element('dd', { class: 'offset' }, error.offset + ' (0x' + hex(error.offset, 0) + ')'));
        const chain = (error.nodes || []).map((node) => 'node ' + node.index + ' ' + node.descriptor).join(' \u203a ');
        list.append(element('dt', {}, 'Nodes being read'), element('dd', { class: 'nodes' }, chain || '(none: the container itself)'));
        if (blob)
            hexView(blob, error.offset).then((view) => block.append(view), () => {});
    }
    return block;
}

// The node tree of `meshtool dump --json`: the table, then the tree, each
// node's children built when it is first opened, at most a thousand at a time.
function treeView(dump) {
    const container = element('div', { class: 'tree-view' });
    const table = dump.nodes.map((node) => '  ' + node.index + ': ' + node.line).join('\n');
    container.append(element('details', {}, element('summary', {}, 'Node table (' + dump.nodes.length + ' entries)'),
        element('pre', {}, table)));
    const nodes = dump.tree.map((entry) => {
        const node = entry.node === null ? null : dump.nodes[entry.node];
        let text = 'null';
        if (node && entry.first === false)
            text = '-> ' + node.index + ' (see above)';
        else if (node)
            text = node.index + ' ' + node.descriptor + (node.name ? ' "' + node.name + '"' : '');
        else if (entry.first !== undefined)
            text = '?';
        return { depth: entry.depth, text };
    });
    // The end of each node's subtree, found with a stack in one pass.
    const end = new Array(nodes.length).fill(nodes.length);
    const open = [];
    nodes.forEach((node, i) => {
        while (open.length && nodes[open[open.length - 1]].depth >= node.depth)
            end[open.pop()] = i;
        open.push(i);
    });
    const addChildren = (into, first, stop) => {
        let shown = 0;
        for (let i = first; i < stop; i = end[i]) {
            if (shown++ === 1000) {
                const more = element('button', {}, 'Show more');
                more.onclick = () => {
                    more.remove();
                    addChildren(into, i, stop);
                };
                into.append(more);
                return;
            }
            if (end[i] === i + 1) {
                into.append(element('div', { class: 'leaf' }, nodes[i].text));
                continue;
            }
            const details = element('details', {}, element('summary', {}, nodes[i].text));
            const from = i + 1;
            const to = end[i];
            details.addEventListener('toggle', () => {
                if (details.open && details.children.length === 1)
                    addChildren(details, from, to);
            });
            into.append(details);
        }
    };
    const tree = element('details', { open: '' }, element('summary', {}, 'Tree'));
    addChildren(tree, 0, nodes.length);
    container.append(tree);
    return container;
}

// A file's findings by what they are about, for a track the groups a track
// maker works through; each with its code and explanation.
const groups = [
    [['invalid-root', 'no-visual-geometry'], 'The root node'],
    [['missing-mip'], 'Missing textures'],
    [['missing-3do'], 'Missing track object files'],
    [['track-object'], 'Track objects with problems'],
    [['missing-path', 'missing-audio'], 'Missing path and audio files'],
    [['name-case'], 'Found in other letter case'],
    [['inconsistent'], 'Inconsistent nodes'],
];

// The catalogue of messages compiled into the module, read from it once
// when a "Why?" is first opened: each entry by its code.
let catalogue = null;

function catalogueEntries() {
    if (!catalogue) {
        catalogue = service.request({ kind: 'catalogue' }).then((document) =>
            new Map(document.messages.map((entry) => [entry.code, entry])));
        catalogue.catch(() => { catalogue = null; });
    }
    return catalogue;
}

function catalogueEntry(code) {
    return catalogueEntries().then((entries) => entries.get(code));
}

// Each code's severity, read before a report is first shown.
let severities = new Map();

async function loadSeverities() {
    if (severities.size === 0)
        severities = new Map(Array.from(await catalogueEntries(), ([code, entry]) => [code, entry.severity]));
}

function severityOf(code) {
    return severities.get(code) || 'error';
}

// `line` after its severity and code, with a "Why?" that opens the code's
// meaning and action, and `notes` on where the file is.
function explained(item, code, line, notes = [], severity = severityOf(code)) {
    if (!code) {
        item.append(line);
        return item;
    }
    item.classList.add(severity);
    const why = element('details', { class: 'why' }, element('summary', {}, 'Why?'));
    why.addEventListener('toggle', async () => {
        if (!why.open || why.dataset.filled)
            return;
        why.dataset.filled = 'yes';
        try {
            const entry = await catalogueEntry(code);
            if (!entry)
                why.append(element('p', {}, 'The catalogue has no entry for ' + code + '.'));
            else
                why.append(element('p', { class: 'meaning' }, entry.meaning), element('p', { class: 'action' }, entry.action));
            for (const note of notes)
                why.append(element('p', { class: 'where-found' }, note));
        } catch (error) {
            delete why.dataset.filled;
            why.append(element('p', { class: 'message' }, error.message));
        }
    });
    item.append(element('span', { class: 'severity' }, severity), ' ', element('code', { class: 'code' }, code), ' ');
    if (line)
        item.append(line, ' ');
    for (const note of notes)
        item.append(element('span', { class: 'where-found' }, note), ' ');
    item.append(why);
    return item;
}

// Where a file is that was not found as stored: in the other folder, or
// under several names that differ in letter case only.
function whereFound(finding) {
    const notes = [];
    if (finding.elsewhere)
        notes.push('The file is at ' + givenPath(finding.elsewhere) + '.');
    if (finding.candidates)
        notes.push('Several files match in other letter case: ' + finding.candidates.map(givenPath).join(', ') + '.');
    return notes;
}

function findingItem(finding) {
    const line = finding.kind === 'track-object' ? finding.name : finding.text.split('\n')[0];
    // A track object's header is as grave as the gravest of its lines.
    const severity = finding.kind === 'track-object' ? gravest([finding]) : severityOf(finding.code);
    const item = explained(element('li', { class: 'finding' }), finding.code, line, whereFound(finding), severity);
    if (finding.kind === 'track-object') {
        // The object's own entry, when its file is in the set: the path
        // looked for is relative to the set's folder.
        const target = normalize(finding.probed);
        if (target && page.entries.has(target)) {
            const link = element('a', { href: '#', class: 'object-link' }, 'its entry');
            link.onclick = (event) => {
                event.preventDefault();
                const entry = page.entries.get(target);
                entry.open = true;
                entry.scrollIntoView({ block: 'start' });
            };
            // Beside the name, before its Why?.
            item.querySelector(':scope > .why').before('(', link, ') ');
        }
        const inner = finding.error ? [[finding.error.code, finding.error.message, []]] :
            (finding.findings || []).map((own) => [own.code, own.text.trim(), whereFound(own)]);
        item.append(element('ul', {}, ...inner.map(([code, text, notes]) => explained(element('li', {}), code, text, notes))));
    }
    return item;
}

// `a/b/../c` as `a/c`; null when it leaves the set's folder.
function normalize(path) {
    const parts = [];
    for (const part of path.replace(/\\/g, '/').split('/')) {
        if (part === '..') {
            if (!parts.length)
                return null;
            parts.pop();
        } else if (part !== '.' && part !== '') {
            parts.push(part);
        }
    }
    return parts.join('/');
}

function groupedFindings(record, path) {
    const view = element('div', { class: 'grouped' });
    for (const [kinds, title] of groups) {
        const found = record.findings.filter((finding) => kinds.includes(finding.kind));
        if (found.length)
            view.append(element('h3', {}, title + ' (' + found.length + ')'),
                element('ul', {}, ...found.map((finding) => findingItem(finding))));
    }
    return view;
}

// Up to this many files in the list, entries open with their reports.
const kEntriesShownOpen = 500;
const kEntriesPerBlock = 100;

// A file's entry: waiting, not checked, or its verdict with the report.
function fileEntry(path, part, blob) {
    if (!part) {
        const state = stopping === false ? 'waiting' : 'not-checked';
        return element('details', { class: 'file ' + state, 'data-path': path },
            element('summary', {}, element('span', { class: 'verdict' }, state === 'waiting' ? 'Waiting' : 'Not checked'),
                ' ', element('span', { class: 'path' }, path)));
    }
    const record = part.record || (part.record = JSON.parse(decoder.decode(part.json)));
    const broken = record.status === 'format-error' || record.status === 'failed';
    const entry = element('details', { class: 'file ' + record.status, 'data-path': path, id: 'file:' + path,
        'data-verdict': needsFixing(record) ? 'needs-fixing' : 'works' },
        element('summary', {}, element('span', { class: 'verdict' }, verdict(record)), ' ', element('span', { class: 'path' }, path)));
    const fill = () => {
        if (broken) {
            entry.append(errorBlock(record, blob));
        } else {
            if (record.findings.length)
                entry.append(groupedFindings(record, path));
            // The grouped findings come first; the report as printed is one click away.
            const printed = element('details', { class: 'as-printed' }, element('summary', {}, 'As meshprobe prints it'),
                element('pre', { class: 'report' }, record.report));
            printed.open = record.findings.length === 0;
            entry.append(printed);
        }
        if (!broken && blob)
            entry.append(treeTools(path, blob));
    };
    if (page.order.length > kEntriesShownOpen) {
        // A long list shows each file's verdict; its report is built when it
        // is opened, so that thousands of files do not make the page crawl.
        entry.addEventListener('toggle', () => {
            if (entry.open && !entry.dataset.filled) {
                entry.dataset.filled = 'yes';
                fill();
            }
        });
    } else {
        fill();
        entry.open = broken || record.status === 'findings';
    }
    return entry;
}

// The button that lists a file's node tree in place.
function treeTools(path, blob) {
    const button = element('button', { class: 'show-tree' }, 'Show node tree');
    const tools = element('div', { class: 'tools' }, button);
    button.onclick = async () => {
        button.disabled = true;
        button.textContent = 'Listing the nodes\u2026';
        try {
            const dump = await service.request({ kind: 'dump', file: { path, blob } });
            tools.replaceWith(dump.tree ? treeView(dump.tree) : element('p', { class: 'message' }, dump.message));
        } catch (error) {
            tools.replaceWith(element('p', { class: 'message' }, error.message));
        }
    };
    return tools;
}

// ---- The page's set -----------------------------------------------------------------

const page = { set: new FileSet(), entries: new Map(), order: [], report: null, runs: 0, names: 'windows', validate: false,
    listing: null, listings: 0 };

function byId(id) {
    return document.getElementById(id);
}

function setEntry(path) {
    const part = page.set.parts.get(path);
    const entry = fileEntry(path, part, page.set.files.get(path) && page.set.files.get(path).blob);
    const old = page.entries.get(path);
    page.entries.set(path, entry);
    if (old)
        old.replaceWith(entry);
    return entry;
}

// Adds files to the page's set and checks what they change; resolves to
// the report of the whole set. A drop during a run waits for the run.
function addToPage(files) {
    const done = runs.then(() => runOnPage(files));
    runs = done.catch(() => {});
    return done;
}

async function runOnPage(files) {
    const set = page.set;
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
    const targets = set.targets();
    byId('set-heading').textContent = plural(set.files.size, 'file', 'files') + ' in the set, ' +
        plural(targets.length, 'scene-graph file', 'scene-graph files');
    if (targets.length === 0) {
        byId('message').textContent = set.files.size === 0 ? 'Nothing to check: the drop held no files.' :
            'Nothing to check: none of these files ends in .3do or .ptf.';
    }
    page.order = await ordered(targets);
    await loadSeverities();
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
        page.entries = new Map();
        byId('files').replaceChildren();
        byId('summary').textContent = '';
        byId('set-verdict').textContent = '';
        byId('actions').hidden = true;
        page.report = null;
        byId('report').dataset.runs = ++page.runs;
        return null;
    }
    stopping = false;
    const list = byId('files');
    // The entries go in blocks of a hundred, which the browser skips whole
    // while they are out of view: a frame then costs the same with ten or
    // ten thousand files in the list.
    const fragment = document.createDocumentFragment();
    let block = null;
    page.order.forEach((path, i) => {
        if (i % kEntriesPerBlock === 0)
            fragment.append(block = element('div', { class: 'block' }));
        block.append(again.has(path) || !page.entries.has(path) ? setEntry(path) : page.entries.get(path));
    });
    list.replaceChildren(fragment);
    const toCheck = page.order.filter((path) => again.has(path));
    let done = 0;
    progress.max = Math.max(1, toCheck.length);
    progress.value = 0;
    progress.hidden = false;
    byId('stop').hidden = false;
    byId('actions').hidden = true;
    label.textContent = 'Checking ' + plural(toCheck.length, 'file', 'files') + ' on ' + plural(Math.min(poolSize(), toCheck.length), 'worker', 'workers') + '\u2026';
    const finished = await checkOnPool(set, toCheck, (part) => {
        progress.value = ++done;
        label.textContent = 'Checked ' + done + ' of ' + toCheck.length + '\u2026';
        setEntry(part.path);
    });
    stopping = null;
    progress.hidden = true;
    byId('stop').hidden = true;
    if (!finished) {
        for (const path of page.order) {
            if (!set.parts.has(path))
                setEntry(path);
        }
    }
    const result = await report(set);
    page.report = result;
    label.textContent = finished ? '' : 'Stopped: ' + plural(done, 'file', 'files') + ' of ' + toCheck.length +
        ' checked; the rest are marked as not checked. The report below covers the files checked.';
    const broken = result.object.files.filter(needsFixing).length;
    byId('set-verdict').textContent = result.object.files.length === 0 ? '' : broken === 0 ?
        'Nothing that the game needs is missing or broken.' :
        'Something that the game needs is missing or broken in ' + plural(broken, 'file', 'files') + '.';
    byId('set-verdict').className = 'set-verdict ' + (broken === 0 ? 'works' : 'needs-fixing');
    byId('summary').textContent = decoder.decode(result.text).split('\n').slice(-2)[0];
    byId('actions').hidden = false;
    if (byId('files-view').open)
        await showListing();
    byId('report').dataset.runs = ++page.runs;
    return result;
}

function showConfiguration(config) {
    byId('config').hidden = !config.file;
    byId('config-file').textContent = givenPath(config.file || '');
    byId('config-settings').textContent = config.settings ? givenPath(config.settings) : '';
}

// ---- The Files view -----------------------------------------------------------------

// meshtool files over the page's set, listed when the view is opened and
// again after each run while it is open.
function markListingOld() {
    page.listing = null;
    byId('save-needed').disabled = true;
    byId('listing').replaceChildren();
}

function sized(path, size) {
    return [element('span', { class: 'path' }, givenPath(path)), ' (' + plural(size, 'byte', 'bytes') + ')'];
}

// The references of one scene graph or track object, each with its status,
// where it is, who names it, and a track object's own references under it.
function referenceList(references) {
    return element('ul', {}, ...references.map((reference) => {
        const item = element('li', { class: 'reference ' + reference.status, 'data-kind': reference.kind,
            'data-name': givenPath(reference.name), 'data-probed': givenPath(reference.probed), 'data-status': reference.status },
        element('span', { class: 'status' }, reference.status), ' ', element('code', {}, reference.kind), ' ',
        element('span', { class: 'name' }, givenPath(reference.name)));
        if (reference.path !== undefined) {
            item.dataset.path = givenPath(reference.path);
            item.dataset.size = reference.size;
            item.append(' → ', ...sized(reference.path, reference.size));
        } else {
            item.append(' (looked for as ', element('span', { class: 'path' }, givenPath(reference.probed)), ')');
        }
        if (reference.candidates)
            item.append(' ', element('span', { class: 'where-found' }, 'Candidates: ' + reference.candidates.map(givenPath).join(', ')));
        item.append(element('div', { class: 'by' }, 'named by ' + reference.by.map((use) =>
            givenPath(use.file) + ' node ' + use.node + ' ' + use.descriptor).join('; ')));
        if (reference.error)
            item.append(element('div', { class: 'graph-error' }, reference.error));
        if (reference.references)
            item.append(referenceList(reference.references));
        return item;
    }));
}

function listingView(report) {
    const view = element('div', {});
    const summary = report.summary;
    view.append(element('dl', { class: 'listing-summary' },
        element('dt', {}, 'Scene graphs'), element('dd', { 'data-key': 'files' }, String(summary.files)),
        element('dt', {}, 'References'), element('dd', { 'data-key': 'references' }, summary.references + ': ' +
            summary.found + ' found, ' + summary.otherCase + ' other-case, ' + summary.elsewhere + ' elsewhere, ' +
            summary.missing + ' missing'),
        element('dt', {}, 'Files found'), element('dd', { 'data-key': 'foundBytes' }, plural(summary.foundBytes, 'byte', 'bytes')),
        element('dt', {}, 'Unreferenced'), element('dd', { 'data-key': 'unreferenced' }, plural(summary.unreferenced, 'file', 'files') +
            ', ' + plural(summary.unreferencedBytes, 'byte', 'bytes'))));
    view.append(element('h3', {}, 'Referenced files'));
    view.append(element('ul', { class: 'graphs' }, ...report.files.map((graph) => {
        const item = element('li', { class: 'graph', 'data-path': givenPath(graph.path), 'data-size': graph.size }, ...sized(graph.path, graph.size));
        if (graph.error !== undefined)
            item.append(element('div', { class: 'graph-error' }, graph.error));
        item.append(referenceList(graph.references));
        return item;
    })));
    view.append(element('h3', {}, 'Unreferenced files'));
    view.append(element('ul', { class: 'unreferenced-files' }, ...report.unreferenced.map((file) =>
        element('li', { class: 'unreferenced', 'data-path': givenPath(file.path), 'data-size': file.size },
            element('span', { class: 'status' }, 'unreferenced'), ' ', ...sized(file.path, file.size)))));
    return view;
}

async function showListing() {
    const set = page.set;
    if (page.listing || set.files.size === 0)
        return;
    const into = byId('listing');
    into.replaceChildren(element('p', {}, 'Listing the files…'));
    try {
        const listing = await workerFor(set).request({ kind: 'list', names: page.names });
        if (set !== page.set)
            return;
        page.listing = listing;
        into.replaceChildren(listing.report ? listingView(listing.report) : element('p', { class: 'message' }, listing.message));
        byId('save-needed').disabled = !listing.report;
    } catch (error) {
        into.replaceChildren(element('p', { class: 'message' }, error.message));
    }
    byId('files-view').dataset.listed = ++page.listings;
}

function startOver() {
    stop();
    page.set = new FileSet();
    page.entries = new Map();
    page.order = [];
    page.report = null;
    byId('files').replaceChildren();
    byId('summary').textContent = '';
    byId('set-verdict').textContent = '';
    byId('progress-label').textContent = '';
    byId('message').textContent = '';
    byId('report').hidden = true;
    showConfiguration({ file: '' });
    markListingOld();
}

// ---- Wiring -------------------------------------------------------------------------

function setUp() {
    const status = byId('status');
    window.meshprobe.ready.then(
        () => { status.textContent = 'Ready: drops add up to one set.'; },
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
        if (page.set.targets().length) {
            page.set.parts.clear();
            take([]);
        }
    };
    byId('names').addEventListener('change', (event) => {
        page.names = event.target.value;
        checkAgain();
    });
    byId('validate').addEventListener('change', (event) => {
        page.validate = event.target.checked;
        checkAgain();
    });
    byId('start-over').onclick = startOver;
    byId('problems-only').addEventListener('change', (event) => {
        byId('files').classList.toggle('problems-only', event.target.checked);
    });
    byId('save-json').onclick = () => save('meshprobe-report.json', page.report.json, 'application/json');
    byId('save-text').onclick = () => save('meshprobe-report.txt', page.report.text, 'text/plain');
    byId('files-view').addEventListener('toggle', () => {
        if (byId('files-view').open)
            showListing();
    });
    byId('save-needed').onclick = () => save('needed-files.txt', page.listing.needed, 'text/plain');
}

setUp();
