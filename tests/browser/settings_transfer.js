// The system settings window and a camera's settings window in headless Chromium: logs in through
// the recorder's login page at http://127.0.0.1:<port>/, opens "System" from the settings menu (or
// a camera from its cameras submenu) and does one of these, printing one JSON line of what the page
// showed:
//   edit <port> <login> <password> <name>=<value>...: types each value into the field of the global
//     setting <name>, as a user would (a click, the keys, Tab), and waits until the server rebuilt
//     its row; prints {"shown": {name: value}} read back from the rebuilt fields.
//   show <port> <login> <password> <name>...: prints {"shown": {name: value}} of those fields.
//   export <port> <login> <password>: presses "Export settings..." and prints {"name", "text"} of
//     the file the browser downloaded.
//   import <port> <login> <password> <file> <categories>: opens the import dialog, marks the
//     categories ("everything", or "users", "storages" joined by ","; "none" unchecks "Import
//     everything" and marks and unmarks "Users"), chooses the file in the file input and submits;
//     prints {"closed", "error", "disabledBefore", "disabledAfter"}: whether the dialog closed, its
//     error text, and which category choices were disabled before and after the marks.
//   cameraedit <port> <login> <password> <camera> <name>=<value>...: clicks the camera (its object
//     name) in the cameras submenu and types each value into the field of the camera's setting
//     <name> as edit does; prints {"shown": {name: value}, "title"}, the title the camera's window
//     shows once the last rebuilt row is there.
//   camerashow <port> <login> <password> <camera> <name>...: opens the camera's window as cameraedit
//     does and prints {"shown": {name: value}, "title"}.
// Exit 1 on any failure; every wait is bounded.
'use strict';
const fs = require('fs');
const path = require('path');
const { launch, logIn, runBounded } = require('./browser_common');

async function openSystem(page) {
    await page.waitForSelector('#menu .settings-menu > [data-submenu="settings"]');
    await page.waitForSelector('#page [data-window]');
    await page.click('#menu [data-submenu="settings"] > .menu-heading .menu-title');
    await page.waitForSelector('#page [data-window="globalsettings"]');
}

// A camera's window, opened from its entry in the cameras submenu.
async function openCamera(page, camera) {
    await page.waitForSelector('#menu .settings-menu > [data-submenu="networkCameras"]');
    await page.waitForSelector('#page [data-window]');
    await page.click('#menu [data-submenu="networkCameras"] [data-item="' + camera + '"] .menu-title');
    // The picture stays an empty block until the camera sends one.
    await page.waitForSelector('#page [data-window="networkcamerasettings"] [data-element="camerapanel"]',
        { state: 'attached' });
}

function globalField(name) {
    return '#page [data-window="globalsettings"] [name="option-global' + name + '"]';
}

function cameraField(camera) {
    return (name) => '#page [data-window="networkcamerasettings"] [name="option-' + camera + name + '"]';
}

async function shown(page, names, field = globalField) {
    const values = {};
    for (const name of names)
        values[name] = await page.inputValue(field(name));
    return { shown: values };
}

async function cameraShown(page, camera, names) {
    const result = await shown(page, names, cameraField(camera));
    result.title = (await page.textContent('#page [data-window="networkcamerasettings"] .content-title')).trim();
    return result;
}

// A field on a tab that is not shown: its tab's button is pressed first, as a user does.
async function showTabOf(field) {
    const button = await field.evaluateHandle((node) => {
        const tab = node.closest('[data-type="tab"]');
        if (!tab || !tab.hidden)
            return null;
        const tabs = Array.from(tab.parentNode.querySelectorAll(':scope > [data-type="tab"]'));
        return tab.parentNode.querySelectorAll(':scope > .tabs > .tab-button')[tabs.indexOf(tab)] || null;
    });
    if (button.asElement())
        await button.asElement().click();
}

// The server answers a change by rebuilding the setting's row: the old field leaves the page.
async function edit(page, pairs, field = globalField) {
    const names = [];
    for (const pair of pairs) {
        const split = pair.indexOf('=');
        const name = pair.substring(0, split);
        const value = pair.substring(split + 1);
        names.push(name);
        const old = await page.$(field(name));
        if (!old)
            throw new Error('the system window has no field for ' + name);
        await showTabOf(old);
        await old.click();
        await page.keyboard.press('Control+A');
        await page.keyboard.type(value);
        await page.keyboard.press('Tab');
        await page.waitForFunction((node) => !node.isConnected, old, { timeout: 10000 });
    }
    return shown(page, names, field);
}

async function cameraEdit(page, camera, pairs) {
    await edit(page, pairs, cameraField(camera));
    // A new name retitles the window once the page ran the work the rename posted.
    const renamed = pairs.find((pair) => pair.startsWith('name='));
    if (renamed)
        await page.waitForFunction((name) => {
            const title = document.querySelector('#page [data-window="networkcamerasettings"] .content-title');
            return title && title.textContent.trim() === name;
        }, renamed.substring('name='.length), { timeout: 10000 }).catch(() => {});
    return cameraShown(page, camera, pairs.map((pair) => pair.substring(0, pair.indexOf('='))));
}

async function exportSettings(page) {
    const download = page.waitForEvent('download', { timeout: 20000 });
    await page.click('#page [data-element="exportsettings"]');
    const file = await download;
    const saved = path.join(fs.mkdtempSync('/tmp/vorelt-export-'), 'download');
    try {
        await file.saveAs(saved);
        return { name: file.suggestedFilename(), text: fs.readFileSync(saved, 'utf8') };
    } finally {
        fs.rmSync(path.dirname(saved), { recursive: true, force: true });
    }
}

async function disabledChoices(dialog) {
    return dialog.$$eval('[data-element="importsettingscategories"] input[data-choice]',
        (boxes) => boxes.filter((box) => box.disabled).map((box) => box.getAttribute('data-choice')));
}

async function importSettings(page, file, categories) {
    await page.click('#page [data-element="importsettings"]');
    const dialog = await page.waitForSelector('[data-window="importsettingsdialog"]');
    const disabledBefore = await disabledChoices(dialog);
    const choice = (id) => '[data-window="importsettingsdialog"] input[data-choice="' + id + '"]';
    if (categories !== 'everything') {
        await page.click('[data-window="importsettingsdialog"] input[name="importeverything"]');
        // The server enables the choices once it has the change.
        await page.waitForFunction(() => !document.querySelector(
            '[data-window="importsettingsdialog"] [data-element="importsettingscategories"].disabled'),
        null, { timeout: 10000 });
    }
    const disabledAfter = await disabledChoices(dialog);
    if (categories === 'none') {
        await page.click(choice('users'));
        await page.click(choice('users'));
    } else if (categories !== 'everything') {
        for (const id of categories.split(','))
            await page.click(choice(id));
    }
    await page.setInputFiles('[data-window="importsettingsdialog"] input[data-file="fileimport"]', file);
    // The page reads the file into the hidden field; the submit button waits meanwhile.
    await page.waitForFunction(() => {
        const holder = document.querySelector('[data-window="importsettingsdialog"] [data-element="fileimport"]');
        return holder && holder.querySelector('input[type=hidden]').value !== '' &&
            !holder.querySelector('button').disabled;
    }, null, { timeout: 10000 });
    await page.click('[data-window="importsettingsdialog"] [data-element="fileimport"] button');
    // A queued import closes the dialog; a refused one leaves it with its error text.
    await page.waitForFunction(() => {
        const win = document.querySelector('[data-window="importsettingsdialog"]');
        const error = win && win.querySelector('[data-element="errorText"]');
        return !win || (error && error.textContent.trim() !== '');
    }, null, { timeout: 15000 });
    const error = await page.evaluate(() => {
        const node = document.querySelector('[data-window="importsettingsdialog"] [data-element="errorText"]');
        return node ? node.textContent.trim() : '';
    });
    const closed = (await page.$('[data-window="importsettingsdialog"]')) === null;
    return { closed: closed, error: error, disabledBefore: disabledBefore, disabledAfter: disabledAfter };
}

async function run(mode, port, login, password, rest) {
    const browser = await launch();
    try {
        const page = await (await browser.newContext({ acceptDownloads: true })).newPage();
        page.setDefaultTimeout(20000);
        await logIn(page, 'http://127.0.0.1:' + port, login, password);
        // A login that may watch live video lands on the live view.
        await page.goto('http://127.0.0.1:' + port + '/');
        if (mode === 'cameraedit' || mode === 'camerashow') {
            await openCamera(page, rest[0]);
            return mode === 'cameraedit' ? await cameraEdit(page, rest[0], rest.slice(1))
                : await cameraShown(page, rest[0], rest.slice(1));
        }
        await openSystem(page);
        switch (mode) {
        case 'edit': return await edit(page, rest);
        case 'show': return await shown(page, rest);
        case 'export': return await exportSettings(page);
        case 'import': return await importSettings(page, rest[0], rest[1]);
        }
        throw new Error('unknown mode ' + mode);
    } finally {
        await browser.close();
    }
}

const [mode, port, login, password, ...rest] = process.argv.slice(2);
runBounded(80000, () => run(mode, port, login, password, rest));
