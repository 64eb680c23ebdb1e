// Opens a WebSocket from headless Chromium to ws://127.0.0.1:<port>/webview, sends a short text, a
// long compressible text and a binary message, and prints one line per check: the extensions the
// browser agreed, then "echo ok" or "echo differs" for each message. Ends within 30 s. The page that
// opens it is loaded from http://127.0.0.1:<port>/ first, so that the socket's origin is the
// server's own (the server refuses others).
'use strict';
const path = require('path');
const { chromium } = require(path.join(__dirname, 'node_modules', 'playwright-core'));

async function main(port) {
    const browser = await chromium.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        // The page is the test's own, on loopback; the sandbox cannot start as root.
        args: ['--no-sandbox', '--disable-gpu'],
        timeout: 20000,
    });
    try {
        const page = await browser.newPage();
        const origin = 'http://127.0.0.1:' + port + '/';
        await page.goto(origin, { timeout: 10000 });
        const lines = await page.evaluate(async (url) => {
            const out = [];
            const ws = new WebSocket(url);
            ws.binaryType = 'arraybuffer';
            const next = () => new Promise((resolve, reject) => {
                ws.onmessage = (event) => resolve(event.data);
                ws.onerror = () => reject(new Error('socket error'));
            });
            await new Promise((resolve, reject) => {
                ws.onopen = resolve;
                ws.onerror = () => reject(new Error('could not open'));
            });
            out.push('extensions=' + ws.extensions);
            const long = 'caf\u00e9 au lait '.repeat(2000);
            for (const text of ['Hello', long]) {
                const echoed = next();
                ws.send(text);
                out.push((await echoed) === text ? 'echo ok' : 'echo differs');
            }
            const bytes = new Uint8Array(70000);
            for (let i = 0; i < bytes.length; ++i)
                bytes[i] = (i * 7919) & 0xff;
            const echoed = next();
            ws.send(bytes);
            const back = new Uint8Array(await echoed);
            out.push(back.length === bytes.length && back.every((b, i) => b === bytes[i]) ? 'echo ok' : 'echo differs');
            ws.close(1000);
            return out;
        }, 'ws://127.0.0.1:' + port + '/webview');
        console.log(lines.join('\n'));
    } finally {
        await browser.close();
    }
}

const timer = setTimeout(() => { console.log('timed out'); process.exit(2); }, 30000);
main(Number(process.argv[2])).then(() => clearTimeout(timer), (error) => {
    console.log('failed: ' + error.message);
    process.exit(1);
});
