// The mail parts of the settings page in headless Chromium at 1280 x 800, used as a person uses them:
//   node mail.js errors <port> <login> <password> <screenshot folder> <text>
//   node mail.js test <port> <login> <password> <screenshot folder>
// The login (an administrator) opens the settings page, and then
//   - errors: opens "System errors" from the system menu, waits until a row's description holds the
//     text, reads the rows and takes system-errors.png;
//   - test: opens the system window from the menu and its "Outgoing mail" tab, presses "Send test email", waits until
//     the email status tells how the send ended, reads it and takes mail-status.png.
// Prints one JSON line. Exit 77 when the browser cannot start, 1 on any failure; every wait is bounded.
'use strict';
const path = require('path');
const { launchOrSkip, logIn, runBounded } = require('./browser_common');

const viewport = { width: 1280, height: 800 };
const [mode, port, login, password, folder, text] = process.argv.slice(2);

async function systemErrors(page) {
    const dialog = '#dialogs [data-window="systemerrors"]';
    await page.click('[data-systemmenu="systemerrors"]');
    await page.waitForSelector(dialog + ' tbody tr', { state: 'visible' });
    await page.waitForFunction(([rows, wanted]) =>
        [...document.querySelectorAll(rows)].some((row) => row.textContent.includes(wanted)),
        [dialog + ' tbody tr', text]);
    const result = {};
    result.rows = await page.$$eval(dialog + ' tbody tr',
                                    (rows) => rows.map((row) => [...row.cells].map((cell) => cell.textContent)));
    await page.screenshot({ path: path.join(folder, 'system-errors.png') });
    return result;
}

async function testMail(page) {
    await page.click('#menu .settings-menu > [data-submenu] > .menu-heading .menu-title:text-is("System")');
    await page.click('#page [data-type="tabarea"] > .tabs > .tab-button:has-text("Outgoing mail")');
    const status = '#page [data-window] input[name="option-globalemail_status"]';
    await page.waitForSelector(status, { state: 'visible' });
    const before = await page.$eval(status, (node) => node.value);
    await page.click('#page [data-window] button:has-text("Send test email")');
    await page.waitForFunction(([selector, old]) => {
        const node = document.querySelector(selector);
        return node && node.value !== old && node.value !== '' && !node.value.startsWith('Sending');
    }, [status, before], { timeout: 60000 });
    const result = { status: await page.$eval(status, (node) => node.value) };
    await page.screenshot({ path: path.join(folder, 'mail-status.png') });
    return result;
}

async function main() {
    const browser = await launchOrSkip();
    try {
        const base = 'http://127.0.0.1:' + port;
        const page = await (await browser.newContext({ viewport: viewport })).newPage();
        page.setDefaultTimeout(20000);
        await logIn(page, base, login, password);
        await page.goto(base + '/');
        return await (mode === 'test' ? testMail(page) : systemErrors(page));
    } finally {
        await browser.close();
    }
}

runBounded(100000, main);
