// One of the page's workers, each with a module of its own. The page gives it
// the set of files to lay out in the in-memory file system (their paths),
// then the files to check with their `File`s; the check, its report,
// the order of the files and every word the page shows are the module's
// (check's own code), this script only moves bytes. What the page may ask is
// the table `requests` at the end; what this worker may ask the page, the
// `File` of a file of the set, is `askPage`.
'use strict';
// The page that is one file puts the module before this script.
if (typeof createMeshprobe === 'undefined')
    importScripts('meshprobe.js');

let module = null;
let root = null;
let files = [];
let byPath = new Map();
let session = 0;
let version = 0; // the page's version of the set laid out

// The page's first message says how to start: with the WebAssembly it
// compiled once for every worker (the page in one file), or with nothing,
// and the module fetches its own.
let compiled = null;
let started = null;
const starting = new Promise((resolve) => { started = resolve; });

async function start() {
    const options = { print() {}, printErr() {} };
    if (compiled) {
        options.instantiateWasm = (imports, receive) => {
            WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
            return {};
        };
    }
    module = await createMeshprobe(options);
}

const utf8 = new TextEncoder();
const fromUtf8 = new TextDecoder('utf-8');

// Bytes into the module's memory for one call; `call` gets their address and size.
function withBytes(bytes, call) {
    const at = module._malloc(Math.max(1, bytes.length));
    try {
        module.HEAPU8.set(bytes, at);
        return call(at, bytes.length);
    } finally {
        module._free(at);
    }
}

function output() {
    return module.HEAPU8.slice(module._outData(), module._outData() + module._outSize());
}

function errors() {
    return module.HEAPU8.slice(module._errData(), module._errData() + module._errSize());
}

// The page's view of what the module did last (frontend/page_view.h), as
// a copy of its bytes, as an object and as text.
function viewBytes() {
    return module.HEAPU8.slice(module._viewData(), module._viewData() + module._viewSize());
}

function view() {
    return JSON.parse(fromUtf8.decode(module.HEAPU8.subarray(module._viewData(), module._viewData() + module._viewSize())));
}

function viewText() {
    return fromUtf8.decode(module.HEAPU8.subarray(module._viewData(), module._viewData() + module._viewSize()));
}

// `strings` as the module takes a list of them: UTF-8, each ended by a NUL.
function listBytes(strings) {
    return utf8.encode(strings.map((string) => string + '\0').join(''));
}

// One meshtool command line; returns its status and both streams.
function run(args) {
    const status = withBytes(listBytes(args), (at, size) => module._run(at, size));
    return { status, out: output(), err: errors() };
}

// Reads from a File are round trips to the browser, and the loader reads
// block by block, large arrays again when they are used, and a track's check
// loads each track object's file. So a file is read into memory for its own
// check (up to this size), and before a track is checked the scene-graph
// files it may name are, the smallest first, up to this many bytes in all.
// Larger files, and the files only looked for (textures, paths, sounds),
// are read in place.
const inMemoryLimit = 256 << 20; // the page's ReadAhead.inMemoryLimit too

// 1 for a file that check takes as an object, 2 as a track, by its name; 0 for none.
// What each of `paths` is to check: 1 a .3do name, 2 a .ptf name, 0 neither.
function nameKinds(paths) {
    withBytes(listBytes(paths), (at, size) => module._nameKinds(at, size));
    return Array.from(output());
}

// The `File`s of the set are the page's: handing one to a worker, or asking
// its size, costs the page's thread a while (the browser looks the file up
// on disk), so a worker gets a file's `File` only when it opens the file.
// Until then the file is laid out as a stand-in of one byte, found where it
// is looked for (finding a file opens none, see platform::isPresent); an
// open of it is noted here, for the call that opened it to be made again
// once the page has given those files (`complete`). An open, not a read:
// the loader takes a file's size before it reads any of it.
const missed = new Set();

function standIn() {
    return { size: 1, slice: (start, end) => new Blob([new ArrayBuffer(Math.max(0, Math.min(end, 1) - start))]) };
}

function openedStandIn(stream) {
    missed.add(stream.node.standIn);
}

// The page's answers to what this worker asked it, by number.
const asked = new Map();
let asks = 0;

// The `File`s of `paths` from the set laid out, as the page holds them.
function askPage(paths) {
    return new Promise((resolve) => {
        const ask = ++asks;
        asked.set(ask, resolve);
        postMessage({ kind: 'need', ask, version, paths });
    });
}

// Gives each file of `paths` its `File` in place of its stand-in; returns
// whether any was given.
async function withFiles(paths) {
    const wanted = paths.filter((path) => byPath.has(path) && !byPath.get(path).blob);
    if (!wanted.length)
        return false;
    const given = await askPage(wanted);
    for (const { path, blob } of given)
        adopt(path, blob);
    return given.length > 0;
}

// `blob`, the `File` of the file of the set at `path`, in place of its stand-in.
function adopt(path, blob) {
    const file = byPath.get(path);
    if (!file || file.blob || !blob)
        return;
    file.blob = blob;
    const node = module.FS.lookupPath(root.path + '.files/' + path).node;
    node.contents = blob;
    node.size = blob.size;
    node.stream_ops = module.WORKERFS.stream_ops;
    delete node.standIn;
}

// `call`'s result, from a call that opened no stand-in: made again, with the
// `File`s of what it opened, as long as it opens one. `readOpened`, when
// given, is awaited with those files before the call is made again.
async function complete(call, readOpened = null) {
    for (;;) {
        missed.clear();
        const result = call();
        const opened = [...missed];
        if (!opened.length || !(await withFiles(opened)))
            return result;
        if (readOpened)
            await readOpened(opened.map((path) => byPath.get(path)));
    }
}

// The files in the folder `node` of a WORKERFS mount and in its folders, by
// their paths under it (each after `prefix`), into `found`.
function filesUnder(node, prefix, found) {
    for (const [name, child] of Object.entries(node.contents)) {
        if (module.FS.isDir(child.mode))
            filesUnder(child, prefix + name + '/', found);
        else
            found.set(prefix + name, child);
    }
    return found;
}

// Lays `files` out under a new folder, each a link to its File (or its
// stand-in) in a WORKERFS mount beside it, and makes the folder the current
// one.
function mount() {
    const FS = module.FS;
    const folder = '/session' + ++session;
    const blobs = folder + '.files';
    FS.mkdir(blobs);
    FS.mount(module.WORKERFS, { blobs: files.map((file) => ({ name: file.path, data: file.blob || standIn() })) }, blobs);
    // A stand-in's stream operations: WORKERFS's, and its open noted. The
    // mount's files are found in one walk of its folders: a lookup of each
    // path took thousands of files a while.
    const standInOps = Object.assign({}, module.WORKERFS.stream_ops, { open: openedStandIn });
    const mounted = filesUnder(FS.lookupPath(blobs).node, '', new Map());
    for (const file of files) {
        if (!file.blob) {
            const node = mounted.get(file.path);
            node.standIn = file.path;
            node.stream_ops = standInOps;
        }
    }
    FS.mkdir(folder);
    // Each link made in its folder, looked up once for all its files.
    const folders = new Map([['', FS.lookupPath(folder).node]]);
    for (const file of files) {
        const slash = file.path.lastIndexOf('/');
        const where = slash > 0 ? file.path.slice(0, slash) : '';
        if (!folders.has(where)) {
            FS.mkdirTree(folder + '/' + where);
            folders.set(where, FS.lookupPath(folder + '/' + where).node);
        }
        const parent = folders.get(where);
        parent.node_ops.symlink(parent, file.path.slice(slash + 1), blobs + '/' + file.path);
    }
    FS.chdir(folder);
    byPath = new Map(files.map((file) => [file.path, file]));
    const kinds = nameKinds(files.map((file) => file.path));
    files.forEach((file, i) => { file.kind = kinds[i]; });
    // held, heldBytes: the paths of the files read into memory for the set
    // (holdFiles), and their sizes in all.
    root = { path: folder, tracksReady: false, held: new Set(), heldBytes: 0 };
    // The module's listings of folders, and its configuration, were of the
    // set laid out before.
    module._forgetFolders();
}

async function mountSet() {
    mount();
    await complete(() => configure('windows', false));
}

// The set's meshtool.toml, found and read by the module, which applies it
// to the checks after this; `names` and `validate` are the page's choices,
// for the settings shown.
function configure(names, validate) {
    const paths = listBytes(files.filter((file) => file.kind).map((file) => file.path));
    const status = withBytes(paths, (at, size) => module._configure(at, size, names === 'exact' ? 1 : 0, validate ? 1 : 0));
    return Object.assign({ status }, JSON.parse(fromUtf8.decode(output())));
}

// Removes the folder at `path` of the in-memory file system, with all in it
// (files, links and folders; no mount). Node by node, in each folder: a
// removal of each path looked its folder up again, which took thousands of
// files a while.
function removeTree(path) {
    const FS = module.FS;
    const empty = (folder) => {
        for (const [name, node] of Object.entries(folder.contents)) {
            if (FS.isDir(node.mode)) {
                empty(node);
                folder.node_ops.rmdir(folder, name);
            } else {
                folder.node_ops.unlink(folder, name);
            }
            FS.destroyNode(node);
        }
    };
    empty(FS.lookupPath(path).node);
    FS.rmdir(path);
}

function unmount() {
    if (!root)
        return;
    const FS = module.FS;
    FS.chdir('/');
    removeTree(root.path);
    FS.unmount(root.path + '.files');
    FS.rmdir(root.path + '.files');
    root = null;
}

// The bytes of `file` when it is to be held in memory for its check, or
// null: too large, or unreadable now (removed from disk since it was
// chosen), and then the check reads it in place and says what it finds.
async function readForCheck(file) {
    await withFiles([file.path]);
    if (!file.blob || file.blob.size > inMemoryLimit)
        return null;
    try {
        return new Uint8Array(await file.blob.arrayBuffer());
    } catch {
        return null;
    }
}

// Puts `bytes` of `file` in place of its link; returns what puts the link
// back. The file system keeps that very array rather than a copy.
function hold(file, bytes) {
    const FS = module.FS;
    const at = root.path + '/' + file.path;
    if (!bytes || !FS.isLink(FS.lstat(at).mode))
        return () => {};
    FS.unlink(at);
    const stream = FS.open(at, 'w');
    FS.write(stream, bytes, 0, bytes.length, 0, true);
    FS.close(stream);
    return () => {
        FS.unlink(at);
        FS.symlink(root.path + '.files/' + file.path, at);
    };
}

async function holdInMemory(file) {
    return hold(file, await readForCheck(file));
}

// Reads `wanted`, files of the set, into memory for the rest of the set's
// time in this worker, the smallest first, as many as fit in what is left of
// inMemoryLimit; the rest are read in place when opened. `atOnce` of them are
// read at a time until `until` ends, and then all that are left at once.
async function holdFiles(wanted, atOnce = Infinity, until = null) {
    const size = (file) => (file.blob ? file.blob.size : 0);
    const held = [];
    for (const file of wanted.filter((entry) => entry && !root.held.has(entry.path)).sort((a, b) => size(a) - size(b))) {
        if (root.heldBytes + size(file) > inMemoryLimit)
            break;
        root.heldBytes += size(file);
        root.held.add(file.path);
        held.push(file);
    }
    let next = 0;
    const reader = async () => {
        while (next < held.length)
            await holdInMemory(held[next++]);
    };
    const first = Array.from({ length: Math.min(atOnce, held.length) }, reader);
    await until;
    await Promise.all([...first, ...Array.from({ length: held.length - next }, reader)]);
}

// A track's objects are read ahead, while the track itself is, when there
// are at most this many, or at most one for each such number of bytes of the
// track: about as many as the browser hands over and reads in the time it
// reads the track (60 took it 20 ms, and 42 MB 50 ms).
const objectsAlwaysHeld = 64;
const trackBytesPerHeldObject = 256 << 10;
// While a track's own bytes are read, its objects are read this many at a
// time: many small reads at once slowed the track's read by a tenth.
const objectReadsBesideTrack = 2;

// Before a track: the scene-graph files it may name, in memory for the rest
// of the set's time in this worker, unless there are more of them than its
// size holds ahead. The track being checked, `track`, is read by its own
// check; `trackRead` ends when its bytes are here. Those that are not held
// ahead are held as its check opens them (`complete`): many objects asked
// for and read ahead took several times the track's own read, for the few
// that it names.
async function holdTrackObjects(track, trackRead) {
    if (root.tracksReady)
        return;
    root.tracksReady = true;
    const scene = files.filter((file) => file !== track && file.kind);
    if (scene.length > Math.max(objectsAlwaysHeld, (track.blob ? track.blob.size : 0) / trackBytesPerHeldObject))
        return;
    await withFiles(scene.map((file) => file.path));
    await holdFiles(scene, objectReadsBesideTrack, trackRead);
}

// `packed`: the file's status (the low two bits) with what the report of
// the whole check takes from it, as the module's checkOne returns it. The
// view goes as its bytes, which the page reads when it shows the file's
// report, and the few of its fields that the file's entry shows at once as
// `entry`, which the module gives apart: thousands of views as objects took
// the page's thread a while to receive, and reading each whole here to take
// those fields took the workers a sixth of their time.
function part(packed) {
    const entry = JSON.parse(fromUtf8.decode(module.HEAPU8.subarray(module._entryData(), module._entryData() + module._entrySize())));
    return { packed, json: output(), text: errors(), entry, view: viewBytes() };
}

// Files read ahead of their checks, at most this many and (beyond the next
// one) this many bytes at once: the reads of the next files go on while
// one is checked.
const readsAhead = 4;
const bytesAhead = 64 << 20;

// Checks `paths` one after another; answers their parts in that order.
// `read` holds the bytes of each path as the page read them (an
// ArrayBuffer), or null; `given` the `File` of each path that came without
// bytes, or null, when the page did not give it (a file checked again
// alone) and the worker asks for it. The files without bytes are read a
// few ahead of the check, so that the module seldom waits for the browser.
async function checkAll(paths, given, read, names, validate) {
    const exact = names === 'exact' ? 1 : 0;
    paths.forEach((path, i) => adopt(path, given && given[i]));
    const wanted = paths.map((path) => byPath.get(path));
    const bytes = (i) => (read && read[i] ? new Uint8Array(read[i]) : null);
    const size = (i) => (read && read[i] ? 0 : wanted[i] && wanted[i].blob ? wanted[i].blob.size : 0);
    const reads = [];
    let ahead = 0; // the bytes of the reads begun and not yet checked
    let checked = 0;
    const readAhead = () => {
        while (reads.length < paths.length && reads.length - checked < readsAhead &&
            (reads.length === checked || ahead + size(reads.length) <= bytesAhead)) {
            const i = reads.length;
            ahead += size(i);
            reads.push(bytes(i) || (wanted[i] ? readForCheck(wanted[i]) : null));
        }
    };
    readAhead();
    const parts = [];
    for (let i = 0; i < paths.length; ++i) {
        const file = wanted[i];
        // A track's objects are read while the track itself is.
        const [held] = await Promise.all([reads[i], file && file.kind === 2 ? holdTrackObjects(file, reads[i]) : null]);
        reads[i] = null;
        ahead -= size(i);
        ++checked;
        readAhead();
        const release = file ? hold(file, held) : () => {};
        // A check made again, once the files it opened are here, checks the
        // graph that the module kept from the first.
        let again = 0;
        try {
            parts.push(part(await complete(() => withBytes(utf8.encode(paths[i]),
                (at, length) => module._checkOne(at, length, exact, validate ? 1 : 0, again++ ? 1 : 0)), holdFiles)));
            module._forgetKept();
        } finally {
            release();
        }
    }
    return parts;
}

// A file whose check stopped the module: a fresh module, the set laid out
// again, and the file reported with what stopped it.
async function stopped(path, error) {
    module = null;
    root = null;
    await start();
    await mountSet();
    return failed(path, error && error.message ? error.message : String(error));
}

function failed(path, message) {
    const bytes = utf8.encode(path);
    const said = utf8.encode(message);
    return part(withBytes(bytes, (at, size) => withBytes(said, (at2, size2) => module._failedOne(at, size, at2, size2))));
}

// The parts of every file checked, in any order, to check's report. Parts
// without json and text give the status and the view alone.
function assemble(parts) {
    const none = new Uint8Array(0);
    const bytes = parts.map((entry) => ({ json: entry.json || none, text: entry.text || none }));
    let size = 0;
    const paths = parts.map((entry) => utf8.encode(entry.path));
    parts.forEach((entry, i) => { size += 20 + paths[i].length + bytes[i].json.length + bytes[i].text.length; });
    // Laid out in the module's memory itself: the parts are many megabytes.
    const where = module._malloc(Math.max(1, size));
    try {
        const data = module.HEAPU8;
        const words = new DataView(data.buffer, where, size);
        let at = 0;
        const put = (bytes) => {
            words.setUint32(at, bytes.length, true);
            data.set(bytes, where + at + 4);
            at += 4 + bytes.length;
        };
        parts.forEach((entry, i) => {
            words.setUint32(at, entry.packed, true);
            words.setUint32(at + 4, entry.needsFixing ? 1 : 0, true);
            at += 8;
            put(paths[i]);
            put(bytes[i].json);
            put(bytes[i].text);
        });
        const status = module._assemble(where, size);
        const back = parts.filter((entry) => entry.json || entry.text).map(({ json, text }) => ({ json, text }));
        return { status, json: output(), text: errors(), view: view(), parts: back };
    } finally {
        module._free(where);
    }
}

// The paths that a check of the set takes, in the order of check's report,
// and why nothing is checked when there are none.
function order(paths) {
    withBytes(listBytes(paths), (at, size) => module._order(at, size));
    const text = fromUtf8.decode(output());
    const taken = text === '' ? [] : text.slice(0, -1).split('\0');
    return { paths: taken, kinds: nameKinds(taken), nothing: viewText() };
}

// meshtool files over the set as the page shows it ({report} or {message}),
// and the list of the files a release needs (--needed), as meshtool prints
// them. The set is listed from a copy of its files in memory, not from the
// links that checks read: the module cannot tell apart the places of files
// read in place, which meshtool files compares to know what nothing refers to.
async function listFiles(names) {
    const FS = module.FS;
    const folder = root.path + '.list';
    FS.mkdir(folder);
    let listing;
    let needed;
    await withFiles(files.map((file) => file.path));
    try {
        for (const file of files) {
            const slash = file.path.lastIndexOf('/');
            if (slash > 0)
                FS.mkdirTree(folder + '/' + file.path.slice(0, slash));
            FS.writeFile(folder + '/' + file.path, new Uint8Array(await file.blob.arrayBuffer()), { canOwn: true });
        }
        FS.chdir(folder);
        module._listFiles(names === 'exact' ? 1 : 0);
        listing = view();
        needed = run(['meshtool', 'files', '--needed', '--names', names, '.']);
    } finally {
        FS.chdir(root.path);
        removeTree(folder);
    }
    return Object.assign(listing, { needed: needed.out });
}

// The node table and tree of one file as the page shows them ({dump} or
// {message}), laid out on its own beside any set, as the bytes of their JSON:
// the page reads them itself. The listing of a large file is hundreds of
// megabytes, which took a second to read here and two more to copy over as
// objects.
async function dump(file) {
    const saved = { files, root };
    files = [file];
    mount();
    try {
        withBytes(utf8.encode(file.path), (at, size) => module._dumpOne(at, size));
        return { listing: viewBytes() };
    } finally {
        unmount();
        ({ files, root } = saved);
        byPath = new Map(files.map((entry) => [entry.path, entry]));
        if (root)
            module.FS.chdir(root.path);
    }
}

// meshtool fix of one file of the set laid out, its names found from its
// folder in the set: {view, bytes}, the bytes of the fixed file when the
// view says it is written.
async function fix(path) {
    const file = byPath.get(path);
    const ownRead = file ? holdInMemory(file) : () => {};
    const [release] = await Promise.all([ownRead, file && file.kind === 2 ? holdTrackObjects(file, ownRead) : null]);
    try {
        const status = await complete(() => withBytes(utf8.encode(path), (at, size) => module._fixOne(at, size)));
        return { view: view(), bytes: status === 0 ? output() : null };
    } finally {
        release();
    }
}

// What the page may ask, by the `kind` of its message, with what each takes
// and what it answers. Every message but `start` carries an `id`, and is
// answered with {id, kind: 'result', value} or {id, kind: 'error', message},
// one at a time in the order they came; a kind not in this table is an error.
//   start      {wasm}: the module compiled once for every worker, or null; no answer
//   ready      {} -> true, once the module runs
//   files      {version, files: [{path}]} -> true: the set laid out, replacing the last
//   config     {names, validate} -> {status, file, settings | error}: the set's meshtool.toml
//   check      {paths, files, bytes, names, validate} -> [part]: each path's {packed, json, text, entry, view}, in
//              the order given; bytes: each path's bytes as the page read them (an ArrayBuffer), or null (or
//              none); files: the File of each path without bytes, or null (or none) for the worker to ask for
//              it. A part's json, text and view are bytes (the view's JSON), entry the view's fields that a
//              file's entry shows
//   failed     {path, message} -> the part of a file whose worker stopped, the browser's `message` as said
//   assemble   {parts: [{path, packed, needsFixing, json, text}]} -> {status, json, text, view, parts}: check's
//              report, needsFixing as the part's view said; parts: the {json, text} of each part that carried
//              them, given back. The status and view depend on neither: parts without them give those at once
//   order      {paths} -> {paths, kinds, nothing}: what check takes, in its order, each path's kind
//              (1 an object, 2 a track)
//   dump       {file: {path, blob}} -> {listing}: the node table and tree, {dump} or {message} as JSON bytes
//   fix        {path} -> {view, bytes}: meshtool fix of a file of the set laid out
//   list       {names} -> {report, needed} | {message, needed}: the Files view
//   catalogue  {} -> meshtool explain --json
// A worker asks the page {kind: 'need', ask, version, paths}, answered {kind: 'given', ask, files: [{path, blob}]}:
// the Files of those paths in the set of that version.
const requests = {
    ready: () => true,
    async files(request) {
        unmount();
        files = request.files;
        version = request.version;
        await mountSet();
        return true;
    },
    config: (request) => complete(() => configure(request.names, request.validate)),
    async check(request) {
        try {
            return await checkAll(request.paths, request.files, request.bytes, request.names, request.validate);
        } catch (error) {
            // The module stopped: a batch is checked again file by file,
            // and a file alone is reported with what stopped it.
            if (request.paths.length > 1)
                throw error;
            return [await stopped(request.paths[0], error)];
        }
    },
    failed: (request) => failed(request.path, request.message),
    assemble: (request) => assemble(request.parts),
    order: (request) => order(request.paths),
    dump: (request) => dump(request.file),
    fix: (request) => fix(request.path),
    list: (request) => listFiles(request.names),
    catalogue: () => JSON.parse(fromUtf8.decode(run(['meshtool', 'explain', '--json']).out)),
};

async function handle(request) {
    await starting;
    if (!Object.hasOwn(requests, request.kind))
        throw new Error('The checker has no request "' + request.kind + '".');
    return requests[request.kind](request);
}

// One request at a time, in the order they came.
let queue = Promise.resolve();
onmessage = (event) => {
    const request = event.data;
    if (request.kind === 'given') {
        const answer = asked.get(request.ask);
        asked.delete(request.ask);
        answer(request.files);
        return;
    }
    if (request.kind === 'start') {
        compiled = request.wasm;
        start().then(started, (error) => started(Promise.reject(error)));
        return;
    }
    queue = queue.then(() => handle(request)).then((value) => {
        // The bytes of parts, reports and listings are moved to the page, not copied.
        const parts = Array.isArray(value) ? value : value && value.json ? [value, ...(value.parts || [])] : [];
        const transfer = parts.flatMap((part) => [part.json.buffer, part.text.buffer, ...(part.entry ? [part.view.buffer] : [])]);
        if (value && value.listing)
            transfer.push(value.listing.buffer);
        postMessage({ id: request.id, kind: 'result', value }, transfer);
    }, (error) => {
        postMessage({ id: request.id, kind: 'error', message: error && error.message ? error.message : String(error) });
    });
};
