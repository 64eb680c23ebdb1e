// The live view's two WebSockets: "/webview" (commands, state, time, cameras, timeline) and
// "/webviewimages" (the pictures of the view's cameras, JPEG as base64 text or binary frames).
"use strict";

class DvrViewConnection {
    // handlers: onMenu(xml), onCameras(list), onState(msg), onTime(seconds), onTimeline(timeline, full),
    // onZoom(ratio), onPicture(uuid, url, noRecording) (noRecording: the camera recorded nothing at the
    // playback time, the picture is a placeholder), onEnvelope(message, send) for the
    // interactive page's messages ({"type", "message"}), onClosed(). options.page names the page the
    // view belongs to ("multiplexer" for the multiplexer's grid), which the server's menu marks.
    constructor(handlers, options) {
        this.handlers = handlers || {};
        this.options = Object.assign({ binary: true, interval: 500, width: 320, height: 240 }, options || {});
        this.id = 0;
        this.pictureUrls = new Map();
        this.pendingPicture = null;
        this.view = null;
        this.images = null;
    }

    static socketUrl(path) {
        const scheme = window.location.protocol === "https:" ? "wss://" : "ws://";
        return scheme + window.location.host + path;
    }

    open() {
        const page = this.options.page ? "?page=" + encodeURIComponent(this.options.page) : "";
        this.view = new WebSocket(DvrViewConnection.socketUrl("/webview" + page));
        this.view.onopen = () => {
            this.get("cameras");
            this.get("state");
        };
        this.view.onmessage = (event) => this.onViewMessage(event.data);
        this.view.onclose = () => {
            if (this.handlers.onClosed)
                this.handlers.onClosed();
        };
    }

    close() {
        if (this.images)
            this.images.close();
        if (this.view)
            this.view.close();
    }

    sendView(type, what, arg1, arg2) {
        const message = { messagetype: "view", type: type, what: what };
        if (arg1 !== undefined)
            message.arg1 = arg1;
        if (arg2 !== undefined)
            message.arg2 = arg2;
        if (this.view && this.view.readyState === WebSocket.OPEN)
            this.view.send(JSON.stringify(message));
    }
    command(what, arg1) { this.sendView("cmd", what, arg1); }
    set(what, arg1) { this.sendView("set", what, arg1); }
    get(what) { this.sendView("get", what); }

    sendImages(type, what, arg1, arg2) {
        const message = { messagetype: "view", type: type, what: what };
        if (arg1 !== undefined)
            message.arg1 = arg1;
        if (arg2 !== undefined)
            message.arg2 = arg2;
        if (this.images && this.images.readyState === WebSocket.OPEN)
            this.images.send(JSON.stringify(message));
    }

    setPictureSize(width, height) {
        this.options.width = Math.max(1, Math.round(width));
        this.options.height = Math.max(1, Math.round(height));
        this.sendImages("set", "size", this.options.width, this.options.height);
    }

    onViewMessage(text) {
        let message;
        try {
            message = JSON.parse(text);
        } catch (error) {
            return;
        }
        const h = this.handlers;
        switch (message.type) {
        case "id":
            this.id = message.id;
            this.openImages();
            break;
        case "menu":
            if (h.onMenu && typeof message.xml === "string")
                h.onMenu(message.xml);
            break;
        case "cameras":
            if (h.onCameras)
                h.onCameras(message.cameras || []);
            break;
        case "state":
            if (h.onState)
                h.onState(message);
            break;
        case "time":
            if (h.onTime)
                h.onTime(message.time);
            break;
        case "timeline":
            if (h.onTimeline)
                h.onTimeline(message.timeline, true);
            break;
        case "timelineupdate":
            if (h.onTimeline)
                h.onTimeline(message.timeline, false);
            break;
        case "zoomstarted":
            if (h.onZoom)
                h.onZoom(parseFloat(message.scale));
            break;
        default:
            // The interactive page's own messages: page commands, window changes and notices.
            if (message.message && typeof message.message === "object" && h.onEnvelope)
                h.onEnvelope(message, (reply) => this.view.readyState === WebSocket.OPEN &&
                                                 this.view.send(JSON.stringify(reply)));
            break;
        }
    }

    openImages() {
        if (this.images)
            this.images.close();
        const images = new WebSocket(DvrViewConnection.socketUrl("/webviewimages?webview=" + this.id));
        images.binaryType = "blob";
        images.onopen = () => {
            this.sendImages("set", "size", this.options.width, this.options.height);
            this.sendImages("set", "base64", !this.options.binary);
            this.sendImages("set", "interval", this.options.interval);
            this.sendImages("get", "images");
        };
        images.onmessage = (event) => this.onImageMessage(event.data);
        this.images = images;
    }

    onImageMessage(data) {
        if (typeof data !== "string") {
            // The JPEG of the picture message just before it.
            if (this.pendingPicture !== null)
                this.showPicture(this.pendingPicture.uuid, URL.createObjectURL(new Blob([data], { type: "image/jpeg" })),
                                 this.pendingPicture.noRecording);
            this.pendingPicture = null;
            return;
        }
        let message;
        try {
            message = JSON.parse(data);
        } catch (error) {
            return;
        }
        if (message.type !== "image")
            return;
        const noRecording = message.norecording === true;
        if (message.encoding === "binary")
            this.pendingPicture = { uuid: message.uuid, noRecording: noRecording };
        else
            this.showPicture(message.uuid, "data:image/jpeg;base64," + message.data, noRecording);
    }

    showPicture(uuid, url, noRecording) {
        const previous = this.pictureUrls.get(uuid);
        if (previous && previous.startsWith("blob:"))
            URL.revokeObjectURL(previous);
        this.pictureUrls.set(uuid, url);
        if (this.handlers.onPicture)
            this.handlers.onPicture(uuid, url, noRecording === true);
    }
}
