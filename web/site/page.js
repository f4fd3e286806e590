// The page: collects dropped or chosen files with their relative paths, has
// the worker check them, and shows each file's verdict as it arrives. Each
// drop is a run of its own; earlier runs stay on the page.
'use strict';

// ---- The worker, behind one request function -------------------------------

let worker = null;
let startError = null;
let nextId = 1;
const pending = new Map();

function startWorker() {
    try {
        worker = new Worker('worker.js');
    } catch (error) {
        // Opened from a file: browsers start workers only for a served page.
        worker = null;
        startError = new Error('browsers start its worker only for a page from a web server (' + error.message +
            '). Serve this page\'s folder, for example with "python3 -m http.server 8000" run in it, and open ' +
            'http://127.0.0.1:8000/.');
        return;
    }
    worker.onmessage = (event) => {
        const message = event.data;
        const waiting = pending.get(message.id);
        if (!waiting)
            return;
        if (message.kind === 'progress') {
            waiting.progress(message);
            return;
        }
        pending.delete(message.id);
        if (message.kind === 'result')
            waiting.resolve(message.value);
        else
            waiting.reject(new Error(message.message));
    };
    // The worker itself died (out of memory outside the module, a failed
    // load): what was waiting fails with a message and a new worker takes
    // the next requests.
    worker.onerror = (event) => {
        event.preventDefault();
        const reason = new Error('The checker stopped: ' + (event.message || 'the worker failed') + '.');
        for (const waiting of pending.values())
            waiting.reject(reason);
        pending.clear();
        worker.terminate();
        startWorker();
    };
}

function request(message, progress = () => {}) {
    if (!worker)
        return Promise.reject(startError);
    return new Promise((resolve, reject) => {
        const id = nextId++;
        pending.set(id, { resolve, reject, progress });
        worker.postMessage(Object.assign({ id }, message));
    });
}

startWorker();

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

function checkLayout(files) {
    const seen = new Set();
    const folders = new Set();
    for (const file of files) {
        const problem = pathProblem(file.path, seen);
        if (problem)
            throw new Error('Cannot lay out "' + file.path + '": ' + problem + '.');
        seen.add(file.path);
        const parts = file.path.split('/');
        for (let i = 1; i < parts.length; ++i)
            folders.add(parts.slice(0, i).join('/'));
    }
    for (const path of seen) {
        if (folders.has(path))
            throw new Error('Cannot lay out "' + path + '": it is both a file and a folder.');
    }
}

window.meshprobe = {
    // Resolves once the WebAssembly module can check files.
    ready: request({ kind: 'ready' }).then(() => undefined),

    // The report of `meshtool check --json` for a folder holding exactly
    // `files` ([{path, bytes: Uint8Array}]) at their paths.
    async checkFiles(files) {
        if (!Array.isArray(files))
            throw new TypeError('checkFiles takes an array of {path, bytes}.');
        for (const file of files) {
            if (!file || !(file.bytes instanceof Uint8Array))
                throw new TypeError('Each file needs a path and its bytes as a Uint8Array.');
        }
        checkLayout(files);
        await window.meshprobe.ready;
        return request({ kind: 'check', files: files.map((file) => ({ path: file.path, blob: new Blob([file.bytes]) })) });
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

function verdict(record) {
    switch (record.status) {
    case 'ok':
        return 'No problems';
    case 'findings':
        return plural(record.findings.length, 'finding', 'findings');
    case 'format-error':
        return 'Format error';
    default:
        return 'Failed';
    }
}

// A path as meshtool prints it: its bytes (UTF-8 on disk) as characters.
function printed(path) {
    return unescape(encodeURIComponent(path));
}

// The text report of `meshtool check`, from its JSON report.
function fileText(record) {
    const path = printed(record.path);
    if (record.status === 'ok')
        return path + ': no problems\n';
    if (record.status === 'findings')
        return path + ': ' + plural(record.findings.length, 'finding', 'findings') + '\n' + record.findings.map(codedFinding).join('');
    const error = record.error;
    let line = path + (error.offset !== undefined ? ':' + error.offset : '') + ': ';
    if (error.nodes && error.nodes.length)
        line += 'in ' + error.nodes.map((node) => 'node ' + node.index + ' ' + node.descriptor).join(' > ') + ': ';
    return line + error.message + ' [' + error.code + ']\n';
}

// Each line of `text` indented, with `code` after the first, as check's text form has it.
function coded(text, code) {
    return text.replace(/\n$/, '').split('\n').map((line, i) => '  ' + line + (i === 0 ? ' [' + code + ']' : '') + '\n').join('');
}

// A finding's lines with their codes: a track object's header, then its own lines.
function codedFinding(finding) {
    if (finding.kind !== 'track-object')
        return coded(finding.text, finding.code);
    const header = finding.text.slice(0, finding.text.indexOf('\n') + 1);
    const inner = finding.error ? coded(finding.error.message, finding.error.code) : '';
    return coded(header, finding.code) + inner + (finding.findings || []).map((own) => coded(own.text, own.code)).join('');
}

function summaryLine(summary) {
    let line = 'Checked ' + plural(summary.files, 'file', 'files') + ': ' + summary.ok + ' without problems, ' +
        summary.findings + ' with findings, ' + (summary.formatErrors + summary.failed) + ' broken.';
    if (summary.unreadable)
        line += ' ' + plural(summary.unreadable, 'folder or entry', 'folders or entries') + ' could not be read.';
    return line;
}

function textReport(report) {
    return report.files.map(fileText).join('') + summaryLine(report.summary) + '\n';
}

function save(name, text, type) {
    // Each character is one byte of the report: written back as that byte.
    const bytes = type === 'text/plain' ? Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff) : text;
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

// The node tree of `meshtool dump`, each node's children built when it is
// first opened, at most a thousand at a time.
function treeView(text) {
    const container = element('div', { class: 'tree-view' });
    const lines = text.split('\n');
    const treeAt = lines.indexOf('Tree:');
    container.append(element('details', {}, element('summary', {}, lines[0]), element('pre', {}, lines.slice(1, treeAt).join('\n'))));
    const nodes = lines.slice(treeAt + 1).filter(Boolean).map((line) => {
        const indent = line.length - line.trimStart().length;
        const deep = /^\[(\d+)\] /.exec(line.trimStart());
        return { depth: deep ? Number(deep[1]) : (indent - 2) / 2, text: line.trim() };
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

// `ms`: how long the worker took over the file.
function fileEntry(record, blob, ms) {
    const broken = record.status === 'format-error' || record.status === 'failed';
    const entry = element('details', { class: 'file ' + record.status, 'data-path': record.path, 'data-ms': ms.toFixed(1) },
        element('summary', { title: 'Checked in ' + (ms / 1000).toFixed(3) + ' s' },
            element('span', { class: 'verdict' }, verdict(record)), ' ', element('span', { class: 'path' }, record.path)));
    if (broken) {
        entry.open = true;
        entry.append(errorBlock(record, blob));
    } else {
        entry.open = record.status === 'findings';
        entry.append(element('pre', { class: 'report' }, record.report));
    }
    if (!broken && blob) {
        const button = element('button', { class: 'show-tree' }, 'Show node tree');
        const tools = element('div', { class: 'tools' }, button);
        button.onclick = async () => {
            button.disabled = true;
            button.textContent = 'Listing the nodes\u2026';
            try {
                const dump = await request({ kind: 'dump', file: { path: record.path, blob } });
                tools.replaceWith(dump.status === 0 ? treeView(dump.text) : element('p', { class: 'message' }, dump.text));
            } catch (error) {
                tools.replaceWith(element('p', { class: 'message' }, error.message));
            }
        };
        entry.append(tools);
    }
    return entry;
}

let runs = 0;

async function checkRun(files) {
    const section = element('section', { class: 'run' });
    const heading = element('h2', {}, 'Run ' + ++runs + ': ' + plural(files.length, 'file', 'files'));
    section.append(heading);
    document.getElementById('runs').prepend(section);
    const targets = files.filter((file) => /\.(3do|ptf)$/i.test(file.path));
    if (targets.length === 0) {
        section.append(element('p', { class: 'message' }, files.length === 0 ?
            'Nothing to check: the drop held no files.' :
            'Nothing to check: none of these files ends in .3do or .ptf.'));
        return;
    }
    const progress = element('progress', { max: String(targets.length), value: '0' });
    const label = element('p', {}, 'Checking ' + plural(targets.length, 'scene-graph file', 'scene-graph files') + '\u2026');
    const list = element('div', { class: 'files' });
    section.append(label, progress, list);
    const blobs = new Map(files.map((file) => [file.path, file.blob]));
    const times = new Map();
    try {
        checkLayout(files);
        const report = await request({ kind: 'check', files }, (message) => {
            progress.value = message.done;
            label.textContent = 'Checked ' + message.done + ' of ' + targets.length + '\u2026';
            for (const record of message.records) {
                times.set(record.path, message.ms);
                list.append(fileEntry(record, blobs.get(record.path), message.ms));
            }
        });
        // The entries arrived in checking order; the report's order is the
        // byte order of the paths.
        const ordered = document.createDocumentFragment();
        for (const record of report.files)
            ordered.append(fileEntry(record, blobs.get(record.path), times.get(record.path)));
        list.replaceChildren(ordered);
        progress.remove();
        const save1 = element('button', { class: 'save-json' }, 'Save JSON report');
        const save2 = element('button', { class: 'save-text' }, 'Save text report');
        // Paths as meshtool writes them: each byte of the name as a character.
        const json = JSON.stringify(report, (key, value) => (key === 'path' ? printed(value) : value), 2);
        save1.onclick = () => save('meshprobe-report.json', json + '\n', 'application/json');
        save2.onclick = () => save('meshprobe-report.txt', textReport(report), 'text/plain');
        label.replaceWith(element('p', { class: 'summary' }, summaryLine(report.summary)), element('p', { class: 'actions' }, save1, save2));
    } catch (error) {
        progress.remove();
        label.replaceWith(element('p', { class: 'message' }, error.message));
    }
}

// ---- Wiring -------------------------------------------------------------------------

function setUp() {
    const status = document.getElementById('status');
    window.meshprobe.ready.then(
        () => { status.textContent = 'Ready.'; },
        (error) => { status.textContent = 'The checker could not start: ' + error.message; });
    for (const id of ['folder-input', 'file-input']) {
        const input = document.getElementById(id);
        input.addEventListener('change', () => {
            const files = fromInput(input);
            input.value = '';
            checkRun(files);
        });
    }
    const drop = document.getElementById('drop');
    drop.addEventListener('dragover', (event) => {
        event.preventDefault();
        drop.classList.add('over');
    });
    drop.addEventListener('dragleave', () => drop.classList.remove('over'));
    drop.addEventListener('drop', async (event) => {
        event.preventDefault();
        drop.classList.remove('over');
        checkRun(await fromDrop(event.dataTransfer));
    });
}

setUp();
