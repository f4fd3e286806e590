// A set of files with their relative paths, what the check of each of them
// gave, and the files collected from a drop or a choice.
'use strict';

let setVersions = 0;

class FileSet {
    constructor() {
        this.files = new Map(); // {path, blob} by path
        this.parts = new Map(); // the check's part of each file checked, by path
        this.targets = []; // the paths check takes, in its order, as the module says
        this.kinds = new Map(); // 1 (an object) or 2 (a track) by the path of each target
        this.version = ++setVersions;
    }

    // Adds `files`, each replacing one at its path; returns the paths that
    // may need checking again (of those, the module's order says which are
    // checked). A file at a new path can change only the reports that miss
    // something (each name is looked for at one place); a file that replaces
    // another can change any report that names it.
    add(files) {
        let replaced = false;
        const again = new Set();
        for (const file of files) {
            replaced = replaced || this.files.has(file.path);
            this.files.set(file.path, file);
            again.add(file.path);
        }
        // And what was not checked yet (a stopped run), or did not end in a
        // report (a worker that stopped).
        for (const path of this.targets) {
            const part = this.parts.get(path);
            if (replaced || !part || part.entry.status !== 'ok')
                again.add(path);
        }
        for (const path of again)
            this.parts.delete(path);
        this.version = ++setVersions;
        return again;
    }

    // Asks the module which files it checks; returns why none, or ''.
    async plan() {
        const plan = await ordered(this);
        this.targets = plan.paths;
        this.kinds = new Map(plan.paths.map((path, i) => [path, plan.kinds[i]]));
        return plan.nothing;
    }
}

// Why a path cannot be laid out in a folder, or null when it can.
function pathProblem(path, seen) {
    if (typeof path !== 'string' || path === '')
        return 'a path must be a non-empty string';
    if (path.startsWith('/'))
        return 'a path must be relative';
    if (path.split('/').some((part) => part === '' || part === '.' || part === '..'))
        return 'a path may not hold empty, "." or ".." parts';
    // The paths go to the module as a list, each ended by a NUL.
    if (path.includes('\0'))
        return 'a path may not hold a NUL character';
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
