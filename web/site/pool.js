// The workers: each runs the module and answers the requests of worker.js's
// table. One of them serves what concerns no set (ordering paths, putting
// reports together, node trees, the catalogue); a pool checks a set.
'use strict';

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
        this.layouts = new Map(); // the files of each set laid out here, by the set's version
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
            if (message.kind === 'need') {
                this.give(message);
                return;
            }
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
            // The browser's words, for the module to say what stopped the file.
            this.end(new Error(event.message || 'the worker failed'));
        };
    }

    // `transfer`: the ArrayBuffers of `message` that go to the worker rather
    // than a copy of them.
    request(message, transfer = []) {
        if (this.dead)
            return Promise.reject(this.dead);
        return new Promise((resolve, reject) => {
            const id = this.nextId++;
            this.pending.set(id, { resolve, reject });
            this.worker.postMessage(Object.assign({ id }, message), transfer);
        });
    }

    // Lays `set` out in this worker, unless it holds it already: the paths
    // alone. Handing a worker a chosen `File`, or asking its size, costs the
    // page's thread a while for each (the browser looks the file up on disk),
    // so the files of a batch go with the batch (see ReadAhead), and the
    // worker asks for the others that it opens.
    holding(set) {
        if (this.version !== set.version) {
            // A worker may still ask for the files of the layout before.
            for (const version of this.layouts.keys()) {
                if (version !== this.version)
                    this.layouts.delete(version);
            }
            this.layouts.set(set.version, new Map(set.files));
            this.request({ kind: 'files', version: set.version, files: Array.from(set.files.keys(), (path) => ({ path })) })
                .catch(() => {});
            this.version = set.version;
        }
        return this;
    }

    // Answers the worker's `need`: the `File`s of the set it holds laid out.
    give(message) {
        const laidOut = this.layouts.get(message.version) || new Map();
        const files = message.paths.filter((path) => laidOut.has(path)).map((path) => ({ path, blob: laidOut.get(path).blob }));
        this.worker.postMessage({ kind: 'given', ask: message.ask, files });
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

// A part as a worker answers it (worker.js), its view read from its bytes
// when first asked for.
const fromUtf8 = new TextDecoder('utf-8');
function received(part) {
    const bytes = part.view;
    let view = null;
    Object.defineProperty(part, 'view', { get: () => view || (view = JSON.parse(fromUtf8.decode(bytes))) });
    return part;
}

const problem = startProblem();
const service = problem ? null : new Checker();
let pool = [];
// The workers that check the files of a failed batch alone (checkOnPool).
const retrying = new Set();
// The reads of the files that a run checks, while it runs (checkOnPool).
let reading = null;

function poolSize() {
    return Math.max(1, Math.min(navigator.hardwareConcurrency || 1, 8));
}

// Starts workers until the pool has `size`. The page starts them all before
// a set is chosen: each takes a while to start its module, which a first
// run then waited for.
function startPool(size = poolSize()) {
    while (pool.length < size)
        pool.push(new Checker());
}

// Lays `set` out in as many workers as will check its `count` files, at
// once: laying out thousands of files takes a worker a while, which is then
// spent while the set is planned and configured.
function layOut(set, count) {
    const size = Math.min(poolSize(), Math.max(1, count));
    startPool(size);
    for (const checker of pool.slice(0, size))
        checker.holding(set);
}

// A worker of the pool with `set` laid out, for what is asked of the whole set.
function workerFor(set) {
    startPool(1);
    return pool[0].holding(set);
}

// Files go to a worker in batches of up to this many files: one message for
// many small files.
const kBatchFiles = 32;

// The files of `queue` (paths of `set`) in its order, read on the page a
// few at once as long as `going()`, each taken once read as {path, bytes,
// file}: its bytes (an ArrayBuffer, which goes to the worker moved, not
// copied), or its `File` for the worker to read (or neither: a path that the
// set does not hold, which the worker asks for). Handing a worker a `File`
// makes the page's thread wait while the browser looks the file up on disk;
// a read begun here costs it less, and goes on while it does other work.
// Tracks go as their `File`s: a track is large, and its worker reads the
// objects it names too. So does a file that cannot be read now (removed
// since it was chosen, say: its check reads it and says what it finds), or
// that is larger than a worker holds in memory (worker.js,
// inMemoryLimit), which its worker then reads in place (see readUpTo).
// The bytes of `blob` (an ArrayBuffer), or null when it is larger than
// `limit` bytes or cannot be read. The read ends as soon as the browser says
// the size, so a large file is not held in memory on the way.
function readUpTo(blob, limit) {
    return new Promise((resolve) => {
        const reader = new FileReader();
        reader.onprogress = (event) => {
            if (event.total > limit)
                reader.abort();
        };
        reader.onloadend = () => resolve(reader.result && reader.result.byteLength <= limit ? reader.result : null);
        reader.readAsArrayBuffer(blob);
    });
}

class ReadAhead {
    // Reads at once; the bytes read and not yet checked above which no read
    // starts; the largest file whose bytes go. Tests make them small.
    static atOnce = 8;
    static bytesAhead = 64 << 20;
    static inMemoryLimit = 256 << 20;

    constructor(set, queue, going) {
        this.set = set;
        this.queue = queue;
        this.going = going;
        this.read = [];
        this.reading = 0;
        this.held = 0;
        this.waiting = [];
        this.fill();
    }

    // The files read or being read, and those still to read.
    get left() {
        return this.queue.length + this.reading + this.read.length;
    }

    fill() {
        while (this.queue.length && this.reading < ReadAhead.atOnce && this.held < ReadAhead.bytesAhead && this.going()) {
            const path = this.queue.shift();
            const blob = this.set.files.has(path) ? this.set.files.get(path).blob : null;
            if (!blob || this.set.kinds.get(path) === 2) {
                this.arrived({ path, bytes: null, file: blob });
                continue;
            }
            ++this.reading;
            readUpTo(blob, ReadAhead.inMemoryLimit).then((bytes) => {
                --this.reading;
                if (bytes)
                    this.held += bytes.byteLength;
                this.arrived({ path, bytes, file: bytes ? null : blob });
                this.fill();
            });
        }
    }

    arrived(file) {
        this.read.push(file);
        this.hand();
    }

    // Hands the files read to the `take`s waiting, the first first, each once
    // it has as many as it asked, or fewer when no more are coming soon (the
    // queue is read, or the reads wait for checks to end), or none when none
    // is left or the run stopped.
    hand() {
        while (this.waiting.length) {
            const [count, resolve] = this.waiting[0];
            const left = (this.queue.length || this.reading) && this.going();
            const soon = left && this.held < ReadAhead.bytesAhead;
            if (this.read.length < count && (this.read.length ? soon : left))
                return;
            this.waiting.shift();
            resolve(this.read.splice(0, count));
        }
    }

    // Up to `count` files read: fewer only when no more are coming soon, none
    // when none is left.
    take(count) {
        return new Promise((resolve) => {
            this.waiting.push([count, resolve]);
            this.hand();
        });
    }

    // The bytes of files taken, checked now.
    release(size) {
        this.held -= size;
        this.fill();
        this.hand();
    }
}

// Checks `paths` of `set` on the pool, handing the parts to `onParts` as
// they come, a batch at a time. Ends early when `stop` is called; the paths
// not reached stay without a part. Returns whether every path was checked.
async function checkOnPool(set, paths, onParts, names, validate) {
    // The tracks first (a stable sort: the rest in the order given), so that a
    // big track does not start last while the other workers stand idle. Each
    // entry still shows in its place in path order.
    const rank = (path) => (set.kinds.get(path) === 2 ? 0 : 1);
    const queue = paths.slice().sort((a, b) => rank(a) - rank(b));
    const size = Math.min(poolSize(), Math.max(1, queue.length));
    startPool(size);
    state.run = RunState.Checking;
    const reads = new ReadAhead(set, queue, () => state.run === RunState.Checking);
    reading = reads;
    // The size of the next batch: smaller as the queue empties, so that the
    // workers end together, and small at first (`round` 0, the first of its
    // loop), so that the first checks start soon.
    const batchSize = (round) => Math.max(1, Math.min(kBatchFiles, 2 << round, Math.floor(reads.left / (4 * size))));
    // The parts of `batch`, each file checked alone on a worker of its own,
    // which nothing else shares: a file that ends that worker is the one that
    // ends it, and is reported with what the browser said. Null when the run
    // is stopped meanwhile.
    const checkAlone = async (batch) => {
        const parts = [];
        let alone = null;
        const end = () => {
            alone.end(new Error('Done.'));
            retrying.delete(alone);
        };
        const fresh = () => {
            if (alone)
                end();
            alone = new Checker().holding(set);
            retrying.add(alone);
            return alone;
        };
        try {
            for (const path of batch) {
                if (state.run !== RunState.Checking)
                    return null;
                try {
                    parts.push(received((await (alone || fresh()).request({ kind: 'check', paths: [path], names, validate }))[0]));
                } catch (error) {
                    if (state.run !== RunState.Checking)
                        return null;
                    parts.push(received(await fresh().request({ kind: 'failed', path, message: error.message })));
                }
            }
            return parts;
        } finally {
            if (alone)
                end();
        }
    };
    const work = async (slot) => {
        for (let round = 0; state.run === RunState.Checking; ++round) {
            const taken = await reads.take(batchSize(round));
            if (!taken.length || state.run !== RunState.Checking)
                break;
            const batch = taken.map((file) => file.path);
            const bytes = taken.map((file) => file.bytes);
            const files = taken.map((file) => file.file);
            const held = bytes.reduce((sum, read) => sum + (read ? read.byteLength : 0), 0);
            const checker = pool[slot].holding(set);
            let parts;
            try {
                parts = (await checker.request({ kind: 'check', paths: batch, files, bytes, names, validate },
                    bytes.filter((read) => read)).finally(() => reads.release(held))).map(received);
            } catch (error) {
                if (state.run !== RunState.Checking)
                    return;
                // The worker died with the batch, or with the other batch it
                // held: a fresh one takes its place, and each file of the
                // batch is checked again alone.
                if (pool[slot] === checker) {
                    checker.end(error);
                    pool[slot] = new Checker();
                }
                parts = await checkAlone(batch);
                if (!parts)
                    return;
            }
            parts.forEach((part, i) => {
                part.path = batch[i];
                set.parts.set(batch[i], part);
            });
            onParts(parts);
        }
    };
    // Two batches in flight per worker: the next is waiting in the worker
    // when one ends, rather than a round trip through the page away.
    await Promise.all(Array.from({ length: 2 * size }, (_, i) => work(i % size)));
    const finished = state.run === RunState.Checking;
    state.run = RunState.Idle;
    reading = null;
    return finished;
}

// Ends the run at once: the pool's workers are ended, with what they hold,
// and those that check files alone.
function stop() {
    if (state.run !== RunState.Checking)
        return;
    state.run = RunState.Stopping;
    if (reading)
        reading.hand();
    for (const checker of [...pool, ...retrying])
        checker.end(new Error('Stopped.'));
    retrying.clear();
    pool = [];
}

// The paths of `set` that check takes, in its order: {paths, nothing}.
async function ordered(set) {
    return service.request({ kind: 'order', paths: Array.from(set.files.keys()) });
}

// check's report on what `set` holds checked: its exit status and the
// module's view of the set at once, from the parts' statuses alone, and
// `whole`, a promise of the report itself ({json, text} as bytes), which the
// service's worker puts together meanwhile; `object()`, the JSON as an
// object whose paths are as given.
async function report(set) {
    const kept = Array.from(set.parts.values());
    const summed = await service.request({ kind: 'assemble', parts: kept.map(asAssembled) });
    const whole = wholeReport(set, kept);
    whole.catch(() => {});
    // The report as an object is read from its JSON when first asked for:
    // the page itself shows only the view.
    let object = null;
    return {
        status: summed.status, view: summed.view, whole,
        async object() {
            if (!object) {
                const parsed = JSON.parse(fromUtf8.decode((await whole).json));
                parsed.files.forEach((record, i) => { record.path = summed.view.paths[i]; });
                object = parsed;
            }
            return object;
        },
    };
}

// What the worker's `assemble` takes of a part, but its bytes.
function asAssembled(part) {
    return { path: part.path, packed: part.packed, needsFixing: part.entry.needsFixing };
}

// Reports are put together one at a time: the parts' bytes (tens of
// megabytes for thousands of files) go to the service's worker and come back
// with the report, rather than being copied, and a part kept in the set
// belongs to the next report too.
let assembling = Promise.resolve();

function wholeReport(set, kept) {
    const done = assembling.then(async () => {
        if (kept.some((part) => part.lost))
            throw new Error('the checks of some files were lost with an earlier report: check the set again.');
        const parts = kept.map((part) => Object.assign(asAssembled(part), { json: part.json, text: part.text }));
        let assembled;
        try {
            assembled = await service.request({ kind: 'assemble', parts }, parts.flatMap((part) => [part.json.buffer, part.text.buffer]));
        } catch (error) {
            // Without a report the parts' bytes are gone, and their files are
            // checked again next time.
            for (const part of kept) {
                part.lost = true;
                if (set.parts.get(part.path) === part)
                    set.parts.delete(part.path);
            }
            throw error;
        }
        assembled.parts.forEach((back, i) => {
            kept[i].json = back.json;
            kept[i].text = back.text;
        });
        return { json: assembled.json, text: assembled.text };
    });
    assembling = done.catch(() => {});
    return done;
}
