// The grid of camera tiles: one tile per camera of the view, laid out in the chosen columns and
// rows, each showing the camera's latest picture (or "No recording" when it recorded nothing at the
// playback time) and its label.
"use strict";

class DvrCameraGrid {
    constructor(element, onSelect) {
        this.element = element;
        this.onSelect = onSelect;
        this.columns = 2;
        this.rows = 2;
        this.tiles = new Map();
        this.selected = null;
    }

    setLayout(columns, rows) {
        this.columns = Math.max(1, columns);
        this.rows = Math.max(1, rows);
        this.element.style.gridTemplateColumns = "repeat(" + this.columns + ", 1fr)";
        this.element.style.gridAutoRows = (100 / this.rows) + "%";
    }

    // cameras: [{uuid, label}] in the view's order.
    setCameras(cameras) {
        const wanted = new Set(cameras.map((camera) => camera.uuid));
        for (const [uuid, tile] of this.tiles)
            if (!wanted.has(uuid)) {
                tile.remove();
                this.tiles.delete(uuid);
            }
        for (const camera of cameras) {
            let tile = this.tiles.get(camera.uuid);
            if (!tile) {
                tile = document.createElement("div");
                tile.className = "dvr-tile";
                tile.dataset.uuid = camera.uuid;
                const picture = document.createElement("img");
                picture.className = "dvr-tile-picture";
                picture.alt = "";
                const label = document.createElement("div");
                label.className = "dvr-tile-label";
                const missing = document.createElement("div");
                missing.className = "dvr-tile-norecording";
                missing.textContent = "No recording";
                tile.appendChild(picture);
                tile.appendChild(missing);
                tile.appendChild(label);
                tile.addEventListener("click", () => this.select(camera.uuid));
                this.tiles.set(camera.uuid, tile);
            }
            const label = tile.querySelector(".dvr-tile-label");
            label.textContent = camera.label;
            label.title = camera.label;
            this.element.appendChild(tile);
        }
    }

    // noRecording: the camera recorded nothing at the playback time; the tile says so in place of
    // the picture.
    showPicture(uuid, url, noRecording) {
        const tile = this.tiles.get(uuid);
        if (!tile)
            return;
        const picture = tile.querySelector(".dvr-tile-picture");
        picture.src = url;
        tile.classList.toggle("dvr-tile-empty", noRecording === true);
        tile.dataset.pictures = String(Number(tile.dataset.pictures || "0") + 1);
    }

    select(uuid) {
        this.selected = this.selected === uuid ? null : uuid;
        for (const [key, tile] of this.tiles)
            tile.classList.toggle("dvr-tile-selected", key === this.selected);
        if (this.onSelect)
            this.onSelect(this.selected);
    }

    // The size of one tile in pixels, which the picture connection is asked to fit.
    tileSize() {
        const width = this.element.clientWidth / this.columns;
        const height = this.element.clientHeight / this.rows;
        return { width: Math.max(16, width), height: Math.max(16, height) };
    }
}
