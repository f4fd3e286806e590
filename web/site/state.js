// The page's state, all of it in one object, with the run's state by name.
// The page's scripts run in the order index.html lists them, this one first;
// each keeps to one concern: the pool of workers (pool.js), the set of files
// (fileset.js), the views (view_*.js), the configuration (config.js), the
// scripting interface (api.js) and the page's own wiring (page.js).
'use strict';

const RunState = Object.freeze({
    Idle: 'idle', // no check is running
    Checking: 'checking', // the pool is checking files
    Stopping: 'stopping', // Stop was pressed: the pool's workers are being ended
});

const state = {
    run: RunState.Idle,
    // Runs, one after another: a drop during a run waits for it.
    runs: Promise.resolve(),
    // The page's own set (fileset.js), its entries by path, in the order of check's report.
    set: null,
    entries: new Map(),
    order: [],
    report: null, // the last report on the set: {status, view, whole, object} (pool.js report)
    finished: 0, // runs ended, shown as data-runs for those who wait for one
    names: 'windows',
    validate: false,
    listing: null, // the Files view's listing of the set, when it is shown
    listings: 0,
};
