// The storage windows and the system errors dialog in headless Chromium at 1280 x 800, used as a
// person uses them:
//   node storage.js <port> <login> <password> <screenshot folder>
// The login (an administrator) opens the settings page, notes its first window, and there:
//   - opens the storage overview (unless it came first) and reads its figures;
//   - presses "+" on Storage, reads the drives offered, picks "b" and presses OK, then applies the
//     storage settings with the menu's apply button and "Yes";
//   - opens "System errors" from the system menu, reads the rows, selects the first and presses
//     Acknowledge, then reads the rows again.
// Screenshots go into the folder: storage.png (the overview), storage-add.png (the adding dialog),
// system-errors.png (the dialog with its rows). Prints one JSON line. Exit 77 when the browser cannot
// start, 1 on any failure; every wait is bounded.
'use strict';
const path = require('path');
const { launchOrSkip, logIn, runBounded } = require('./browser_common');

const viewport = { width: 1280, height: 800 };
const [port, login, password, folder] = process.argv.slice(2);

function value(page, name) {
    return page.$eval('#page [data-window] input[name="' + name + '"]', (node) => node.value);
}

function storageEntries(page) {
    return page.$$eval('#menu [data-submenu="recordingSpaces"] .menu-children .menu-title',
                       (nodes) => nodes.map((node) => node.textContent));
}

function errorRows(page) {
    return page.$$eval('#dialogs [data-window="systemerrors"] tbody tr',
                       (rows) => rows.map((row) => ({ cells: [...row.cells].map((cell) => cell.textContent),
                                                      error: row.classList.contains('error'),
                                                      disabled: row.classList.contains('disabled') })));
}

async function storage(page, result) {
    const first = await page.waitForSelector('#page [data-window]', { state: 'visible' });
    result.first = await first.getAttribute('data-window');
    if (result.first !== 'recordingSpaces')
        await page.click('#menu .settings-menu > [data-submenu="recordingSpaces"] > .menu-heading .menu-title');
    await page.waitForSelector('#page [data-window="recordingSpaces"] input[name="reservedforrecordings"]',
                               { state: 'visible' });
    result.figures = {};
    for (const name of ['reservedforrecordings', 'usedforrecordings', 'reservedfordatabase', 'databasesize'])
        result.figures[name] = await value(page, name);
    await page.screenshot({ path: path.join(folder, 'storage.png') });

    const dialog = '#dialogs [data-window="addrecordingspacedialog"]';
    await page.click('#menu [data-submenu="recordingSpaces"] > .menu-heading .menu-add');
    await page.waitForSelector(dialog + ' select[name="drive"]', { state: 'visible' });
    result.addTitle = (await page.innerText(dialog + ' .window-title-text')).trim();
    result.drives = await page.$$eval(dialog + ' select[name="drive"] option', (nodes) => nodes.map((node) => node.value));
    await page.screenshot({ path: path.join(folder, 'storage-add.png') });
    await page.selectOption(dialog + ' select[name="drive"]', 'b');
    await page.click(dialog + ' button[data-element="ok"]');
    await page.waitForSelector(dialog, { state: 'detached' });
    await page.waitForFunction(() =>
        document.querySelectorAll('#menu [data-submenu="recordingSpaces"] .menu-children .menu-title').length > 1);
    result.entries = await storageEntries(page);

    const apply = '#menu [data-submenu="recordingSpaces"] .menu-apply';
    await page.waitForSelector(apply, { state: 'visible' });
    await page.click(apply);
    const confirm = '#dialogs [data-window="recordingspaceconfirm"]';
    await page.waitForSelector(confirm + ' button[data-element="yes"]', { state: 'visible' });
    await page.click(confirm + ' button[data-element="yes"]');
    await page.waitForSelector(confirm, { state: 'detached' });
}

async function systemErrors(page, result) {
    const dialog = '#dialogs [data-window="systemerrors"]';
    await page.click('[data-systemmenu="systemerrors"]');
    await page.waitForSelector(dialog + ' tbody tr', { state: 'visible' });
    result.errorsTitle = (await page.innerText(dialog + ' .window-title-text')).trim();
    result.columns = await page.$$eval(dialog + ' th', (nodes) => nodes.map((node) => node.textContent));
    result.rowsBefore = await errorRows(page);
    await page.screenshot({ path: path.join(folder, 'system-errors.png') });
    await page.click(dialog + ' tbody tr:first-child');
    await page.click(dialog + ' button[data-element="acknowledge"]');
    await page.waitForFunction((n) =>
        document.querySelectorAll('#dialogs [data-window="systemerrors"] tbody tr').length < n,
        result.rowsBefore.length);
    result.rowsAfter = await errorRows(page);
}

async function main() {
    const browser = await launchOrSkip();
    try {
        const base = 'http://127.0.0.1:' + port;
        const page = await (await browser.newContext({ viewport: viewport })).newPage();
        page.setDefaultTimeout(20000);
        await logIn(page, base, login, password);
        await page.goto(base + '/');
        await page.waitForSelector('#menu .settings-menu > [data-submenu="recordingSpaces"]');
        const result = {};
        await storage(page, result);
        await systemErrors(page, result);
        return result;
    } finally {
        await browser.close();
    }
}

runBounded(150000, main);
