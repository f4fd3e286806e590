// The set's meshtool.toml, which the module finds and applies to its checks.
'use strict';

// {file, settings} as the module shows them, or {file, error} when the file
// cannot be used.
async function configuration(set, names = state.names, validate = state.validate) {
    return workerFor(set).request({ kind: 'config', names, validate });
}

function showConfiguration(config) {
    byId('config').hidden = !config.file;
    byId('config-file').textContent = config.file || '';
    byId('config-settings').textContent = config.settings || '';
}
