// The settings page in headless Chromium: logs in through the recorder's login page at
// http://127.0.0.1:<port>/ with the name and password given, waits for the settings menu, clicks
// the users heading and waits for the users window, and prints one JSON line: the ids of the menu's
// top-level submenus, the window shown first, the window the click opened and the submenu the menu
// then marks as selected. Exit 1 on any failure; every wait is bounded.
'use strict';
const { launch, runBounded } = require('./browser_common');

async function settings(port, login, password) {
    const browser = await launch();
    try {
        const page = await (await browser.newContext()).newPage();
        page.setDefaultTimeout(20000);
        await page.goto('http://127.0.0.1:' + port + '/', { timeout: 20000 });
        await page.waitForSelector('input[name="loginname"]');
        await page.fill('input[name="loginname"]', login);
        await page.fill('input[name="password"]', password);
        const landed = page.waitForEvent('framenavigated', { timeout: 20000 });
        await page.click('button[data-controltype="submit"]');
        await landed;
        await page.waitForSelector('#menu .settings-menu > [data-submenu="users"]');
        await page.waitForSelector('#page [data-window]');
        const first = await page.getAttribute('#page [data-window]', 'data-window');
        const submenus = await page.$$eval('#menu .settings-menu > [data-submenu]',
            (nodes) => nodes.map((node) => node.getAttribute('data-submenu')));
        await page.click('#menu [data-submenu="users"] > .menu-heading .menu-title');
        await page.waitForSelector('#page [data-window="users"]');
        await page.waitForSelector('#menu [data-submenu="users"] > .menu-heading.selected');
        const selected = await page.$eval('#menu .menu-heading.selected',
            (node) => node.closest('[data-submenu]').getAttribute('data-submenu'));
        return { submenus: submenus, first: first, opened: 'users', selected: selected };
    } finally {
        await browser.close();
    }
}

const [port, login, password] = process.argv.slice(2);
runBounded(80000, () => settings(port, login, password));
