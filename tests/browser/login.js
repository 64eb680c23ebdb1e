// Logs in through the recorder's login page in headless Chromium: opens http://127.0.0.1:<port>/ in a
// fresh profile, fills the login window with the name and password given, submits it and prints one
// JSON line: the cookies "hash" and "user" the page set and the path the browser was sent on to.
// With "--probe" it only starts and closes the browser. Exit 77 when the browser cannot start, 1 on
// any other failure; every wait is bounded.
'use strict';
const path = require('path');
const { chromium } = require(path.join(__dirname, 'node_modules', 'playwright-core'));

async function launch() {
    return chromium.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        // The pages are the recorder's own, on loopback; the sandbox cannot start as root.
        args: ['--no-sandbox', '--disable-gpu'],
        timeout: 20000,
    });
}

async function logIn(port, login, password) {
    const browser = await launch();
    try {
        const context = await browser.newContext();
        const page = await context.newPage();
        page.setDefaultTimeout(20000);
        const base = 'http://127.0.0.1:' + port;
        await page.goto(base + '/', { timeout: 20000 });
        await page.waitForSelector('input[name="loginname"]');
        await page.fill('input[name="loginname"]', login);
        await page.fill('input[name="password"]', password);
        const landed = page.waitForEvent('framenavigated', { timeout: 20000 });
        await page.click('button[data-controltype="submit"]');
        let frame;
        try {
            frame = await landed;
        } catch (error) {
            const shown = await page.evaluate(() => {
                const text = document.querySelector('[data-element="errorText"]');
                return text ? text.textContent : document.body.innerText.slice(0, 500);
            });
            throw new Error('no page followed the login; the page shows: ' + shown);
        }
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
    console.log(JSON.stringify(await logIn(port, login, password)));
}

const limit = setTimeout(() => {
    console.error('timed out');
    process.exit(1);
}, 60000);
main().then(() => clearTimeout(limit), (error) => {
    console.error(error.message);
    process.exit(1);
});
