// The page's WebSocket to the server: opens it on the page's path, hands window messages to
// VoreltWindows and acts on page commands, cookies and notices. Plain script; main.html starts it.
"use strict";

var VoreltConnection = (function () {
    function setCookie(name, value) {
        var secure = location.protocol === "https:" ? "; Secure" : "";
        document.cookie = encodeURIComponent(name) + "=" + encodeURIComponent(value) +
            "; path=/; max-age=31536000; SameSite=Strict" + secure;
    }

    function deleteCookie(name) {
        document.cookie = encodeURIComponent(name) + "=; path=/; max-age=0; SameSite=Strict";
    }

    function notice(host, text, positive) {
        var node = document.createElement("div");
        node.className = "notice " + (positive ? "positive" : "negative");
        node.textContent = text;
        host.appendChild(node);
        setTimeout(function () { if (node.parentNode) node.parentNode.removeChild(node); }, 5000);
    }

    // Only addresses on this server are followed.
    function localPath(url) {
        return typeof url === "string" && /^\/(?![\/\\])[^\s\x00-\x1f\x7f]*$/.test(url) ? url : "/";
    }

    function start(path, hosts) {
        var scheme = location.protocol === "https:" ? "wss://" : "ws://";
        var socket = new WebSocket(scheme + location.host + path);
        var lostHtml = "";
        var send = function (message) {
            if (socket.readyState === WebSocket.OPEN)
                socket.send(JSON.stringify(message));
        };
        VoreltWindows.setSender(send);
        VoreltWindows.wire(hosts.page);
        VoreltWindows.wire(hosts.dialogs);

        function onCommand(message) {
            switch (message.command) {
            case "openpage": VoreltWindows.openPage(hosts.page, message.param); break;
            case "opendialog": VoreltWindows.openDialog(hosts.dialogs, message.param); break;
            case "clear": VoreltWindows.clear(hosts.page); break;
            case "settitle": document.title = message.param; break;
            case "redirect": location.href = localPath(message.param); break;
            case "refresh": location.reload(); break;
            case "logout":
                deleteCookie("hash");
                deleteCookie("user");
                location.href = "/";
                break;
            case "setcookie": setCookie(message.cookiename, message.cookievalue); break;
            case "deletecookie": deleteCookie(message.cookiename); break;
            case "systemmenu": VoreltSystemMenu.show(hosts.systemmenu, message.param, send); break;
            case "onconnectionclose": lostHtml = message.param; break;
            case "openlink": window.open(message.param, "_blank", "noopener"); break;
            case "openframe": location.href = localPath(message.param); break;
            case "saveas":
                var link = document.createElement("a");
                link.href = URL.createObjectURL(new Blob([message.param]));
                link.download = message.param2 || "download";
                link.click();
                break;
            }
        }

        socket.onmessage = function (event) {
            if (typeof event.data !== "string")
                return;
            var envelope;
            try {
                envelope = JSON.parse(event.data);
            } catch (e) {
                return;
            }
            if (!envelope || typeof envelope.message !== "object")
                return;
            if (envelope.type === "command")
                onCommand(envelope.message);
            else if (envelope.type === "window")
                VoreltWindows.apply(envelope.message);
            else if (envelope.type === "menu" && typeof VoreltMenu !== "undefined")
                VoreltMenu.apply(envelope.message);
            else if (envelope.type === "notification")
                notice(hosts.notices, envelope.message.text, envelope.message.type === "1");
        };
        socket.onclose = function () {
            if (lostHtml)
                VoreltWindows.openDialog(hosts.dialogs, lostHtml);
        };
        return { send: send };
    }

    return { start: start };
})();
