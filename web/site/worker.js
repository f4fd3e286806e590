// Runs the checker away from the page's thread. Each request mounts the
// files it names under a fresh folder of the in-memory file system, read in
// place from the browser's File and Blob objects (nothing is copied whole),
// runs meshtool there as a terminal in that folder would, and unmounts them.
'use strict';
importScripts('meshprobe.js');

let module = null;
let session = 0;

async function start() {
    module = await createMeshprobe({ print() {}, printErr() {} });
}
let starting = start();

const utf8 = new TextEncoder();
const fromUtf8 = new TextDecoder('utf-8');

// The tools print bytes, not text: names in these files predate UTF-8, so
// each byte is read as the character of the same value.
function latin1(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return text;
}

// One command line through the module; returns its status and both streams.
function run(args) {
    const parts = args.map((arg) => utf8.encode(arg + '\0'));
    const size = parts.reduce((sum, part) => sum + part.length, 0);
    const at = module._malloc(size);
    let offset = at;
    for (const part of parts) {
        module.HEAPU8.set(part, offset);
        offset += part.length;
    }
    let status;
    try {
        status = module._run(at, size);
    } finally {
        module._free(at);
    }
    const bytes = (data, length) => module.HEAPU8.slice(data, data + length);
    return {
        status,
        out: bytes(module._outData(), module._outSize()),
        err: bytes(module._errData(), module._errSize()),
    };
}

// Reads from a File are round trips to the browser, and the loader reads
// block by block, large arrays again when they are used, and a track's check
// loads each track object's file once per use. So the scene-graph files are
// read into memory when the run starts, the smallest first, up to this many
// bytes in all; each other file up to this size is read into memory for its
// own check only. Larger files, and the files only looked for (textures,
// paths, sounds), are read in place.
const inMemoryLimit = 256 << 20;

// Lays `files` out under a new folder, each a link to its File in a WORKERFS
// mount beside it or its bytes, and makes the folder the current one.
async function mount(files) {
    const FS = module.FS;
    const root = '/session' + ++session;
    const blobs = root + '.files';
    FS.mkdir(blobs);
    FS.mount(module.WORKERFS, { blobs: files.map((file) => ({ name: file.path, data: file.blob })) }, blobs);
    FS.mkdir(root);
    const folders = new Set();
    for (const file of files) {
        const slash = file.path.lastIndexOf('/');
        if (slash > 0 && !folders.has(file.path.slice(0, slash))) {
            folders.add(file.path.slice(0, slash));
            FS.mkdirTree(root + '/' + file.path.slice(0, slash));
        }
        FS.symlink(blobs + '/' + file.path, root + '/' + file.path);
    }
    const scene = files.filter((file) => isSceneGraphFile(file.path)).sort((a, b) => a.blob.size - b.blob.size);
    let budget = inMemoryLimit;
    for (const file of scene) {
        budget -= file.blob.size;
        if (budget < 0)
            break;
        await holdInMemory(root, file);
    }
    FS.chdir(root);
    return root;
}

// Puts the bytes of `file` in place of its link while it is checked; returns
// what puts the link back.
async function holdInMemory(root, file) {
    const FS = module.FS;
    const at = root + '/' + file.path;
    if (file.blob.size > inMemoryLimit || !FS.isLink(FS.lstat(at).mode))
        return () => {};
    let bytes;
    try {
        bytes = new Uint8Array(await file.blob.arrayBuffer());
    } catch {
        // Unreadable now: the check reads it in place and says what it finds.
        return () => {};
    }
    FS.unlink(at);
    FS.writeFile(at, bytes);
    return () => {
        FS.unlink(at);
        FS.symlink(root + '.files/' + file.path, at);
    };
}

function unmount(root) {
    const FS = module.FS;
    const remove = (path) => {
        if (FS.isDir(FS.lstat(path).mode)) {
            for (const name of FS.readdir(path)) {
                if (name !== '.' && name !== '..')
                    remove(path + '/' + name);
            }
            FS.rmdir(path);
        } else {
            FS.unlink(path);
        }
    };
    FS.chdir('/');
    remove(root);
    FS.unmount(root + '.files');
    FS.rmdir(root + '.files');
}

function emptySummary() {
    return { files: 0, ok: 0, findings: 0, formatErrors: 0, failed: 0, unreadable: 0 };
}

function checkOne(path) {
    // "--": a file may be named like an option.
    const result = run(['meshtool', 'check', '--json', '--jobs', '1', '--', path]);
    return JSON.parse(fromUtf8.decode(result.out));
}

// Whether meshtool check picks the file up when it walks a folder.
function isSceneGraphFile(path) {
    return /\.(3do|ptf)$/i.test(path);
}

// Checks every scene-graph file among `files`, one at a time so that each
// result is posted as soon as it is known. The reports are merged as one
// run over the whole folder would give them: files in the byte order of
// their paths, the counts added up.
async function check(id, files) {
    const byPath = new Map(files.map((file) => [file.path, file]));
    const targets = files.filter((file) => isSceneGraphFile(file.path)).map((file) => file.path);
    targets.sort((a, b) => compareBytes(utf8.encode(a), utf8.encode(b)));
    const records = [];
    const summary = emptySummary();
    let root = await mount(files);
    for (let i = 0; i < targets.length; ++i) {
        const began = performance.now();
        let report;
        try {
            const release = await holdInMemory(root, byPath.get(targets[i]));
            report = checkOne(targets[i]);
            release();
        } catch (error) {
            // The module stopped (a trap, memory it could not grow): start a
            // fresh one for the files that follow.
            report = stopped(targets[i], error);
            module = null;
            await start();
            root = await mount(files);
        }
        for (const record of report.files) {
            record.path = targets[i];
            records.push(record);
        }
        for (const [key, count] of Object.entries(report.summary))
            summary[key] = (summary[key] || 0) + count;
        const ms = performance.now() - began;
        postMessage({ id, kind: 'progress', done: i + 1, total: targets.length, records: report.files, ms });
    }
    unmount(root);
    return { version: 1, files: records, summary };
}

function stopped(path, error) {
    const message = 'The checker stopped on this file: ' + (error && error.message ? error.message : String(error));
    return {
        files: [{ path, status: 'failed', root: null, report: message + '\n', findings: [], error: { message } }],
        summary: Object.assign(emptySummary(), { files: 1, failed: 1 }),
    };
}

function compareBytes(a, b) {
    const length = Math.min(a.length, b.length);
    for (let i = 0; i < length; ++i) {
        if (a[i] !== b[i])
            return a[i] - b[i];
    }
    return a.length - b.length;
}

async function dump(file) {
    const root = await mount([file]);
    try {
        // dump takes the word after it as the file name, whatever it looks like.
        const result = run(['meshtool', 'dump', file.path]);
        return { status: result.status, text: latin1(result.status === 0 ? result.out : result.err) };
    } finally {
        unmount(root);
    }
}

async function handle(request) {
    try {
        await starting;
        if (request.kind === 'check')
            postMessage({ id: request.id, kind: 'result', value: await check(request.id, request.files) });
        else if (request.kind === 'dump')
            postMessage({ id: request.id, kind: 'result', value: await dump(request.file) });
        else if (request.kind === 'ready')
            postMessage({ id: request.id, kind: 'result', value: true });
    } catch (error) {
        postMessage({ id: request.id, kind: 'error', message: error && error.message ? error.message : String(error) });
    }
}

// One request at a time, in the order they came.
let queue = Promise.resolve();
onmessage = (event) => {
    queue = queue.then(() => handle(event.data));
};
