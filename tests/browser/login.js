// Logs in through the recorder's login page in headless Chromium: opens http://127.0.0.1:<port>/ in a
// fresh profile, fills the login window with the name and password given, submits it and prints one
// JSON line: the cookies "hash" and "user" the page set and the path the browser was sent on to.
// With "--probe" it only starts and closes the browser. Exit 77 when the browser cannot start, 1 on
// any other failure; every wait is bounded.
'use strict';
const { launch, logIn, runBounded } = require('./browser_common');

async function cookiesAfterLogIn(port, login, password) {
    const browser = await launch();
    try {
        const context = await browser.newContext();
        const page = await context.newPage();
        page.setDefaultTimeout(20000);
        const base = 'http://127.0.0.1:' + port;
        const frame = await logIn(page, base, login, password, { explain: true });
        const cookies = {};
        for (const cookie of await context.cookies(base))
            cookies[cookie.name] = cookie.value;
        return {
            hash: cookies.hash || '',
            user: cookies.user || '',
            path: new URL(frame.url()).pathname,
            sameSite: (await context.cookies(base)).filter((c) => c.name === 'hash').map((c) => c.sameSite)[0] || '',
        };
    } finally {
        await browser.close();
    }
}

async function main() {
    const args = process.argv.slice(2);
    if (args[0] === '--probe') {
        try {
            await (await launch()).close();
        } catch (error) {
            console.error('the browser cannot start: ' + error.message);
            process.exit(77);
        }
        return;
    }
    const [port, login, password] = args;
    return cookiesAfterLogIn(port, login, password);
}

runBounded(60000, main);
