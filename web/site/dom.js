// Building the page's elements, and saving bytes as a download.
'use strict';

function element(tag, attributes = {}, ...children) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes))
        node.setAttribute(name, value);
    for (const child of children)
        node.append(child);
    return node;
}

function byId(id) {
    return document.getElementById(id);
}

function plural(count, one, many) {
    return count + ' ' + (count === 1 ? one : many);
}

// `bytes` as the tool wrote them, saved under `name`.
function save(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const link = element('a', { href: url, download: name });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
}
