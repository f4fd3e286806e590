// A file's report as the module's view gives it: its findings in their
// groups, each line with its severity, code and a "Why?" from the catalogue,
// or a format error with its place and the bytes around it.
'use strict';

// The catalogue of messages compiled into the module, read from it once
// when a "Why?" is first opened: each entry by its code.
let catalogue = null;

function catalogueEntry(code) {
    if (!catalogue) {
        catalogue = service.request({ kind: 'catalogue' }).then((document) =>
            new Map(document.messages.map((entry) => [entry.code, entry])));
        catalogue.catch(() => { catalogue = null; });
    }
    return catalogue.then((entries) => entries.get(code));
}

// The "Why?" of `line` opened: the details that show the code's meaning and
// action, filled when first opened.
function whyDetails(line) {
    const why = element('details', { class: 'why' }, element('summary', {}, 'Why?'));
    why.addEventListener('toggle', async () => {
        if (!why.open || why.dataset.filled)
            return;
        why.dataset.filled = 'yes';
        try {
            const entry = await catalogueEntry(line.code);
            if (!entry)
                why.append(element('p', {}, 'The catalogue has no entry for ' + line.code + '.'));
            else
                why.append(element('p', { class: 'meaning' }, entry.meaning), element('p', { class: 'action' }, entry.action));
            for (const note of line.notes || [])
                why.append(element('p', { class: 'where-found' }, note));
        } catch (error) {
            delete why.dataset.filled;
            why.append(element('p', { class: 'message' }, error.message));
        }
    });
    return why;
}

// `line` of the view ({code, severity, line, notes}) into `item`, with a
// "Why?" that opens the code's meaning and action. The "Why?" is a button
// until it is pressed, and then the details that it opens: with a details
// element for each of thousands of findings, the browser took several times
// as long to make and lay out a report.
function explained(item, line) {
    if (!line.code) {
        item.append(line.line);
        return item;
    }
    item.classList.add(line.severity);
    const why = element('button', { type: 'button', class: 'why' }, 'Why?');
    why.onclick = () => {
        const opened = whyDetails(line);
        why.replaceWith(opened);
        opened.open = true;
        opened.firstChild.focus();
    };
    item.append(element('span', { class: 'severity' }, line.severity), ' ', element('code', { class: 'code' }, line.code), ' ');
    if (line.line)
        item.append(line.line, ' ');
    for (const note of line.notes || [])
        item.append(element('span', { class: 'where-found' }, note), ' ');
    item.append(why);
    return item;
}

function findingItem(finding) {
    const item = explained(element('li', { class: 'finding' }), finding);
    // A track object's own entry, when its file is in the set.
    if (finding.entry !== undefined && state.entries.has(finding.entry)) {
        const link = element('a', { href: '#', class: 'object-link' }, 'its entry');
        link.onclick = (event) => {
            event.preventDefault();
            const entry = state.entries.get(finding.entry);
            entry.open = true;
            entry.scrollIntoView({ block: 'start' });
        };
        // Beside the name, before its Why?.
        item.querySelector(':scope > .why').before('(', link, ') ');
    }
    // What the file's "Download fixed file" mends.
    if (finding.fixable)
        item.querySelector(':scope > .why').before(element('span', { class: 'fixable' }, 'fixed by Download fixed file'), ' ');
    if (finding.lines)
        item.append(element('ul', {}, ...finding.lines.map((line) => explained(element('li', {}), line))));
    return item;
}

function groupedFindings(view) {
    const shown = element('div', { class: 'grouped' });
    for (const group of view.groups) {
        shown.append(element('h3', {}, group.title + ' (' + group.findings.length + ')'),
            element('ul', {}, ...group.findings.map(findingItem)));
    }
    return shown;
}

function errorBlock(error, blob) {
    const list = element('dl', {}, element('dt', {}, 'Message'), element('dd', {}, error.message));
    if (error.code)
        list.append(element('dt', {}, 'Code'), explained(element('dd', {}), { code: error.code, severity: error.severity, line: '' }));
    const block = element('div', { class: 'error' }, list);
    if (error.offset !== undefined) {
        list.append(element('dt', {}, 'Byte offset'), element('dd', { class: 'offset' }, error.offset + ' (0x' + hex(error.offset, 0) + ')'));
        list.append(element('dt', {}, 'Nodes being read'), element('dd', { class: 'nodes' }, error.nodes));
        if (blob)
            hexView(blob, error.offset).then((view) => block.append(view), () => {});
    }
    return block;
}

// A file's report: the grouped findings first; the report as printed is one
// click away.
function reportView(view, blob) {
    const shown = [];
    if (view.broken) {
        shown.push(errorBlock(view.error, blob));
        return shown;
    }
    if (view.groups.length)
        shown.push(groupedFindings(view));
    const printed = element('details', { class: 'as-printed' }, element('summary', {}, 'As meshprobe prints it'),
        element('pre', { class: 'report' }, view.report));
    printed.open = view.groups.length === 0;
    shown.push(printed);
    return shown;
}
