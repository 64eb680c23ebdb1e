// The settings menu of the settings page: inserts the menu HTML that menu.xsl made, replaces one
// top-level submenu at a time, highlights the selected entries, shows the storage apply button, and
// reports clicks, add actions, the apply button and camera toggles to the server as
// {"messagetype":"menu","command":…}. Plain script; websettings.js wires it.
"use strict";

var VoreltMenu = (function () {
    var host = null;
    var send = function () {};
    var selection = { menu: "", ids: [] };
    var applyShown = false;

    function submenuOf(node) {
        return node ? node.closest("[data-submenu]") : null;
    }

    // A top-level submenu's heading stands for the submenu; an entry or a nested submenu's heading
    // is an entry of the submenu above it.
    function target(node) {
        var item = node.closest("[data-item]");
        if (!item || !host.contains(item))
            return null;
        var own = submenuOf(item);
        if (item.classList.contains("menu-heading")) {
            var above = submenuOf(own.parentNode);
            if (!above)
                return { submenu: own.getAttribute("data-submenu"), id: "" };
            return { submenu: above.getAttribute("data-submenu"), id: own.getAttribute("data-submenu") };
        }
        return { submenu: own.getAttribute("data-submenu"), id: item.getAttribute("data-item") };
    }

    function onClick(event) {
        var node = event.target;
        if (node.closest(".menu-add")) {
            send({ messagetype: "menu", command: "add", id: submenuOf(node).getAttribute("data-submenu") });
            return;
        }
        if (node.closest(".menu-apply")) {
            send({ messagetype: "menu", command: "ok" });
            return;
        }
        var clicked = target(node);
        if (!clicked)
            return;
        // Ctrl-click on a camera adds it to the cameras edited together (or takes it out).
        if ((event.ctrlKey || event.metaKey) && clicked.submenu === "networkCameras" && clicked.id) {
            send({ messagetype: "menu", command: "select", submenu: clicked.submenu, id: clicked.id });
            return;
        }
        send({ messagetype: "menu", command: "go", submenu: clicked.submenu, id: clicked.id });
    }

    function highlight() {
        if (!host)
            return;
        var marked = host.querySelectorAll(".selected");
        for (var i = 0; i < marked.length; ++i)
            marked[i].classList.remove("selected");
        if (!selection.menu)
            return;
        var submenu = host.querySelector('[data-submenu="' + CSS.escape(selection.menu) + '"]');
        if (!submenu)
            return;
        if (selection.ids.length === 0) {
            submenu.querySelector(".menu-heading").classList.add("selected");
            return;
        }
        selection.ids.forEach(function (id) {
            var entry = submenu.querySelector('[data-item="' + CSS.escape(id) + '"]');
            if (entry)
                entry.classList.add("selected");
        });
    }

    function showApply() {
        if (!host)
            return;
        var button = host.querySelector('[data-submenu="recordingSpaces"] .menu-apply');
        if (button)
            button.hidden = !applyShown;
    }

    // One menu message of the server: "update", "select" or "showapplybutton".
    function apply(message) {
        if (!host || !message)
            return;
        if (message.command === "update") {
            var html = typeof message.content === "string" ? message.content : "";
            if (!message.menu) {
                host.innerHTML = html; // made by the server's stylesheet, which escapes every text
            } else {
                var old = host.querySelector('.settings-menu > [data-submenu="' + CSS.escape(message.menu) + '"]');
                if (old) {
                    var holder = document.createElement("div");
                    holder.innerHTML = html;
                    var fresh = holder.querySelector("[data-submenu]");
                    if (fresh)
                        old.parentNode.replaceChild(fresh, old);
                }
            }
            highlight();
            showApply();
        } else if (message.command === "select") {
            selection = { menu: message.menu || "", ids: Array.isArray(message.ids) ? message.ids : [] };
            highlight();
        } else if (message.command === "showapplybutton") {
            applyShown = message.show === "true";
            showApply();
        }
    }

    function wire(menuHost, sender) {
        host = menuHost;
        send = sender;
        host.addEventListener("click", onClick);
    }

    return { wire: wire, apply: apply };
})();
