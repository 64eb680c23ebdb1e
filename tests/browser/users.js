// The first hour of accounts in headless Chromium at 1280 x 800, against a recorder without any user:
//   node users.js <port> <screenshot folder>
// The settings page asks for the first user at once; the script makes "alice" there (the browser is
// then logged in as her and the page comes back), adds "bob" through "+" on Users (first with a
// password too short, noting the refusal), opens bob's page from the menu and removes him after the
// confirmation, noting the menu's users at each step and the cookies the browser holds; last it asks
// for the restart from the system menu and confirms it.
// Before bob, a group "Viewers" is added through "+" on Permissions and given the web login and live
// rights on its page; bob joins it as the only group and logs in, noting where he lands and what the
// settings page tells him.
// Then alice changes her own password on her page and logs in with it in another browser, while the
// old one is refused.
// Screenshots go into the folder: first-user.png (the dialog), group.png (the group's page), users.png
// (bob's page), users-remove.png (the confirmation) and password.png (the password dialog with its
// mismatch). Prints one JSON line. Exit 77 when the browser cannot start, 1
// on any failure; every wait is bounded.
'use strict';
const path = require('path');
const { launchOrSkip, logIn, runBounded } = require('./browser_common');

const viewport = { width: 1280, height: 800 };
const usersMenu = '#menu [data-submenu="users"]';
const groupsMenu = '#menu [data-submenu="groups"]';

// Shows the tab that holds the element, as a person does: presses its tab's button when the element
// lies on a tab not shown. Through locators, which wait for the element: a page drawn again after an
// update replaces its nodes under a handle taken before.
async function reveal(page, box) {
    const target = page.locator(box).first();
    const tab = await target.evaluate((node) => {
        const panel = node.closest('[data-type="tab"]');
        if (!panel)
            return -1;
        return Array.from(panel.parentElement.querySelectorAll(':scope > [data-type="tab"]')).indexOf(panel);
    });
    if (tab >= 0) {
        const area = target.locator('xpath=ancestor::*[@data-type="tabarea"][1]');
        await area.locator(':scope > .tabs > .tab-button').nth(tab).click();
    }
}

// Ticks a check box as a person does, its tab shown first.
async function tick(page, box) {
    await reveal(page, box);
    await page.check(box);
}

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
        let page = await context.newPage();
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

        // A permission group, which as the only one is the default group of new users, with the rights to
        // log in from the web and watch live video: each ticked on its tab of the group's page.
        await page.click(groupsMenu + ' > .menu-heading .menu-add');
        const groupDialog = '#dialogs [data-window="addgroupdialog"]';
        await page.waitForSelector(groupDialog + ' input[name="name"]', { state: 'visible' });
        await page.fill(groupDialog + ' input[name="name"]', 'Viewers');
        await page.press(groupDialog + ' input[name="name"]', 'Enter');
        await page.waitForSelector(groupDialog, { state: 'detached' });
        await page.click(groupsMenu + ' .menu-children .menu-title >> text=Viewers');
        await page.waitForSelector('#page [data-window="groupsettings"] [data-element="groupmembersgrid"]', { state: 'attached' });
        result.groupTabs = await page.$$eval('#page [data-window="groupsettings"] [data-type="tabarea"] > [data-type="tab"]',
            (tabs) => tabs.map((tab) => tab.getAttribute('data-title')));
        for (const right of ['c_remote', 'c_live'])
            await tick(page, '#page [data-window="groupsettings"] input[type="checkbox"][name$="' + right + '"]');
        await page.screenshot({ path: path.join(folder, 'group.png') });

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

        // Bob, a member of the group, lands on the live view and is refused the settings.
        const bobPage = await (await browser.newContext({ viewport: viewport })).newPage();
        bobPage.setDefaultTimeout(20000);
        const landed = await logIn(bobPage, base, 'bob', 'B0b-Pass', { explain: true });
        result.bobLanded = new URL(landed.url()).pathname;
        await bobPage.goto(base + '/');
        const refusal = await bobPage.waitForSelector('#dialogs [data-window="errorDialog"] [data-element="errorText"]',
                                                      { state: 'visible' });
        result.bobSettings = (await refusal.innerText()).trim();
        result.bobMenu = await bobPage.$$eval('#menu .settings-menu', (nodes) => nodes.length);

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

        // Alice changes her own password on her page (typed twice, a mismatch refused first) and logs
        // in with the new one in another browser; the old one no longer lets her in.
        await page.click(usersMenu + ' .menu-children .menu-title >> text=alice');
        const own = '#page [data-window="usersettings"]';
        const changeButton = own + ' button:has-text("Change password")';
        await page.waitForSelector(changeButton, { state: 'attached' });
        await reveal(page, changeButton);
        await page.click(changeButton);
        const change = '#dialogs [data-window="changepassword"]';
        await page.waitForSelector(change + ' input[name="password1st"]', { state: 'visible' });
        await page.fill(change + ' input[name="password1st"]', 'N3w-Sesame');
        await page.fill(change + ' input[name="password2nd"]', 'N3w-Sesamf');
        await page.click(change + ' button[data-element="changepasswordbutton"]');
        await page.waitForFunction((s) => {
            const node = document.querySelector(s + ' [data-element="passerror"]');
            return node !== null && node.textContent !== '';
        }, change);
        result.mismatch = await page.$eval(change + ' [data-element="passerror"]', (node) => node.textContent);
        await page.screenshot({ path: path.join(folder, 'password.png') });
        await page.fill(change + ' input[name="password2nd"]', 'N3w-Sesame');
        await page.click(change + ' button[data-element="changepasswordbutton"]');
        await page.waitForSelector(change, { state: 'detached' });
        const again = await (await browser.newContext({ viewport: viewport })).newPage();
        again.setDefaultTimeout(20000);
        result.newPasswordLanded = new URL((await logIn(again, base, 'alice', 'N3w-Sesame', { explain: true })).url()).pathname;
        const old = await (await browser.newContext({ viewport: viewport })).newPage();
        old.setDefaultTimeout(20000);
        await old.goto(base + '/');
        await old.waitForSelector('input[name="loginname"]');
        await old.fill('input[name="loginname"]', 'alice');
        await old.fill('input[name="password"]', 'Op3n-Sesame');
        await old.click('button[data-controltype="submit"]');
        await old.waitForFunction(() => {
            const node = document.querySelector('[data-element="errorText"]');
            return node !== null && node.textContent !== '';
        });
        result.oldPassword = await old.$eval('[data-element="errorText"]', (node) => node.textContent);
        // The restart is asked for from the settings page of the new login.
        await page.close();
        page = again;
        await page.goto(base + '/');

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

runBounded(200000, main);
