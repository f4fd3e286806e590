// The bytes around a format error's offset.
'use strict';

function hex(value, width) {
    return value.toString(16).padStart(width, '0');
}

// The failing field's first byte marked; at the end of the file the mark
// stands after the last byte.
async function hexView(blob, offset) {
    const before = 64;
    const start = Math.max(0, Math.floor(offset / 16) * 16 - before);
    const end = Math.min(blob.size, start + before + 64 + 16);
    const bytes = new Uint8Array(await blob.slice(start, end).arrayBuffer());
    const view = element('div', { class: 'hex' });
    for (let row = start; row < Math.max(end, offset + 1); row += 16) {
        const cells = element('span');
        let text = '';
        for (let at = row; at < row + 16; ++at) {
            if (at >= end && at !== offset)
                break;
            const byte = element('b', { 'data-offset': String(at) }, at < end ? hex(bytes[at - start], 2) : '\u2038');
            if (at === offset)
                byte.className = at < end ? 'field' : 'end';
            cells.append(byte);
            if (at < end)
                text += bytes[at - start] >= 0x20 && bytes[at - start] < 0x7f ? String.fromCharCode(bytes[at - start]) : '.';
        }
        view.append(element('div', { class: 'row' }, element('span', { class: 'at' }, hex(row, 8)), cells, element('span', {}, text)));
        if (row >= end)
            break;
    }
    const legend = offset < blob.size ?
        'Bytes ' + start + ' to ' + (end - 1) + ' of ' + blob.size + '; the marked byte at ' + offset + ' (0x' + hex(offset, 0) + ') starts the failing field.' :
        'The last bytes of the file (' + blob.size + ' bytes); the mark stands where the file ends.';
    return element('div', {}, view, element('div', { class: 'hex-legend' }, legend));
}
