// The Files view: meshtool files over the page's set, as the module lists
// it, when the view is opened and again after each run while it is open.
'use strict';

function markListingOld() {
    state.listing = null;
    byId('save-needed').disabled = true;
    byId('listing').replaceChildren();
}

function sized(path, size) {
    return [element('span', { class: 'path' }, path), ' (' + plural(size, 'byte', 'bytes') + ')'];
}

// The references of one scene graph or track object, each with its status,
// where it is, who names it, and a track object's own references under it.
function referenceList(references) {
    return element('ul', {}, ...references.map((reference) => {
        const item = element('li', { class: 'reference ' + reference.status, 'data-kind': reference.kind,
            'data-name': reference.name, 'data-probed': reference.probed, 'data-status': reference.status },
        element('span', { class: 'status' }, reference.status), ' ', element('code', {}, reference.kind), ' ',
        element('span', { class: 'name' }, reference.name));
        if (reference.path !== undefined) {
            item.dataset.path = reference.path;
            item.dataset.size = reference.size;
            item.append(' → ', ...sized(reference.path, reference.size));
        } else {
            item.append(' (looked for as ', element('span', { class: 'path' }, reference.probed), ')');
        }
        if (reference.candidates)
            item.append(' ', element('span', { class: 'where-found' }, 'Candidates: ' + reference.candidates.join(', ')));
        item.append(element('div', { class: 'by' }, reference.namedBy));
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
        const item = element('li', { class: 'graph', 'data-path': graph.path, 'data-size': graph.size }, ...sized(graph.path, graph.size));
        if (graph.error !== undefined)
            item.append(element('div', { class: 'graph-error' }, graph.error));
        item.append(referenceList(graph.references));
        return item;
    })));
    view.append(element('h3', {}, 'Unreferenced files'));
    view.append(element('ul', { class: 'unreferenced-files' }, ...report.unreferenced.map((file) =>
        element('li', { class: 'unreferenced', 'data-path': file.path, 'data-size': file.size },
            element('span', { class: 'status' }, 'unreferenced'), ' ', ...sized(file.path, file.size)))));
    return view;
}

async function showListing() {
    const set = state.set;
    if (state.listing || set.files.size === 0)
        return;
    const into = byId('listing');
    into.replaceChildren(element('p', {}, 'Listing the files…'));
    try {
        const listing = await workerFor(set).request({ kind: 'list', names: state.names });
        if (set !== state.set)
            return;
        state.listing = listing;
        into.replaceChildren(listing.report ? listingView(listing.report) : element('p', { class: 'message' }, listing.message));
        byId('save-needed').disabled = !listing.report;
    } catch (error) {
        into.replaceChildren(element('p', { class: 'message' }, error.message));
    }
    byId('files-view').dataset.listed = ++state.listings;
}
