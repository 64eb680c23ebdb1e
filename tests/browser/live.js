// The live page and the multiplexer in headless Chromium at 1280 x 800 against the daemon: logs in
// through the login window, then checks what a user sees and prints one "OK <check>" or
// "FAIL <check>: <why>" line per check.
//   watch <port> <login> <password> <camera> <label> <shots>: the multiplexer's tiles get base64
//     pictures and carry the camera's label, and its system menu marks "Multiplexer"; the live
//     page's tiles get binary ones, its status says "Live Mode", its playback buttons draw their
//     icons and its timeline lies inside the window; a seek with the page's own date field into the
//     past plays the recording there and the status says where and at what speed; a time before any
//     recording shows "No recording"; the clip dialog opens inside the window and its export
//     downloads an MP4 that ffprobe reads, whose first frame is kept as a picture; then "READY", and
//     an event's toast is awaited. Screenshots (multiplexer, live, playback, norecording,
//     clipdialog) and the clip's frame go into the folder <shots>.
//   norights <port> <login> <password>: the live page shows the no-rights dialog and no picture.
// Exit 77 when the browser cannot start, 1 when a check failed; every wait is bounded.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const os = require('os');
const { launchOrSkip, logIn } = require('./browser_common');

let failures = 0;
function report(check, ok, why) {
    if (!ok)
        ++failures;
    console.log((ok ? 'OK ' : 'FAIL ') + check + (ok ? '' : ': ' + why));
}

// The number of pictures the tile of the camera showed so far, and its picture's address.
async function tile(page, camera) {
    return page.evaluate((uuid) => {
        const node = document.querySelector('.dvr-tile[data-uuid="' + uuid + '"]');
        if (!node)
            return { count: 0, src: '' };
        return { count: Number(node.dataset.pictures || '0'), src: node.querySelector('img').src };
    }, camera);
}

async function waitForPictures(page, camera, more, timeoutMs) {
    const start = (await tile(page, camera)).count;
    const deadline = Date.now() + timeoutMs;
    while (Date.now() < deadline) {
        const now = await tile(page, camera);
        if (now.count >= start + more)
            return now;
        await page.waitForTimeout(200);
    }
    return null;
}

const viewport = { width: 1280, height: 800 };

// The element's box lies wholly inside the window and is not empty.
async function insideWindow(page, selector) {
    const box = await page.evaluate((chosen) => {
        const node = document.querySelector(chosen);
        if (!node)
            return null;
        const rect = node.getBoundingClientRect();
        return { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom };
    }, selector);
    const ok = box !== null && box.right > box.left && box.bottom > box.top && box.left >= 0 && box.top >= 0 &&
               box.right <= viewport.width && box.bottom <= viewport.height;
    return { ok, why: selector + ' at ' + JSON.stringify(box) };
}

async function statusText(page) {
    return page.evaluate(() => document.querySelector('.dvr-status').textContent);
}

// Waits until the status text matches; reports the check with what it said last.
async function expectStatus(page, check, pattern, timeoutMs) {
    const deadline = Date.now() + timeoutMs;
    let text = '';
    while (Date.now() < deadline) {
        text = await statusText(page);
        if (pattern.test(text))
            break;
        await page.waitForTimeout(200);
    }
    report(check, pattern.test(text), JSON.stringify(text));
}

// "YYYY-MM-DDTHH:MM:SS" in local time, as the page's date field takes it.
function localField(seconds) {
    const d = new Date(seconds * 1000);
    const two = (n) => String(n).padStart(2, '0');
    // The browser keeps a whole minute without its seconds, and the field's value must read as typed.
    return d.getFullYear() + '-' + two(d.getMonth() + 1) + '-' + two(d.getDate()) + 'T' + two(d.getHours()) + ':' +
           two(d.getMinutes()) + (d.getSeconds() !== 0 ? ':' + two(d.getSeconds()) : '');
}

async function seekWithField(page, seconds) {
    await page.fill('.dvr-seek', localField(seconds));
    await page.dispatchEvent('.dvr-seek', 'change');
}

// Whether the camera's tile says "No recording" in place of its picture.
async function showsNoRecording(page, camera) {
    return page.evaluate((uuid) => {
        const node = document.querySelector('.dvr-tile[data-uuid="' + uuid + '"] .dvr-tile-norecording');
        if (!node)
            return false;
        const rect = node.getBoundingClientRect();
        return node.textContent === 'No recording' && getComputedStyle(node).display !== 'none' && rect.width > 0 &&
               rect.height > 0;
    }, camera);
}

async function watch(browser, base, login, password, camera, label, shots) {
    fs.mkdirSync(shots, { recursive: true });
    const context = await browser.newContext({ acceptDownloads: true, viewport });
    const page = await context.newPage();
    page.setDefaultTimeout(20000);
    await logIn(page, base, login, password);

    await page.goto(base + '/multiplexer');
    let seen = await waitForPictures(page, camera, 2, 30000);
    // The camera records from about its first picture on.
    const firstPicture = Math.floor(Date.now() / 1000);
    report('the multiplexer tiles get base64 pictures', seen !== null && seen.src.startsWith('data:image/jpeg;base64,'),
           JSON.stringify(seen));
    const tileLabel = await page.evaluate((uuid) => {
        const node = document.querySelector('.dvr-tile[data-uuid="' + uuid + '"] .dvr-tile-label');
        if (!node)
            return null;
        const rect = node.getBoundingClientRect();
        return { text: node.textContent, width: rect.width, whole: node.scrollWidth <= node.clientWidth };
    }, camera);
    report('the multiplexer tile carries the camera name whole',
           tileLabel !== null && tileLabel.text === label && tileLabel.width > 0 && tileLabel.whole,
           JSON.stringify(tileLabel));
    await page.waitForSelector('.dvr-systemmenu [data-systemmenu="multiplexer"]', { timeout: 20000 }).catch(() => null);
    const marked = await page.evaluate(() => Array.from(document.querySelectorAll('.dvr-systemmenu .selected'))
                                                 .map((node) => node.getAttribute('data-systemmenu')));
    report('the system menu marks Multiplexer on the multiplexer', marked.length === 1 && marked[0] === 'multiplexer',
           JSON.stringify(marked));
    await page.screenshot({ path: path.join(shots, 'multiplexer.png') });

    await page.goto(base + '/live');
    seen = await waitForPictures(page, camera, 2, 30000);
    report('the live tiles get pictures from binary frames', seen !== null && seen.src.startsWith('blob:'),
           JSON.stringify(seen));
    await expectStatus(page, 'the status says Live Mode while live', /^Live Mode$/, 20000);
    const menuMarked = await page.evaluate(() => Array.from(document.querySelectorAll('.dvr-systemmenu .selected'))
                                                     .map((node) => node.getAttribute('data-systemmenu')));
    report('the system menu marks Live View on the live page', menuMarked.length === 1 && menuMarked[0] === 'live',
           JSON.stringify(menuMarked));
    // Each playback button draws its icon: a shape of its own, in a colour that differs from the button's.
    const icons = await page.evaluate(() => Array.from(document.querySelectorAll('.dvr-bar button.dvr-icon')).map((button) => {
        const shape = button.querySelector('svg path');
        const box = shape ? shape.getBoundingClientRect() : { width: 0, height: 0 };
        return { command: button.dataset.command, width: box.width, height: box.height,
                 fill: shape ? getComputedStyle(shape).fill : '', background: getComputedStyle(button).backgroundColor };
    }));
    report('the five playback buttons draw their icons',
           icons.length === 5 && icons.every((icon) => icon.width >= 10 && icon.height >= 10 && icon.fill !== icon.background),
           JSON.stringify(icons));
    const layouts = await page.evaluate(() => Array.from(document.querySelectorAll('.dvr-layouts option'))
                                                  .map((option) => option.value));
    report('the layout choices come from the live menu, rows by columns',
           layouts.length === 13 && layouts[0] === '1x1' && layouts[1] === '2x1' && layouts[12] === '4x4',
           JSON.stringify(layouts));
    const clock = await page.waitForFunction(() => /\d/.test(document.querySelector('.dvr-time').textContent), null,
                                             { timeout: 20000 }).then(() => true, () => false);
    report('the clock beside the status shows the time while live', clock, 'no time shown');
    let inside = await insideWindow(page, '.dvr-timeline');
    report('the timeline lies inside the window while live', inside.ok, inside.why);
    await page.screenshot({ path: path.join(shots, 'live.png') });

    // The page's own date field while live, into the recording: playback there, which the status tells.
    const past = Math.floor(Date.now() / 1000) - 15;
    await seekWithField(page, past);
    await page.waitForFunction((seconds) => Math.abs(window.dvrLivePage.time - seconds) <= 5 &&
                                             document.querySelector('.dvr-live').dataset.state === '1',
                               past, { timeout: 20000 }).then(() => report('a seek into the past plays there', true),
                                                             (error) => report('a seek into the past plays there',
                                                                               false, error.message));
    await expectStatus(page, 'the status says where it plays and at what speed', /^Playback 1x at \S.*\d/, 10000);
    seen = await waitForPictures(page, camera, 2, 30000);
    report('the tile shows the recorded pictures', seen !== null, 'no picture after the seek');
    await page.waitForFunction((uuid) => {
        const node = document.querySelector('.dvr-tile[data-uuid="' + uuid + '"]');
        return node && !node.classList.contains('dvr-tile-empty');
    }, camera, { timeout: 20000 }).catch(() => null);
    report('a recorded time shows its picture, not "No recording"', !(await showsNoRecording(page, camera)),
           'the tile still says "No recording"');
    inside = await insideWindow(page, '.dvr-timeline');
    report('the timeline lies inside the window in playback', inside.ok, inside.why);
    await page.screenshot({ path: path.join(shots, 'playback.png') });

    // Paused, a time before anything was recorded: the tile says so instead of showing a picture.
    await page.click('button[data-command="toggleplaypause"]');
    await page.waitForFunction(() => document.querySelector('.dvr-live').dataset.state === '0', null,
                               { timeout: 20000 }).catch(() => null);
    await seekWithField(page, Math.floor(Date.now() / 1000) - 3600);
    await page.waitForFunction((uuid) => {
        const node = document.querySelector('.dvr-tile[data-uuid="' + uuid + '"]');
        return node && node.classList.contains('dvr-tile-empty');
    }, camera, { timeout: 30000 }).catch(() => null);
    report('a time without recording shows "No recording"', await showsNoRecording(page, camera), 'the tile shows a picture');
    await expectStatus(page, 'the status says where it stands while paused', /^Paused at \S.*\d/, 10000);
    await page.screenshot({ path: path.join(shots, 'norecording.png') });

    // Back into the recording for a clip of a minute, which ends at the playback position: a minute
    // after the first seconds of the recording, once the recorder has indexed its end (it commits the
    // index some seconds after the frames).
    const clipSeconds = 60;
    const clipEnd = firstPicture + 5 + clipSeconds;
    await page.waitForFunction((end) => Date.now() / 1000 >= end + 15, clipEnd, { timeout: 120000 });
    await seekWithField(page, clipEnd);
    await page.waitForFunction((uuid) => {
        const node = document.querySelector('.dvr-tile[data-uuid="' + uuid + '"]');
        return node && !node.classList.contains('dvr-tile-empty');
    }, camera, { timeout: 20000 }).catch(() => null);
    report('a recorded time shows its picture again', !(await showsNoRecording(page, camera)),
           'the tile still says "No recording"');

    await page.fill('.dvr-clip-seconds', String(clipSeconds));
    await page.click('.dvr-clip');
    // The export dialog, over the page and inside the window: a small picture, so that the export
    // under the sanitizers ends soon, confirmed with OK.
    const dialog = '.dvr-dialogs [data-window="savevideo"]';
    await page.waitForSelector(dialog, { timeout: 20000 });
    inside = await insideWindow(page, dialog);
    report('the clip dialog opens inside the window', inside.ok, inside.why);
    const onTop = await page.evaluate((chosen) => {
        const rect = document.querySelector(chosen).getBoundingClientRect();
        const hit = document.elementFromPoint(rect.left + rect.width / 2, rect.top + rect.height / 2);
        return hit !== null && document.querySelector(chosen).contains(hit);
    }, dialog);
    report('the clip dialog lies over the page', onTop, 'another element covers its middle');
    const offered = await page.evaluate((chosen) => {
        const root = document.querySelector(chosen);
        const value = (name) => (root.querySelector('select[name="' + name + '"]') || {}).value;
        const boxes = Array.from(root.querySelectorAll('[data-element="videocameras"] input[type="checkbox"]'));
        return { quality: value('quality'), resolution: value('resolution'),
                 cameras: boxes.map((box) => box.getAttribute('data-choice') + (box.checked ? '+' : '-')) };
    }, dialog);
    report('the clip dialog offers the best quality, 1280x720 and the chosen camera',
           offered.quality === '100' && offered.resolution === '1280x720' &&
           JSON.stringify(offered.cameras) === JSON.stringify([camera + '+']), JSON.stringify(offered));
    await page.screenshot({ path: path.join(shots, 'clipdialog.png') });
    await page.selectOption(dialog + ' select[name="resolution"]', '352x288');
    await page.click(dialog + ' button[data-element="ok"]', { timeout: 20000 });

    // The progress dialog turns into the completion notice with the download link; its address and
    // its label arrive as two updates, so the wait is for both.
    const progress = '.dvr-dialogs [data-window="clipprogress"]';
    const link = progress + ' a[data-element="cliplink"]';
    const done = await page.waitForFunction((chosen) => {
        const node = document.querySelector(chosen);
        return node && /^\/webvideoclip\/[0-9a-zA-Z_.-]+\.mp4$/.test(node.getAttribute('href') || '') &&
               node.textContent !== '';
    }, link, { timeout: 180000 }).then(() => true, (error) => error.message);
    report('the progress dialog ends with the download link', done === true, String(done));
    const shown = await page.evaluate((chosen) => {
        const root = document.querySelector(chosen);
        const text = (selector) => ((root && root.querySelector(selector)) || {}).textContent || '';
        return { text: text('[data-element="progresstext"]'), link: text('[data-element="cliplink"]'),
                 button: text('[data-element="cancel"]'),
                 target: ((root && root.querySelector('[data-element="cliplink"]')) || { target: '' }).target };
    }, progress);
    report('the progress dialog says the clip is complete, with "Click here to download" and "Close"',
           shown.text === 'Video clip creation complete.' && shown.link === 'Click here to download' &&
           shown.button === 'Close' && shown.target === '_blank', JSON.stringify(shown));
    await page.screenshot({ path: path.join(shots, 'clipprogress.png') });
    try {
        // The link opens a new tab, which the download may come from instead of the page.
        const download = new Promise((resolve, reject) => {
            const timer = setTimeout(() => reject(new Error('no download within 60 s')), 60000);
            const take = (started) => { clearTimeout(timer); resolve(started); };
            page.once('download', take);
            context.on('page', (opened) => opened.once('download', take));
        });
        await page.click(link);
        const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'clip-')), 'clip.mp4');
        await (await download).saveAs(file);
        const probe = childProcess.spawnSync('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-show_entries',
                                                         'stream=width,height:format=duration', '-of', 'json', file],
                                             { encoding: 'utf8', timeout: 60000 });
        let facts = {};
        try {
            const parsed = JSON.parse(probe.stdout);
            facts = { width: parsed.streams[0].width, height: parsed.streams[0].height,
                      duration: Number(parsed.format.duration) };
        } catch (error) {
            facts = { error: error.message };
        }
        // One frame every 1/25 s of the recorded range: the clip lasts the range, give or take a frame.
        report('the downloaded clip is 352x288 and lasts the chosen seconds by ffprobe',
               probe.status === 0 && facts.width === 352 && facts.height === 288 &&
               Math.abs(facts.duration - clipSeconds) <= 0.2, JSON.stringify(facts) + probe.stderr);
        // The clip's first frame, with its stamp, for a person to look at.
        childProcess.spawnSync('ffmpeg', ['-v', 'error', '-y', '-i', file, '-frames:v', '1',
                                          path.join(shots, 'clipframe.png')], { timeout: 60000 });
        fs.rmSync(path.dirname(file), { recursive: true, force: true });
    } catch (error) {
        report('the downloaded clip is 352x288 and lasts the chosen seconds by ffprobe', false, error.message);
    }
    await page.click(progress + ' button[data-element="cancel"]');
    const closed = await page.waitForFunction((chosen) => document.querySelector(chosen) === null, progress,
                                              { timeout: 20000 }).then(() => true, () => false);
    report('Close closes the progress dialog', closed, 'the dialog stays');

    console.log('READY');
    await page.waitForFunction(() => Array.from(document.querySelectorAll('.dvr-toast-description'))
                                         .some((node) => node.textContent === 'door opened now'),
                               null, { timeout: 60000 })
        .then(() => report('an event text becomes a toast', true),
              (error) => report('an event text becomes a toast', false, error.message));
    // The plate posted before it is not for a login that may not read plates.
    const plates = await page.evaluate(() => document.querySelectorAll('.dvr-toast[data-type="plate"]').length);
    report('a plate does not become a toast for a login that may not read plates', plates === 0, plates + ' toasts');
    await context.close();
}

async function noRights(browser, base, login, password) {
    const context = await browser.newContext({ viewport });
    const page = await context.newPage();
    page.setDefaultTimeout(20000);
    await logIn(page, base, login, password);
    await page.goto(base + '/live');
    await page.waitForFunction(() => document.querySelector('.dvr-dialogs').children.length > 0, null,
                               { timeout: 20000 })
        .then(() => report('a login without the live right gets the no-rights dialog', true),
              (error) => report('a login without the live right gets the no-rights dialog', false, error.message));
    await page.waitForTimeout(3000);
    const pictures = await page.evaluate(() => document.querySelectorAll('.dvr-tile').length);
    report('a login without the live right gets no picture', pictures === 0, pictures + ' tiles');
    await context.close();
}

async function main() {
    const [mode, port, login, password, camera, label, shots] = process.argv.slice(2);
    const browser = await launchOrSkip();
    try {
        const base = 'http://127.0.0.1:' + port;
        if (mode === 'watch')
            await watch(browser, base, login, password, camera, label, shots);
        else
            await noRights(browser, base, login, password);
    } finally {
        await browser.close();
    }
}

const limit = setTimeout(() => {
    console.log('FAIL the run: timed out');
    process.exit(1);
}, 420000);
main().then(() => {
    clearTimeout(limit);
    process.exit(failures ? 1 : 0);
}, (error) => {
    console.log('FAIL the run: ' + error.message);
    process.exit(1);
});
