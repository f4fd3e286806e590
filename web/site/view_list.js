// The list of the set's files: each entry waiting, not checked, or with the
// module's verdict and, when opened, its report. Per-file actions go in the
// entry's `.tools`.
'use strict';

// Up to this many files in the list, entries open with their reports.
const kEntriesShownOpen = 500;
// The entries go in blocks of a hundred, which the browser skips whole while
// they are out of view: a frame then costs the same with ten or ten thousand
// files in the list.
const kEntriesPerBlock = 100;

function fileEntry(path, part, blob) {
    const waiting = state.run === RunState.Checking;
    const entry = element('details', { class: 'file ' + (waiting ? 'waiting' : 'not-checked'), 'data-path': path },
        element('summary', {}, element('span', { class: 'verdict' }, waiting ? 'Waiting' : 'Not checked'),
            ' ', element('span', { class: 'path' }, path)));
    return part ? showPart(entry, path, part, blob) : entry;
}

// `entry`, an entry without a part, with the verdict and report of `part`.
function showPart(entry, path, part, blob) {
    const shown = part.entry;
    entry.className = 'file ' + shown.status;
    entry.id = 'file:' + path;
    entry.dataset.verdict = shown.needsFixing ? 'needs-fixing' : 'works';
    entry.querySelector('.verdict').textContent = shown.verdict;
    const fill = () => {
        entry.append(...reportView(part.view, blob));
        if (!shown.broken && blob)
            entry.append(treeTools(path, blob));
        if (shown.fixable)
            entry.append(fixTools(path));
    };
    if (state.order.length > kEntriesShownOpen) {
        // A long list shows each file's verdict; its report is built when it
        // is opened, so that thousands of files do not make the page crawl:
        // now, for an entry opened while its file waited.
        const fillOnce = () => {
            if (entry.open && !entry.dataset.filled) {
                entry.dataset.filled = 'yes';
                fill();
            }
        };
        entry.addEventListener('toggle', fillOnce);
        fillOnce();
    } else {
        fill();
        // An entry that the user opened while its file waited stays open.
        entry.open = entry.open || shown.broken || shown.status === 'findings';
    }
    return entry;
}

// The entry of `path` in the page's set. An entry that waited for its part
// gets it in place: replacing thousands of entries as their parts came took
// a tenth of the page's time over as many small files.
function setEntry(path) {
    const file = state.set.files.get(path);
    const part = state.set.parts.get(path);
    const old = state.entries.get(path);
    if (old && part && !old.id)
        return showPart(old, path, part, file && file.blob);
    const entry = fileEntry(path, part, file && file.blob);
    state.entries.set(path, entry);
    if (old)
        old.replaceWith(entry);
    return entry;
}

// Every entry in check's order, those of `again` made anew.
function showEntries(again) {
    const fragment = document.createDocumentFragment();
    let block = null;
    state.order.forEach((path, i) => {
        if (i % kEntriesPerBlock === 0)
            fragment.append(block = element('div', { class: 'block' }));
        block.append(again.has(path) || !state.entries.has(path) ? setEntry(path) : state.entries.get(path));
    });
    byId('files').replaceChildren(fragment);
}

// The button that makes the fixed copy of a file, as meshtool fix writes it,
// and hands it to the browser as a download under the file's own name.
function fixTools(path) {
    const button = element('button', { class: 'fix-file' }, 'Download fixed file');
    const tools = element('div', { class: 'tools fix' }, button);
    button.onclick = async () => {
        button.disabled = true;
        tools.querySelectorAll('.fix-result').forEach((old) => old.remove());
        try {
            const fixed = await workerFor(state.set).request({ kind: 'fix', path });
            const { view } = fixed;
            if (view.message) {
                tools.append(element('p', { class: 'fix-result message' }, view.message));
                return;
            }
            if (fixed.bytes) {
                const link = element('a', { href: URL.createObjectURL(new Blob([fixed.bytes])), download: view.name });
                link.click();
                setTimeout(() => URL.revokeObjectURL(link.href), 60000);
            }
            tools.append(element('pre', { class: 'fix-result' }, view.lines + view.problems.map((line) => line + '\n').join('')
                + view.summary));
        } catch (error) {
            tools.append(element('p', { class: 'fix-result message' }, error.message));
        } finally {
            button.disabled = false;
        }
    };
    return tools;
}
