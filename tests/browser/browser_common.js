// What the browser tests share: Debian's Chromium started headless for the recorder's own pages on
// loopback, the recorder's login form filled in as a user does, typing into a field, and a run of a
// script's work bounded in time.
'use strict';
const path = require('path');
const { chromium } = require(path.join(__dirname, 'node_modules', 'playwright-core'));

// Starts the browser; the sandbox cannot start as root, and the pages are the recorder's own.
async function launch() {
    return chromium.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        args: ['--no-sandbox', '--disable-gpu'],
        timeout: 20000,
    });
}

// As launch; a browser that cannot start ends the script with 77, the tests' "skipped".
async function launchOrSkip() {
    try {
        return await launch();
    } catch (error) {
        console.error('the browser cannot start: ' + error.message);
        process.exit(77);
    }
}

// Opens the recorder's page at base, fills in the login form and submits it; resolves with the frame
// once the page the login leads to has started loading. With explain set, a login that leads nowhere
// fails saying what the page shows instead: its error text, else the start of its text.
async function logIn(page, base, login, password, { explain = false } = {}) {
    await page.goto(base + '/', { timeout: 20000 });
    await page.waitForSelector('input[name="loginname"]');
    await page.fill('input[name="loginname"]', login);
    await page.fill('input[name="password"]', password);
    const landed = page.waitForEvent('framenavigated', { timeout: 20000 });
    await page.click('button[data-controltype="submit"]');
    if (!explain)
        return landed;
    try {
        return await landed;
    } catch (error) {
        const shown = await page.evaluate(() => {
            const text = document.querySelector('[data-element="errorText"]');
            return text ? text.textContent : document.body.innerText.slice(0, 500);
        });
        throw new Error('no page followed the login; the page shows: ' + shown);
    }
}

// Replaces the text of an input as a user does: select it all, type, leave the field (the change).
async function typeInto(page, selector, text) {
    await page.click(selector, { clickCount: 3 });
    await page.keyboard.press('Control+A');
    await page.keyboard.type(text);
    await page.keyboard.press('Tab');
}

// Runs work() within limitMs: prints its result as one JSON line unless it is undefined; any failure
// or the time running out ends the script with 1.
function runBounded(limitMs, work) {
    const limit = setTimeout(() => {
        console.error('timed out');
        process.exit(1);
    }, limitMs);
    work().then((result) => {
        clearTimeout(limit);
        if (result !== undefined)
            console.log(JSON.stringify(result));
    }, (error) => {
        console.error(error.stack);
        process.exit(1);
    });
}

module.exports = { launch, launchOrSkip, logIn, typeInto, runBounded };
