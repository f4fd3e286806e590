// A file's node table and tree, as the module lists them: the table, then the
// tree, each node's children built when it is first opened, at most a
// thousand at a time.
'use strict';

function treeView(dump) {
    const container = element('div', { class: 'tree-view' });
    const table = dump.nodes.map((node) => '  ' + node.index + ': ' + node.line).join('\n');
    container.append(element('details', {}, element('summary', {}, dump.heading),
        element('pre', {}, table)));
    const nodes = dump.tree;
    // The end of each node's subtree, found with a stack in one pass.
    const end = new Array(nodes.length).fill(nodes.length);
    const open = [];
    nodes.forEach((node, i) => {
        while (open.length && nodes[open[open.length - 1]].depth >= node.depth)
            end[open.pop()] = i;
        open.push(i);
    });
    const addChildren = (into, first, stop) => {
        let shown = 0;
        for (let i = first; i < stop; i = end[i]) {
            if (shown++ === 1000) {
                const more = element('button', {}, 'Show more');
                more.onclick = () => {
                    more.remove();
                    addChildren(into, i, stop);
                };
                into.append(more);
                return;
            }
            if (end[i] === i + 1) {
                into.append(element('div', { class: 'leaf' }, nodes[i].line));
                continue;
            }
            const details = element('details', {}, element('summary', {}, nodes[i].line));
            const from = i + 1;
            const to = end[i];
            details.addEventListener('toggle', () => {
                if (details.open && details.children.length === 1)
                    addChildren(details, from, to);
            });
            into.append(details);
        }
    };
    const tree = element('details', { open: '' }, element('summary', {}, 'Tree'));
    addChildren(tree, 0, nodes.length);
    container.append(tree);
    return container;
}

// The button that lists a file's node tree in place.
function treeTools(path, blob) {
    const button = element('button', { class: 'show-tree' }, 'Show node tree');
    const tools = element('div', { class: 'tools' }, button);
    button.onclick = async () => {
        button.disabled = true;
        button.textContent = 'Listing the nodes\u2026';
        try {
            const { listing } = await service.request({ kind: 'dump', file: { path, blob } });
            const shown = JSON.parse(fromUtf8.decode(listing));
            tools.replaceWith(shown.dump ? treeView(shown.dump) : element('p', { class: 'message' }, shown.message));
        } catch (error) {
            tools.replaceWith(element('p', { class: 'message' }, error.message));
        }
    };
    return tools;
}
