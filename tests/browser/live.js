// The live page and the multiplexer in headless Chromium against the daemon: logs in through the
// login window, then checks what a user sees and prints one "OK <check>" or "FAIL <check>: <why>"
// line per check.
//   watch <port> <login> <password> <camera>: the multiplexer's tiles get base64 pictures, the live
//     page's tiles binary ones; a seek into the past plays the recording there; a clip export
//     downloads an MP4 that ffprobe reads; then "READY", and an event's toast is awaited.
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

async function watch(browser, base, login, password, camera) {
    const context = await browser.newContext({ acceptDownloads: true });
    const page = await context.newPage();
    page.setDefaultTimeout(20000);
    await logIn(page, base, login, password);

    await page.goto(base + '/multiplexer');
    let seen = await waitForPictures(page, camera, 2, 30000);
    report('the multiplexer tiles get base64 pictures', seen !== null && seen.src.startsWith('data:image/jpeg;base64,'),
           JSON.stringify(seen));

    await page.goto(base + '/live');
    seen = await waitForPictures(page, camera, 2, 30000);
    report('the live tiles get pictures from binary frames', seen !== null && seen.src.startsWith('blob:'),
           JSON.stringify(seen));

    const past = Math.floor(Date.now() / 1000) - 15;
    await page.evaluate((seconds) => {
        window.dvrLivePage.connection.command('stop');
        window.dvrLivePage.connection.command('seekto', seconds * 1000);
        window.dvrLivePage.connection.command('play');
    }, past);
    await page.waitForFunction((seconds) => Math.abs(window.dvrLivePage.time - seconds) <= 5 &&
                                             document.querySelector('.dvr-live').dataset.state === '1',
                               past, { timeout: 20000 }).then(() => report('a seek into the past plays there', true),
                                                             (error) => report('a seek into the past plays there',
                                                                               false, error.message));
    seen = await waitForPictures(page, camera, 2, 30000);
    report('the tile shows the recorded pictures', seen !== null, 'no picture after the seek');

    // A short clip, so the export under the sanitizers ends soon.
    await page.fill('.dvr-clip-seconds', '3');
    const download = page.waitForEvent('download', { timeout: 150000 });
    await page.click('.dvr-clip');
    // The export dialog: confirmed with its own button.
    await page.click('[data-window="savevideo"] button[data-element="export"]', { timeout: 20000 });
    try {
        const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'clip-')), 'clip.mp4');
        await (await download).saveAs(file);
        const probe = childProcess.spawnSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_type',
                                                         '-of', 'csv=p=0', file], { encoding: 'utf8', timeout: 60000 });
        report('the exported clip downloads and ffprobe reads it', probe.status === 0 && probe.stdout.includes('video'),
               probe.stdout + probe.stderr);
        fs.rmSync(path.dirname(file), { recursive: true, force: true });
    } catch (error) {
        report('the exported clip downloads and ffprobe reads it', false, error.message);
    }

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
    const context = await browser.newContext();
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
    const [mode, port, login, password, camera] = process.argv.slice(2);
    const browser = await launchOrSkip();
    try {
        const base = 'http://127.0.0.1:' + port;
        if (mode === 'watch')
            await watch(browser, base, login, password, camera);
        else
            await noRights(browser, base, login, password);
    } finally {
        await browser.close();
    }
}

const limit = setTimeout(() => {
    console.log('FAIL the run: timed out');
    process.exit(1);
}, 280000);
main().then(() => {
    clearTimeout(limit);
    process.exit(failures ? 1 : 0);
}, (error) => {
    console.log('FAIL the run: ' + error.message);
    process.exit(1);
});
