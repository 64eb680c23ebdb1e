// The first hour of accounts in headless Chromium at 1280 x 800, against a recorder without any user:
//   node users.js <port> <screenshot folder>
// The settings page asks for the first user at once; the script makes "alice" there (the browser is
// then logged in as her and the page comes back), adds "bob" through "+" on Users (first with a
// password too short, noting the refusal), opens bob's page from the menu and removes him after the
// confirmation, noting the menu's users at each step and the cookies the browser holds; last it asks
// for the restart from the system menu and confirms it.
// Screenshots go into the folder: first-user.png (the dialog), users.png (bob's page) and
// users-remove.png (the confirmation). Prints one JSON line. Exit 77 when the browser cannot start, 1
// on any failure; every wait is bounded.
'use strict';
const path = require('path');
const { launchOrSkip, runBounded } = require('./browser_common');

const viewport = { width: 1280, height: 800 };
const usersMenu = '#menu [data-submenu="users"]';

function menuUsers(page) {
    return page.$$eval(usersMenu + ' .menu-children .menu-title', (nodes) => nodes.map((node) => node.textContent));
}

// Fills the add-user dialog and presses OK.
async function fillAddUser(page, login, password, confirmation) {
    const dialog = '#dialogs [data-window="adduserdialog"]';
    await page.waitForSelector(dialog + ' input[name="loginname"]', { state: 'visible' });
    await page.fill(dialog + ' input[name="loginname"]', login);
    await page.fill(dialog + ' input[name="password"]', password);
    await page.fill(dialog + ' input[name="confirmpassword"]', confirmation);
    await page.click(dialog + ' button[data-element="ok"]');
    return dialog;
}

async function main() {
    const [port, folder] = process.argv.slice(2);
    const base = 'http://127.0.0.1:' + port;
    const browser = await launchOrSkip();
    try {
        const context = await browser.newContext({ viewport: viewport });
        const page = await context.newPage();
        page.setDefaultTimeout(20000);
        const result = {};

        // Before any account the page asks for the first user.
        await page.goto(base + '/');
        await page.waitForSelector('#dialogs [data-window="adduserdialog"] input[name="loginname"]', { state: 'visible' });
        result.firstTitle = (await page.innerText('#dialogs [data-window="adduserdialog"] .window-title-text')).trim();
        await page.screenshot({ path: path.join(folder, 'first-user.png') });
        const reloaded = page.waitForEvent('load', { timeout: 20000 });
        await fillAddUser(page, 'alice', 'Op3n-Sesame', 'Op3n-Sesame');
        await reloaded;
        result.cookies = (await context.cookies()).map((cookie) => cookie.name).sort();
        await page.waitForSelector(usersMenu + ' .menu-children .menu-title', { state: 'attached' });
        result.usersAfterFirst = await menuUsers(page);

        // A second user: a short password is refused in the dialog, then he is made.
        await page.click(usersMenu + ' > .menu-heading .menu-add');
        const dialog = await fillAddUser(page, 'bob', 'abc', 'abc');
        await page.waitForFunction((s) => {
            const node = document.querySelector(s + ' [data-element="errorText"]');
            return node !== null && node.textContent !== '';
        }, dialog);
        result.shortPassword = await page.$eval(dialog + ' [data-element="errorText"]', (node) => node.textContent);
        await fillAddUser(page, 'bob', 'B0b-Pass', 'B0b-Pass');
        await page.waitForSelector(dialog, { state: 'detached' });
        await page.waitForFunction((s) => Array.from(document.querySelectorAll(s + ' .menu-children .menu-title'))
            .some((node) => node.textContent.startsWith('bob')), usersMenu);
        result.usersAfterSecond = await menuUsers(page);

        // Bob's page from the menu, and his removal after the question.
        await page.click(usersMenu + ' .menu-children .menu-title >> text=bob');
        await page.waitForSelector('#page [data-window="usersettings"] button[data-element="remove"]', { state: 'visible' });
        await page.screenshot({ path: path.join(folder, 'users.png') });
        await page.click('#page [data-window="usersettings"] button[data-element="remove"]');
        const question = '#dialogs [data-window="confirmuserremove"]';
        await page.waitForSelector(question + ' button[data-element="yes"]', { state: 'visible' });
        result.question = (await page.innerText(question + ' .window-title-text')).trim();
        await page.screenshot({ path: path.join(folder, 'users-remove.png') });
        await page.click(question + ' button[data-element="yes"]');
        await page.waitForFunction((s) => !Array.from(document.querySelectorAll(s + ' .menu-children .menu-title'))
            .some((node) => node.textContent.startsWith('bob')), usersMenu);
        result.usersAfterRemoval = await menuUsers(page);

        // The restart, asked first: the notice tells the user to wait, then the recorder ends.
        await page.click('#systemmenu [data-systemmenu="restart"]');
        const restart = '#dialogs [data-window="restart"]';
        await page.waitForSelector(restart + ' button[data-element="yes"]', { state: 'visible' });
        result.restartQuestion = (await page.innerText(restart + ' .window-title-text')).trim();
        await page.click(restart + ' button[data-element="yes"]');
        const notice = await page.waitForSelector('text=The program will be restarted.', { timeout: 20000 });
        result.restartNotice = (await notice.innerText()).trim();
        return result;
    } finally {
        await browser.close();
    }
}

runBounded(150000, main);
