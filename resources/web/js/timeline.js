// The timeline under the live view: the recorded spans around the playback position drawn on a
// canvas; a click or drag seeks, the wheel zooms.
"use strict";

class DvrTimeline {
    constructor(canvas, connection) {
        this.canvas = canvas;
        this.connection = connection;
        this.begin = 0;
        this.end = 0;
        this.time = 0;
        this.spans = [];
        this.dragging = false;
        canvas.addEventListener("mousedown", (event) => {
            this.dragging = true;
            connection.set("dragging", true);
            this.seekAt(event);
        });
        canvas.addEventListener("mousemove", (event) => {
            if (this.dragging)
                this.seekAt(event);
        });
        window.addEventListener("mouseup", () => {
            if (!this.dragging)
                return;
            this.dragging = false;
            connection.set("dragging", false);
        });
        canvas.addEventListener("wheel", (event) => {
            event.preventDefault();
            connection.command("zoomtimeline", event.deltaY < 0 ? 1 : -1);
        }, { passive: false });
    }

    seekAt(event) {
        if (this.end <= this.begin)
            return;
        const box = this.canvas.getBoundingClientRect();
        const fraction = Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
        const seconds = this.begin + fraction * (this.end - this.begin);
        this.connection.command("seekto", Math.round(seconds * 1000));
    }

    static pairs(bounds) {
        const spans = [];
        for (let i = 0; i + 1 < bounds.length; i += 2)
            spans.push([bounds[i], bounds[i + 1]]);
        return spans;
    }

    // A whole coverage (full) or the spans that changed, which flip their seconds.
    setTimeline(timeline, full) {
        if (full) {
            this.begin = timeline.begin;
            this.end = timeline.end;
            this.spans = DvrTimeline.pairs(timeline.bounds || []);
        } else {
            const changed = DvrTimeline.pairs(timeline.bounds || []);
            this.spans = DvrTimeline.symmetricDifference(this.spans, changed);
            const span = this.end - this.begin;
            if (timeline.end > this.end) {
                this.end = timeline.end;
                this.begin = this.end - span;
            }
        }
        this.draw();
    }

    static symmetricDifference(a, b) {
        const points = [];
        for (const [from, to] of a.concat(b))
            points.push([from, 1], [to, -1]);
        points.sort((p, q) => p[0] - q[0]);
        const result = [];
        let depth = 0;
        let start = 0;
        for (const [at, step] of points) {
            const before = depth % 2;
            depth += step;
            const after = depth % 2;
            if (!before && after)
                start = at;
            else if (before && !after && at > start)
                result.push([start, at]);
        }
        return result;
    }

    setTime(seconds) {
        this.time = seconds;
        if (this.end > this.begin && (seconds < this.begin || seconds > this.end)) {
            const span = this.end - this.begin;
            this.begin = seconds - span / 2;
            this.end = seconds + span / 2;
        }
        this.draw();
    }

    draw() {
        const canvas = this.canvas;
        const width = canvas.width = canvas.clientWidth || 600;
        const height = canvas.height = canvas.clientHeight || 40;
        const context = canvas.getContext("2d");
        context.fillStyle = "#20242a";
        context.fillRect(0, 0, width, height);
        if (this.end <= this.begin)
            return;
        const x = (seconds) => (seconds - this.begin) / (this.end - this.begin) * width;
        context.fillStyle = "#3f8fd2";
        for (const [from, to] of this.spans)
            if (to > this.begin && from < this.end)
                context.fillRect(x(from), height * 0.35, Math.max(1, x(to) - x(from)), height * 0.4);
        context.fillStyle = "#f2b134";
        context.fillRect(x(this.time) - 1, 0, 2, height);
    }
}
