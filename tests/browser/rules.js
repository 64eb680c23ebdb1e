// The rule editor of the settings page in headless Chromium, used as a user would (clicks, typing,
// choices): logs in at http://127.0.0.1:<port>/ with the name and password given, then
//   build <port> <login> <password>: adds a rule "Door" with the rules menu's add button and its name
//     dialog, opens it, renames it "Door Watch", adds a Schedule condition, clears one hour in its
//     schedule dialog (12 hours away from now, so the rule stays true), adds an action "Place a
//     bookmark" and types "Door checked" as its text; prints {"rule":…,"hour":<index of the cleared
//     hour>}.
//   refused <port> <login> <password> <rule title>: opens that rule, adds an "Internal command"
//     action, types an "adduser" command and waits for the page's negative notice, then chooses "Some
//     of the conditions are met" and renames the rule to "<title> checked"; prints
//     {"notice":…,"command":<the command field afterwards>}.
//   brush <port> <login> <password> <rule title> <camera>: opens that rule, adds an "Area motion
//     detection" condition on the camera, opens its motion-area dialog, waits for a picture of the
//     camera, drags the mouse along row 11 of the motion grid from column 18 to column 23, then from
//     column 18 to 20, and closes the dialog; prints {"frames":…,"painted":…,"erased":…}, each stroke
//     as {"length":<length of the mask it sent>,"cells":[the mask's cells]}.
//   shown <port> <login> <password> <rule title>: opens the motion-area dialog of the rule's area
//     condition; prints {"length":<length of the panel's mask>,"cells":[its cells],"drawn":[those of
//     them the grid shows painted]}.
// Exit 77 when the browser cannot start, 1 on any failure; every wait is bounded.
'use strict';
const { launchOrSkip, logIn: submitLogin, typeInto, runBounded } = require('./browser_common');

// Logs in, opens the settings page (a login that may watch live video lands on the live view) and
// waits for its rules submenu.
async function logIn(page, base, login, password) {
    await submitLogin(page, base, login, password);
    await page.goto(base + '/');
    await page.waitForSelector('#menu [data-submenu="rules"]');
}

async function waitForValue(page, selector, value) {
    try {
        await page.waitForFunction(([s, v]) => {
            const input = document.querySelector(s);
            return input !== null && input.value === v;
        }, [selector, value], { timeout: 20000 });
    } catch (error) {
        const shown = await page.$eval(selector, (input) => input.value).catch(() => '(no such field)');
        throw new Error(selector + ' shows "' + shown + '", not "' + value + '"');
    }
}

async function openRule(page, title) {
    const entry = page.locator('#menu [data-submenu="rules"] .menu-children .menu-title', { hasText: title });
    await entry.first().click();
    await page.waitForSelector('#page [data-window="rulesettings"] input[name="rulename"]');
    await waitForValue(page, 'input[name="rulename"]', title);
}

// Adds a condition of the kind through the select and the submit button; the new condition's id.
async function addCondition(page, kind) {
    const before = await page.$$eval('[data-content^="rulenode-"]', (nodes) => nodes.length);
    await page.selectOption('select[name="conditiontype"]', String(kind));
    await page.click('button[data-element="addconditionbutton"]');
    await page.waitForFunction((n) => document.querySelectorAll('[data-content^="rulenode-"]').length > n, before,
                               { timeout: 20000 });
    const ids = await page.$$eval('[data-content^="rulenode-"]',
        (nodes) => nodes.map((node) => node.getAttribute('data-content').substring('rulenode-'.length)));
    return ids[ids.length - 1];
}

// Adds an action with the "Add action" button and chooses its kind; the action node's id.
async function addAction(page, kind) {
    const before = await page.$$eval('[data-content^="action-"]', (nodes) => nodes.length);
    await page.click('button[data-element="addaction"]');
    await page.waitForFunction((n) => document.querySelectorAll('[data-content^="action-"]').length > n, before,
                               { timeout: 20000 });
    const area = await page.$$eval('[data-content^="action-"]',
        (nodes) => nodes[nodes.length - 1].getAttribute('data-content'));
    const node = area.substring('action-'.length);
    const select = '[data-content="' + area + '"] select[name="actionselect"]';
    await page.selectOption(select, 'actiontypechoice-' + node + ':' + kind);
    await page.waitForSelector('[data-content="ruleaction-' + node + '"]');
    return node;
}

async function build(page, base, login, password) {
    await logIn(page, base, login, password);
    const entries = '#menu [data-submenu="rules"] .menu-children .menu-title';
    const before = await page.$$eval(entries, (nodes) => nodes.length);
    // The add button asks for the new rule's name; the rule editor renames it afterwards.
    await page.click('#menu [data-submenu="rules"] .menu-add');
    const naming = '#dialogs [data-window="addruledialog"]';
    await page.fill(naming + ' input[name="rulename"]', 'Door');
    await page.click(naming + ' button[data-element="ok"]');
    await page.waitForSelector(naming, { state: 'detached', timeout: 20000 });
    await page.waitForFunction(([s, n]) => document.querySelectorAll(s).length > n, [entries, before],
                               { timeout: 20000 });
    await openRule(page, 'Door');

    await typeInto(page, 'input[name="rulename"]', 'Door Watch');
    await waitForValue(page, 'input[name="rulename"]', 'Door_Watch');

    const condition = await addCondition(page, 4);
    await page.click('button[data-element="' + condition + 'editschedule"]');
    const dialog = '#dialogs [data-window="editscheduledialog"]';
    await page.waitForSelector(dialog + ' td[data-hour="167"]');
    const now = new Date();
    const hour = ((now.getHours() + 12) % 24) * 7 + (now.getDay() + 6) % 7;
    await page.click(dialog + ' td[data-hour="' + hour + '"]');
    await page.click(dialog + ' button[data-controltype="submit"]');
    await page.waitForSelector(dialog, { state: 'detached', timeout: 20000 });

    const action = await addAction(page, 8);
    // The editor is drawn anew once the server has stored the text.
    const editor = '[data-content="ruleaction-' + action + '"]';
    await page.$eval(editor, (node) => node.setAttribute('data-stale', 'true'));
    await typeInto(page, 'input[name="' + action + 'bookmark0"]', 'Door checked');
    await page.waitForSelector(editor + ':not([data-stale])');
    return { rule: await page.inputValue('input[name="rulename"]'), hour: hour };
}

async function refused(page, base, login, password, title) {
    await logIn(page, base, login, password);
    await openRule(page, title);
    const action = await addAction(page, 4);
    const command = 'input[name="' + action + 'command0"]';
    await typeInto(page, command, 'adduser mallory M4llory-Pass');
    const notice = await page.waitForSelector('#notices .notice.negative', { timeout: 20000 });
    const shown = await notice.textContent();
    // The field rebuilt after the refusal shows the command the rule kept.
    await page.waitForTimeout(1000);
    const kept = await page.inputValue(command);
    // The conditions are joined with "or" from now on; the list is drawn anew with that choice.
    await page.check('input[type="radio"][value="someconditionsmet"]');
    await page.waitForFunction(() => {
        const all = document.querySelector('input[type="radio"][value="allconditionsmet"]');
        const some = document.querySelector('input[type="radio"][value="someconditionsmet"]');
        return all !== null && some !== null && some.checked && !all.checked && some.hasAttribute('checked');
    }, null, { timeout: 20000 });
    await typeInto(page, 'input[name="rulename"]', title + ' checked');
    await waitForValue(page, 'input[name="rulename"]', (title + ' checked').replace(/ /g, '_'));
    return { notice: shown, command: kept };
}

async function brush(page, base, login, password, title, camera) {
    const sent = [];
    page.on('websocket', (socket) => socket.on('framesent', (frame) => {
        if (typeof frame.payload === 'string')
            sent.push(frame.payload);
    }));
    await logIn(page, base, login, password);
    await openRule(page, title);
    const condition = await addCondition(page, 12);
    await page.selectOption('select[name="' + condition + 'aremotioncamera"]', camera);
    const set = 'button[data-element="' + condition + 'motionareaset"]:not([disabled])';
    await page.waitForSelector(set);
    await page.click(set);
    const panel = '#dialogs [data-window="editmotiondetectionareadialog"] [data-type="camerapanel"]';
    await page.waitForSelector(panel + '[data-mode="brush"]');
    // A picture of the loopback camera has arrived and is shown under the grid.
    await page.waitForFunction((s) => {
        const picture = document.querySelector(s + ' img.camerapanel-picture');
        return picture !== null && picture.src.startsWith('data:image/jpeg;base64,') && picture.naturalWidth > 0;
    }, panel, { timeout: 90000 });
    const frames = Number(await page.getAttribute(panel, 'data-frames'));

    const box = await page.locator(panel + ' canvas.camerapanel-mask').boundingBox();
    const at = (column, row) => [box.x + (column + 0.5) * box.width / 44, box.y + (row + 0.5) * box.height / 36];
    const masks = () => sent.map((payload) => JSON.parse(payload)).filter((message) =>
        message.messagetype === 'window' && message.elementType === 'camerapanel' &&
        message.controlType === 'custom' && message.arg && message.arg.type === 'maskchanged').map(
        (message) => message.arg.value);
    // One stroke along the row; the panel sends the mask once the button is released.
    const drag = async (from, to) => {
        const count = masks().length;
        await page.mouse.move(...at(from, 11));
        await page.mouse.down();
        await page.mouse.move(...at(to, 11), { steps: 20 });
        await page.mouse.up();
        for (const deadline = Date.now() + 10000; masks().length === count && Date.now() < deadline;)
            await page.waitForTimeout(100);
        const all = masks();
        if (all.length !== count + 1)
            throw new Error('the stroke sent ' + (all.length - count) + ' masks');
        const mask = all[all.length - 1];
        const cells = [];
        for (let k = 0; k < mask.length; ++k)
            if (mask[k] === '1')
                cells.push(k);
        return { length: mask.length, cells: cells };
    };
    const painted = await drag(18, 23);
    // A stroke that starts on a painted cell erases.
    const erased = await drag(18, 20);
    await page.click('#dialogs [data-window="editmotiondetectionareadialog"] button[data-element="close"]');
    await page.waitForSelector('#dialogs [data-window="editmotiondetectionareadialog"]', { state: 'detached' });
    return { frames: frames, painted: painted, erased: erased };
}

// Opens the motion-area dialog of the rule's first area condition; the cells of the mask its panel
// shows, and those of them that its grid draws painted (read back from the canvas's pixels).
async function shown(page, base, login, password, title) {
    await logIn(page, base, login, password);
    await openRule(page, title);
    const set = 'button[data-element$="motionareaset"]:not([disabled])';
    await page.click(set);
    const panel = '#dialogs [data-window="editmotiondetectionareadialog"] [data-type="camerapanel"]';
    await page.waitForSelector(panel + '[data-mode="brush"]');
    return page.$eval(panel, (node) => {
        const mask = node.getAttribute('data-mask') || '';
        const canvas = node.querySelector('canvas.camerapanel-mask');
        const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        const cells = [];
        const drawn = [];
        for (let k = 0; k < mask.length; ++k) {
            if (mask[k] !== '1')
                continue;
            cells.push(k);
            const x = Math.floor(((k % 44) + 0.5) * canvas.width / 44);
            const y = Math.floor((Math.floor(k / 44) + 0.5) * canvas.height / 36);
            if (pixels[(y * canvas.width + x) * 4 + 3] > 0)
                drawn.push(k);
        }
        return { length: mask.length, cells: cells, drawn: drawn };
    });
}

async function main() {
    const [mode, port, login, password, ...rest] = process.argv.slice(2);
    const browser = await launchOrSkip();
    try {
        const page = await (await browser.newContext()).newPage();
        page.setDefaultTimeout(20000);
        const base = 'http://127.0.0.1:' + port;
        const runs = { build: build, refused: refused, brush: brush, shown: shown };
        if (!runs[mode])
            throw new Error('unknown mode ' + mode);
        return await runs[mode](page, base, login, password, ...rest);
    } finally {
        await browser.close();
    }
}

runBounded(170000, main);
