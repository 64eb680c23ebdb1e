// The settings page in headless Chromium at 1280 x 800, used as a person uses it:
//   node settings.js <port> <login> <password> <other login> <other password> <screenshot folder>
// The other login (one that may not watch live video) logs in and lands on the settings page. The
// first login logs in (noting where it lands), opens the settings page and there:
//   - reads which tabs of the first window's tab areas a person sees, presses the second tab of the
//     first area and reads them again;
//   - clicks the heading of every top-level submenu and notes the window that opened, the text it
//     shows and the heading the menu then marks;
//   - reads the storage entries' labels and whether each stays inside the menu;
//   - presses "+" on Rules: cancels the dialog, submits no name, then the name of a rule that exists,
//     then "Door Watch" with Enter, noting the dialog's texts and the rules the menu lists.
// Screenshots go into the folder: settings.png (the first window), settings-tab.png (the second tab),
// settings-rules.png (the rules heading's window) and settings-add-rule.png (the dialog's refusal).
// Prints one JSON line. Exit 77 when the browser cannot start, 1 on any failure; every wait is bounded.
'use strict';
const path = require('path');
const { launchOrSkip, logIn, runBounded } = require('./browser_common');

const viewport = { width: 1280, height: 800 };

// The tabs of each tab area of the main window: their titles and which a person sees.
function tabAreas(page) {
    return page.$$eval('#page [data-type="tabarea"]', (areas) => areas.map((area) => {
        const tabs = Array.from(area.querySelectorAll(':scope > [data-type="tab"]'));
        return {
            titles: tabs.map((tab) => tab.getAttribute('data-title')),
            shown: tabs.map((tab) => tab.checkVisibility() && tab.innerText.trim() !== ''),
        };
    }));
}

// Marks the main window as old, so that the next one can be told from it.
async function markWindow(page) {
    await page.$$eval('#page [data-window]', (nodes) => nodes.forEach((node) => node.setAttribute('data-old', '')));
}

// The new main window once it has come: its id and the text it shows.
async function newWindow(page) {
    const node = await page.waitForSelector('#page [data-window]:not([data-old])', { state: 'visible' });
    return { window: await node.getAttribute('data-window'), text: (await node.innerText()).trim() };
}

async function headings(page) {
    const ids = await page.$$eval('#menu .settings-menu > [data-submenu]',
        (nodes) => nodes.map((node) => node.getAttribute('data-submenu')));
    const opened = [];
    for (const id of ids) {
        await markWindow(page);
        await page.click('#menu .settings-menu > [data-submenu="' + id + '"] > .menu-heading .menu-title');
        const shown = await newWindow(page);
        // The menu marks the heading of what the window shows; none marked within the wait is told.
        const selected = await page.waitForSelector('#menu .settings-menu > [data-submenu="' + id +
                                                    '"] > .menu-heading.selected', { timeout: 10000 })
            .then(() => id, () => '');
        opened.push({ submenu: id, window: shown.window, text: shown.text.slice(0, 400), selected: selected });
        if (id === 'rules')
            await page.screenshot({ path: path.join(folder, 'settings-rules.png') });
    }
    return opened;
}

function ruleTitles(page) {
    return page.$$eval('#menu [data-submenu="rules"] .menu-children .menu-title', (nodes) => nodes.map((node) => node.textContent));
}

// "+" on Rules and what the dialog answers.
async function addRule(page, existing) {
    const dialog = '#dialogs [data-window="addruledialog"]';
    const field = dialog + ' input[name="rulename"]';
    const error = dialog + ' [data-element="errorText"]';
    const open = async () => {
        await page.click('#menu [data-submenu="rules"] > .menu-heading .menu-add');
        await page.waitForSelector(field, { state: 'visible' });
    };
    // The error text once it reads other than before.
    const refusal = async (before) => {
        await page.waitForFunction(([s, b]) => {
            const node = document.querySelector(s);
            return node !== null && node.textContent !== b && node.checkVisibility();
        }, [error, before]);
        return page.$eval(error, (node) => node.textContent);
    };
    const before = await ruleTitles(page);

    await open();
    const asked = {
        title: (await page.innerText(dialog + ' .window-title-text')).trim(),
        focused: await page.evaluate(() => document.activeElement ? document.activeElement.name : ''),
    };
    await page.click(dialog + ' button[data-element="cancel"]');
    await page.waitForSelector(dialog, { state: 'detached' });
    await open();

    await page.click(dialog + ' button[data-element="ok"]');
    asked.empty = await refusal('');
    await page.fill(field, existing);
    await page.click(dialog + ' button[data-element="ok"]');
    asked.duplicate = await refusal(asked.empty);
    await page.screenshot({ path: path.join(folder, 'settings-add-rule.png') });

    await page.fill(field, 'Door Watch');
    await page.press(field, 'Enter');
    await page.waitForSelector(dialog, { state: 'detached' });
    // The menu's rebuild lists every rule added since the first look, by the cancel or a refusal too.
    await page.waitForFunction((n) =>
        document.querySelectorAll('#menu [data-submenu="rules"] .menu-children .menu-title').length > n, before.length);
    asked.before = before;
    asked.after = await ruleTitles(page);
    return asked;
}

async function settings(browser, base, login, password) {
    const page = await (await browser.newContext({ viewport: viewport })).newPage();
    page.setDefaultTimeout(20000);
    const landed = await logIn(page, base, login, password, { explain: true });
    const result = { landed: new URL(landed.url()).pathname };

    await page.goto(base + '/');
    await page.waitForSelector('#menu .settings-menu > [data-submenu="rules"]');
    const first = await newWindow(page);
    result.first = first.window;
    await page.screenshot({ path: path.join(folder, 'settings.png') });
    await page.waitForSelector('#page [data-type="tabarea"] > .tabs > .tab-button');
    result.tabs = await tabAreas(page);
    await page.click('#page [data-type="tabarea"] > .tabs > .tab-button:nth-child(2)');
    result.tabsAfterClick = await tabAreas(page);
    await page.screenshot({ path: path.join(folder, 'settings-tab.png') });

    result.headings = await headings(page);
    result.storage = await page.$$eval('#menu [data-submenu="recordingSpaces"] .menuitem .menu-title', (nodes) => {
        const menu = document.querySelector('#menu').getBoundingClientRect();
        return nodes.map((node) => ({ label: node.textContent, inside: node.getBoundingClientRect().right <= menu.right }));
    });
    result.addRule = await addRule(page, 'Guard');
    return result;
}

// Where the other login lands, and whether it shows the settings menu there.
async function otherLanding(browser, base, login, password) {
    const page = await (await browser.newContext({ viewport: viewport })).newPage();
    page.setDefaultTimeout(20000);
    const landed = await logIn(page, base, login, password, { explain: true });
    const menu = await page.waitForSelector('#menu .settings-menu', { state: 'visible' }).then(() => true, () => false);
    return { landed: new URL(landed.url()).pathname, menu: menu };
}

const [port, login, password, otherLogin, otherPassword, folder] = process.argv.slice(2);

async function main() {
    const browser = await launchOrSkip();
    try {
        const base = 'http://127.0.0.1:' + port;
        const other = await otherLanding(browser, base, otherLogin, otherPassword);
        const result = await settings(browser, base, login, password);
        result.other = other;
        return result;
    } finally {
        await browser.close();
    }
}

runBounded(150000, main);
