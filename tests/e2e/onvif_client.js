// The ONVIF client of the ONVIF device's end-to-end test: the npm package onvif against the daemon.
// Arguments: port, user, password, the PTZ camera's token, and "limited" for a user without the PTZ
// right (then only a move is tried); or the one argument "discover", which probes the network by
// WS-Discovery for 5 s. Prints one JSON line with what each step answered.
'use strict';

const { Cam, Discovery } = require('onvif');

if (process.argv[2] === 'discover') {
    Discovery.on('error', () => {});
    Discovery.probe({ timeout: 5000, resolve: false }, (error, cams) => {
        const found = (cams || []).map((data) => {
            const match = data.probeMatches.probeMatch;
            return { address: match.endpointReference.address, xaddrs: match.XAddrs, scopes: JSON.stringify(match.scopes) };
        });
        console.log(JSON.stringify({ error: error ? String(error.message || error) : null, found }));
        process.exit(0);
    });
    return;
}

const [port, username, password, ptzToken, mode] = process.argv.slice(2);
const result = { steps: {} };

function done() {
    console.log(JSON.stringify(result));
    process.exit(0);
}

setTimeout(() => {
    result.timedOut = true;
    done();
}, 100000).unref();

// Each step as a promise of its answer; a failure is kept as {error: text}.
function step(name, call) {
    return new Promise((resolve) => {
        call((error, answer) => {
            result.steps[name] = error ? { error: String(error.message || error) } : { ok: true };
            resolve(error ? null : answer);
        });
    });
}

function sleep(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
}

async function main() {
    const cam = new Cam({ hostname: '127.0.0.1', port: Number(port), username, password, autoconnect: false });
    await step('connect', (cb) => cam.connect(cb));
    if (mode === 'limited') {
        await step('continuousMove', (cb) => cam.continuousMove({ profileToken: ptzToken, x: -1, y: 0 }, cb));
        return done();
    }
    const info = await step('getDeviceInformation', (cb) => cam.getDeviceInformation(cb));
    result.manufacturer = info && info.manufacturer;
    const profiles = await step('getProfiles', (cb) => cam.getProfiles(cb));
    result.profiles = (profiles || []).map((p) => ({ token: p.$.token, name: p.name, ptz: !!p.PTZConfiguration }));
    await step('getCapabilities', (cb) => cam.getCapabilities(cb));
    await step('getServices', (cb) => cam.getServices(true, cb));
    result.streamUris = {};
    result.snapshotUris = {};
    for (const profile of result.profiles) {
        const stream = await step('getStreamUri', (cb) => cam.getStreamUri({ protocol: 'RTSP', profileToken: profile.token }, cb));
        result.streamUris[profile.token] = stream && stream.uri;
        const snapshot = await step('getSnapshotUri', (cb) => cam.getSnapshotUri({ profileToken: profile.token }, cb));
        result.snapshotUris[profile.token] = snapshot && snapshot.uri;
    }
    const nodes = await step('getNodes', (cb) => cam.getNodes(cb));
    result.nodes = nodes ? Object.keys(nodes) : [];
    const configurations = await step('getConfigurations', (cb) => cam.getConfigurations(cb));
    result.configurations = configurations ? Object.keys(configurations) : [];
    const presets = await step('getPresets', (cb) => cam.getPresets({ profileToken: ptzToken }, cb));
    result.presets = presets ? Object.keys(presets).length : 0;
    await step('gotoPreset', (cb) => cam.gotoPreset({ profileToken: ptzToken, preset: '3' }, cb));
    await step('continuousMove', (cb) => cam.continuousMove({ profileToken: ptzToken, x: 0.5, y: -0.25 }, cb));
    await step('stop', (cb) => cam.stop({ profileToken: ptzToken, panTilt: true, zoom: true }, cb));
    await step('relativeMove', (cb) => cam.relativeMove({ profileToken: ptzToken, x: 0.1, y: 0 }, cb));
    // The dome is left moving at 30 to the right, which the test reads from the camera's settings.
    await step('lastMove', (cb) => cam.continuousMove({ profileToken: ptzToken, x: 0.3, y: 0 }, cb));
    const properties = await step('getEventProperties', (cb) => cam.getEventProperties(cb));
    result.topics = properties ? JSON.stringify(properties.topicSet || {}) : '';
    const subscription = await step('createPullPointSubscription', (cb) => cam.createPullPointSubscription(cb));
    result.subscriptionAddress = subscription && subscription.subscriptionReference &&
        String(subscription.subscriptionReference.address.href || subscription.subscriptionReference.address);
    // Pulls until a motion message comes, for at most 60 s.
    result.motion = null;
    const started = Date.now();
    while (result.motion === null && Date.now() - started < 60000) {
        const pulled = await step('pullMessages', (cb) => cam.pullMessages({ timeout: 1000, messageLimit: 10 }, cb));
        const messages = pulled && pulled.notificationMessage;
        if (messages)
            result.motion = { afterMs: Date.now() - started, text: JSON.stringify(messages).slice(0, 2000) };
        else
            await sleep(250);
    }
    await step('renew', (cb) => cam.renew({}, cb));
    await step('unsubscribe', (cb) => cam.unsubscribe(cb));
    done();
}

main().catch((error) => {
    result.failure = String(error && error.stack || error);
    done();
});
