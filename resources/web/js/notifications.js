// Event notifications ("/webnotifications") shown as toasts that fade after a few seconds.
"use strict";

class DvrNotifications {
    constructor(container, lifetimeMs) {
        this.container = container;
        this.lifetimeMs = lifetimeMs || 8000;
        this.socket = null;
    }

    open() {
        this.socket = new WebSocket(DvrViewConnection.socketUrl("/webnotifications"));
        this.socket.onmessage = (event) => {
            try {
                const message = JSON.parse(event.data);
                if (message.event)
                    this.show(message.event);
            } catch (error) {
                // Not a notification.
            }
        };
    }

    // Every text goes in as text, never as markup.
    show(event) {
        const toast = document.createElement("div");
        toast.className = "dvr-toast";
        toast.dataset.type = event.type || "";
        toast.style.borderLeftColor = event.color || "#000000";
        if (event.image) {
            const picture = document.createElement("img");
            picture.src = "data:image/jpeg;base64," + event.image;
            toast.appendChild(picture);
        }
        const body = document.createElement("div");
        for (const [key, className] of [["topic", "dvr-toast-topic"], ["description", "dvr-toast-description"],
                                        ["info", "dvr-toast-info"], ["time", "dvr-toast-time"]]) {
            if (!event[key])
                continue;
            const line = document.createElement("div");
            line.className = className;
            line.textContent = event[key];
            body.appendChild(line);
        }
        toast.appendChild(body);
        this.container.appendChild(toast);
        setTimeout(() => toast.remove(), this.lifetimeMs);
    }

    notice(text, positive) {
        this.show({ type: positive ? "notice" : "error", description: text, color: positive ? "#2E7D32" : "#C62828" });
    }
}
