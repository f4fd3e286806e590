// The scripting interface, window.meshprobe, for tests and for pages that
// embed the checker.
'use strict';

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
        const names = options.names || state.names;
        const validate = options.validate === undefined ? state.validate : options.validate;
        const set = new FileSet();
        set.add(blobs);
        const done = state.runs.then(async () => {
            layOut(set, set.files.size);
            await set.plan();
            const config = await configuration(set, names, validate);
            if (config.error)
                throw new Error(config.error);
            await checkOnPool(set, set.targets, () => {}, names, validate);
            return (await report(set)).object();
        });
        state.runs = done.catch(() => {});
        return done;
    },

    // Adds `files` to the page's set as a drop does; resolves to the report
    // of the whole set after the addition.
    async addFiles(files) {
        const blobs = asBlobs(files, 'addFiles');
        checkLayout(blobs, state.set.files.keys());
        await window.meshprobe.ready;
        return (await addToPage(blobs)).object();
    },

    // Empties the page's set, as "Start over" does.
    clear() {
        startOver();
    },
};
