// Adding a camera from the settings page in headless Chromium at 1280 x 800, as a person does:
//   node devices.js <port> <login> <password> <RTSP port> <screenshot folder>
// Logs in, opens the settings page and there:
//   - presses "+" on Devices, notes the title and the device types the dialog offers, and cancels;
//   - presses "+" on Cameras, notes the title, the chosen camera type and the count, and presses OK;
//   - waits for the new camera in the cameras submenu, opens it and types the loopback source's RTSP
//     port and path into its settings.
// Screenshots go into the folder: add-device.png, add-camera.png and camera.png. Prints one JSON line
// {"devices": {title, types}, "cameras": {title, type, count}, "camera", "shown"}. Exit 77 when the
// browser cannot start, 1 on any failure; every wait is bounded.
'use strict';
const path = require('path');
const { launchOrSkip, logIn, runBounded } = require('./browser_common');

const viewport = { width: 1280, height: 800 };

function cameraEntries(page) {
    return page.$$eval('#menu [data-submenu="networkCameras"] .menu-children [data-item]',
        (nodes) => nodes.map((node) => node.getAttribute('data-item')));
}

// Opens the dialog of the submenu's "+" and answers its window node's selector.
async function openAdd(page, submenu, windowId) {
    const dialog = '#dialogs [data-window="' + windowId + '"]';
    await page.click('#menu [data-submenu="' + submenu + '"] > .menu-heading .menu-add');
    await page.waitForSelector(dialog, { state: 'visible' });
    return dialog;
}

async function addDeviceDialog(page, folder) {
    const dialog = await openAdd(page, 'devices', 'adddevicedialog');
    const shown = {
        title: (await page.innerText(dialog + ' .window-title-text')).trim(),
        types: await page.$$eval(dialog + ' select[name="deviceType"] option', (nodes) => nodes.map((node) => node.value)),
    };
    await page.screenshot({ path: path.join(folder, 'add-device.png') });
    await page.click(dialog + ' button[data-element="cancel"]');
    await page.waitForSelector(dialog, { state: 'detached' });
    return shown;
}

async function addCameraDialog(page, folder) {
    const dialog = await openAdd(page, 'networkCameras', 'addnetworkcameradialog');
    const shown = {
        title: (await page.innerText(dialog + ' .window-title-text')).trim(),
        type: await page.inputValue(dialog + ' select[name="cameratype"]'),
        count: await page.inputValue(dialog + ' input[name="cameraCount"]'),
    };
    await page.screenshot({ path: path.join(folder, 'add-camera.png') });
    await page.click(dialog + ' button[data-element="ok"]');
    await page.waitForSelector(dialog, { state: 'detached' });
    return shown;
}

// Types the value into the camera's setting field as a person does (a click, the keys, Tab) and waits
// until the row the server rebuilds shows it. The camera's status rebuilds rows of the window while it
// tries to connect, which may take a field away while it is typed into: the typing is then repeated.
async function setCameraField(page, camera, name, value) {
    const selector = '#page [data-window="networkcamerasettings"] [name="option-' + camera + name + '"]';
    for (let attempt = 0; attempt < 3; ++attempt) {
        const field = await page.waitForSelector(selector, { state: 'attached' });
        const button = await field.evaluateHandle((node) => {
            const tab = node.closest('[data-type="tab"]');
            if (!tab || !tab.hidden)
                return null;
            const tabs = Array.from(tab.parentNode.querySelectorAll(':scope > [data-type="tab"]'));
            return tab.parentNode.querySelectorAll(':scope > .tabs > .tab-button')[tabs.indexOf(tab)] || null;
        });
        if (button.asElement())
            await button.asElement().click();
        try {
            await field.click();
            await page.keyboard.press('Control+A');
            await page.keyboard.type(value);
            await page.keyboard.press('Tab');
            await page.waitForFunction(([s, v, old]) => {
                const shown = document.querySelector(s);
                return shown !== null && shown !== old && shown.value === v;
            }, [selector, value, field], { timeout: 10000 });
            return page.inputValue(selector);
        } catch (error) {
            if (attempt === 2)
                throw new Error('the field ' + name + ' does not keep ' + value + ': ' + error.message);
        }
    }
    return '';
}

async function run(port, login, password, rtspPort, folder) {
    const browser = await launchOrSkip();
    try {
        const page = await (await browser.newContext({ viewport: viewport })).newPage();
        page.setDefaultTimeout(20000);
        const base = 'http://127.0.0.1:' + port;
        await logIn(page, base, login, password, { explain: true });
        await page.goto(base + '/');
        await page.waitForSelector('#menu .settings-menu > [data-submenu="networkCameras"]');
        await page.waitForSelector('#page [data-window]');

        const result = { devices: await addDeviceDialog(page, folder) };
        const before = await cameraEntries(page);
        result.cameras = await addCameraDialog(page, folder);
        // The core adds the camera on its main loop; the menu lists it once it is there.
        await page.waitForFunction((n) => document.querySelectorAll(
            '#menu [data-submenu="networkCameras"] .menu-children [data-item]').length > n, before.length,
        { timeout: 30000 });
        const added = (await cameraEntries(page)).filter((id) => !before.includes(id));
        if (added.length !== 1)
            throw new Error('the cameras submenu gained ' + JSON.stringify(added));
        result.camera = added[0];

        await page.click('#menu [data-submenu="networkCameras"] [data-item="' + result.camera + '"] .menu-title');
        await page.waitForSelector('#page [data-window="networkcamerasettings"] [data-element="camerapanel"]',
            { state: 'attached' });
        result.shown = {};
        for (const [name, value] of [['host', '127.0.0.1'], ['rtsp_port', rtspPort], ['rtsp_path', 'h264']])
            result.shown[name] = await setCameraField(page, result.camera, name, value);
        await page.screenshot({ path: path.join(folder, 'camera.png') });
        return result;
    } finally {
        await browser.close();
    }
}

const [port, login, password, rtspPort, folder] = process.argv.slice(2);
runBounded(150000, () => run(port, login, password, rtspPort, folder));
