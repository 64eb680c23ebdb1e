// The live and playback page ("/live") and the multiplexer grid ("/multiplexer"): wires the view
// connection to the tile grid, the controls, the timeline and the notifications.
"use strict";

class DvrLivePage {
    constructor(root) {
        this.root = root;
        this.find = (selector) => root.querySelector(selector);
        this.notifications = new DvrNotifications(this.find(".dvr-toasts") || document.body);
        this.grid = new DvrCameraGrid(this.find(".dvr-grid"), (uuid) => this.onSelect(uuid));
        this.connection = new DvrViewConnection({
            onCameras: (cameras) => this.onCameras(cameras),
            onState: (state) => this.onState(state),
            onTime: (seconds) => this.onTime(seconds),
            onTimeline: (timeline, full) => this.timeline && this.timeline.setTimeline(timeline, full),
            onPicture: (uuid, url, noRecording) => this.grid.showPicture(uuid, url, noRecording),
            onEnvelope: (envelope, send) => this.onEnvelope(envelope, send),
            onMenu: (xml) => this.onMenu(xml),
            onClosed: () => this.onClosed(),
        }, { binary: root.dataset.encoding !== "base64", interval: Number(root.dataset.interval || 500),
             page: root.dataset.page || "" });
        const canvas = this.find(".dvr-timeline");
        this.timeline = canvas ? new DvrTimeline(canvas, this.connection) : null;
        this.cameras = [];
        this.time = 0;
        this.state = null;
        this.layoutChosen = false;
    }

    start() {
        const [rows, cols] = (this.root.dataset.layout || "2x2").split("x").map(Number);
        this.grid.setLayout(cols, rows);
        this.connection.open();
        this.notifications.open();
        this.connection.view.addEventListener("open", () => {
            this.connection.set("allcameras");
            this.connection.get("cameras");
            this.connection.get("timeline");
        });
        for (const button of this.root.querySelectorAll("[data-command]"))
            button.addEventListener("click", () => this.connection.command(button.dataset.command,
                button.dataset.arg !== undefined ? Number(button.dataset.arg) : undefined));
        const layouts = this.find(".dvr-layouts");
        if (layouts)
            layouts.addEventListener("change", () => {
                this.layoutChosen = true;
                this.applyLayout();
            });
        const seek = this.find(".dvr-seek");
        if (seek)
            seek.addEventListener("change", () => {
                const when = Date.parse(seek.value);
                if (!Number.isNaN(when))
                    this.connection.command("seekto", when);
            });
        const clip = this.find(".dvr-clip");
        if (clip)
            clip.addEventListener("click", () => this.exportClip());
        window.addEventListener("resize", () => this.resizePictures());
    }

    // The interactive page's messages: the system menu, dialogs (the no-rights dialog among them),
    // window changes, titles, reloads and notices, drawn by the shared window scripts.
    onEnvelope(envelope, send) {
        const message = envelope.message;
        const hosts = {
            systemmenu: document.querySelector(".dvr-systemmenu"),
            dialogs: this.find(".dvr-dialogs"),
        };
        const windows = typeof VoreltWindows !== "undefined" ? VoreltWindows : null;
        if (windows && !this.wired && hosts.dialogs) {
            windows.setSender(send);
            windows.wire(hosts.dialogs);
            this.wired = true;
        }
        if (envelope.type === "notification") {
            this.notifications.notice(message.text, message.type === "1");
            return;
        }
        if (envelope.type === "window") {
            if (windows)
                windows.apply(message);
            return;
        }
        if (envelope.type !== "command")
            return;
        switch (message.command) {
        case "opendialog":
            if (windows && hosts.dialogs)
                windows.openDialog(hosts.dialogs, message.param);
            break;
        case "systemmenu":
            if (typeof VoreltSystemMenu !== "undefined" && hosts.systemmenu)
                VoreltSystemMenu.show(hosts.systemmenu, message.param, send);
            break;
        case "settitle":
            document.title = message.param;
            break;
        case "refresh":
            window.location.reload();
            break;
        case "redirect":
        case "openframe":
            if (/^\/(?![\/\\])[^\s\x00-\x1f\x7f]*$/.test(message.param || ""))
                window.location.href = message.param;
            break;
        case "logout":
            document.cookie = "hash=; path=/; max-age=0; SameSite=Strict";
            document.cookie = "user=; path=/; max-age=0; SameSite=Strict";
            window.location.href = "/";
            break;
        case "onconnectionclose":
            this.lostHtml = message.param;
            break;
        case "openlink":
            // A finished clip: downloaded from this server.
            if (/^\/(?![\/\\])[^\s\x00-\x1f\x7f]*$/.test(message.param || ""))
                this.onClip({ url: message.param, file: message.param.split("/").pop() });
            break;
        }
    }

    onClosed() {
        this.setStatus("disconnected");
        const dialogs = this.find(".dvr-dialogs");
        if (this.lostHtml && dialogs && typeof VoreltWindows !== "undefined")
            VoreltWindows.openDialog(dialogs, this.lostHtml);
    }

    setStatus(text) {
        const status = this.find(".dvr-status");
        if (status)
            status.textContent = text;
    }

    // The layout drop-down's "<rows>x<cols>" as the grid's columns and rows.
    applyLayout() {
        const layouts = this.find(".dvr-layouts");
        const [rows, cols] = (layouts ? layouts.value : "").split("x").map(Number);
        if (rows > 0 && cols > 0) {
            this.grid.setLayout(cols, rows);
            this.resizePictures();
        }
    }

    // The layouts of the live menu; until the user picks one, the page shows the one that fits its
    // cameras.
    onMenu(xml) {
        const layouts = this.find(".dvr-layouts");
        if (!layouts)
            return;
        DvrLiveMenu.fill(layouts, xml, this.layoutChosen);
        this.fitLayout();
    }

    fitLayout() {
        const layouts = this.find(".dvr-layouts");
        if (!layouts || this.layoutChosen || this.cameras.length === 0)
            return this.applyLayout();
        const fitting = DvrLiveMenu.fitting(layouts, this.cameras.length);
        if (fitting)
            layouts.value = fitting;
        this.applyLayout();
    }

    onCameras(cameras) {
        this.cameras = cameras;
        this.grid.setCameras(cameras);
        const count = Math.max(1, cameras.length);
        const layouts = this.find(".dvr-layouts");
        if (!layouts && !this.root.dataset.layout) {
            const columns = Math.ceil(Math.sqrt(count));
            this.grid.setLayout(columns, Math.ceil(count / columns));
        }
        if (layouts)
            this.fitLayout();
        this.resizePictures();
    }

    resizePictures() {
        const size = this.grid.tileSize();
        this.connection.setPictureSize(size.width, size.height);
    }

    onState(state) {
        this.state = state;
        this.root.dataset.state = String(state.speed);
        this.showStatus();
    }

    // Live: the server's text for it beside the clock. Playback: where it plays and at what speed,
    // "Playback 2x at <date and time>", or "Paused at <date and time>" while it stands.
    showStatus() {
        const state = this.state;
        if (!state)
            return;
        const live = state.speed === DvrLivePage.liveSpeed;
        this.root.dataset.mode = live ? "live" : "playback";
        const when = new Date(this.time * 1000).toLocaleString();
        if (live)
            this.setStatus(state.state);
        else if (state.speed === 0)
            this.setStatus("Paused at " + when);
        else
            this.setStatus("Playback " + state.state + " at " + when);
    }

    onTime(seconds) {
        this.time = seconds;
        const clock = this.find(".dvr-time");
        if (clock)
            clock.textContent = new Date(seconds * 1000).toLocaleString();
        if (this.timeline)
            this.timeline.setTime(seconds);
        this.showStatus();
    }

    onSelect(uuid) {
        this.connection.set("activecameras", uuid ? [uuid] : []);
    }

    // The seconds before the playback position, of the selected camera or of every camera.
    exportClip() {
        const seconds = Number((this.find(".dvr-clip-seconds") || { value: 10 }).value) || 10;
        const end = this.time || Math.floor(Date.now() / 1000);
        const cameras = this.grid.selected ? [this.grid.selected] : this.cameras.map((camera) => camera.uuid);
        this.connection.command("createclip", { begin: end - seconds, end: end, cameras: cameras });
    }

    onClip(message) {
        const link = document.createElement("a");
        link.href = message.url;
        link.download = message.file;
        link.className = "dvr-clip-link";
        link.textContent = message.file;
        (this.find(".dvr-clips") || this.root).appendChild(link);
        link.click();
    }
}

// The "speed" of the state message while live.
DvrLivePage.liveSpeed = 2147483647;

window.addEventListener("DOMContentLoaded", () => {
    const root = document.querySelector(".dvr-live");
    if (root) {
        window.dvrLivePage = new DvrLivePage(root);
        window.dvrLivePage.start();
    }
});
