// Logs in through the recorder's login page in headless Chromium at 1280 x 800: opens
// http://127.0.0.1:<port>/ in a fresh profile, fills the login window with the name and password
// given, submits it and prints one JSON line: the cookies "hash" and "user" the page set, the path the
// browser was sent on to, and "form": whether the name and password fields and the button lay inside
// the window. With a fourth argument, a file name, the login page is kept there as a screenshot
// before the form is filled. With "--probe" it only starts and closes the browser. Exit 77 when the
// browser cannot start, 1 on any other failure; every wait is bounded.
'use strict';
const { launch, logIn, runBounded } = require('./browser_common');

const viewport = { width: 1280, height: 800 };

// The login form as a person sees it first: its fields and button each inside the window.
async function formInsideWindow(page, base, shot) {
    await page.goto(base + '/', { timeout: 20000 });
    await page.waitForSelector('input[name="loginname"]');
    const inside = await page.evaluate((size) => ['input[name="loginname"]', 'input[name="password"]',
                                                  'button[data-controltype="submit"]'].every((selector) => {
        const node = document.querySelector(selector);
        const box = node ? node.getBoundingClientRect() : null;
        return box !== null && box.width > 0 && box.height > 0 && box.left >= 0 && box.top >= 0 &&
               box.right <= size.width && box.bottom <= size.height;
    }), viewport);
    if (shot)
        await page.screenshot({ path: shot });
    return inside;
}

async function cookiesAfterLogIn(port, login, password, shot) {
    const browser = await launch();
    try {
        const context = await browser.newContext({ viewport });
        const page = await context.newPage();
        page.setDefaultTimeout(20000);
        const base = 'http://127.0.0.1:' + port;
        const form = await formInsideWindow(page, base, shot);
        const frame = await logIn(page, base, login, password, { explain: true });
        const cookies = {};
        for (const cookie of await context.cookies(base))
            cookies[cookie.name] = cookie.value;
        return {
            hash: cookies.hash || '',
            user: cookies.user || '',
            path: new URL(frame.url()).pathname,
            sameSite: (await context.cookies(base)).filter((c) => c.name === 'hash').map((c) => c.sameSite)[0] || '',
            form,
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
    const [port, login, password, shot] = args;
    return cookiesAfterLogIn(port, login, password, shot);
}

runBounded(60000, main);
