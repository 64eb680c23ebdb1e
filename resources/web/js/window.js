// The server's windows in the browser: inserts the HTML that main.xsl made for a page or a dialog,
// sends the replies of its elements ("messagetype" "window") and applies the window messages that
// keep it in step. Plain script; it sets texts with textContent, never as HTML.
"use strict";

var VoreltWindows = (function () {
    var send = function () {};

    function closestData(node, name) {
        while (node && node.nodeType === 1) {
            if (node.hasAttribute(name))
                return node;
            node = node.parentNode;
        }
        return null;
    }

    function reply(node, controlType, arg) {
        var win = closestData(node, "data-window");
        var content = closestData(node, "data-content");
        var element = closestData(node, "data-element");
        var message = {
            messagetype: "window",
            windowId: win ? win.getAttribute("data-window") : "",
            contentId: content ? content.getAttribute("data-content") : "",
            elementType: element ? element.getAttribute("data-type") : "",
            elementId: element ? element.getAttribute("data-element") : "",
            controlType: controlType
        };
        if (arg !== undefined)
            message.arg = arg;
        send(message);
    }

    // The form's values by input name, and each grid's selected rows.
    function formValues(form) {
        var values = {};
        var inputs = form.querySelectorAll("input[name], select[name], textarea[name]");
        for (var i = 0; i < inputs.length; ++i) {
            var input = inputs[i];
            if (input.type === "radio") {
                if (input.checked)
                    values[input.name] = input.value;
            } else if (input.type === "checkbox")
                values[input.name] = input.checked ? "true" : "false";
            else
                values[input.name] = input.value;
        }
        var grids = form.querySelectorAll("table[data-element]");
        for (var g = 0; g < grids.length; ++g) {
            var rows = [];
            var selected = grids[g].querySelectorAll("tr.selected");
            for (var r = 0; r < selected.length; ++r)
                rows.push(JSON.parse(selected[r].getAttribute("data-values") || "{}"));
            values[grids[g].getAttribute("data-element")] = rows;
        }
        return values;
    }

    function submit(node) {
        var form = closestData(node, "data-content");
        if (!form)
            return;
        var win = closestData(node, "data-window");
        send({
            messagetype: "window",
            windowId: win ? win.getAttribute("data-window") : "",
            contentId: form.getAttribute("data-content"),
            controlType: "submit",
            arg: formValues(form)
        });
    }

    // A schedule cell: the hour's character becomes "A" or the inactive "-".
    function toggleHour(cell) {
        var holder = closestData(cell, "data-type");
        var input = holder ? holder.querySelector("input[type=hidden]") : null;
        var index = parseInt(cell.getAttribute("data-hour"), 10);
        if (!input || isNaN(index) || index >= input.value.length)
            return;
        var active = input.value.charAt(index) !== "A";
        input.value = input.value.substring(0, index) + (active ? "A" : "-") + input.value.substring(index + 1);
        cell.className = active ? "hour active" : "hour";
    }

    // Reads the chosen file into the hidden input as bare base64 (the data URL's part after its
    // comma); the submit button waits meanwhile.
    function readFile(chooser) {
        var holder = closestData(chooser, "data-type");
        var input = holder ? holder.querySelector("input[type=hidden]") : null;
        var button = holder ? holder.querySelector("button") : null;
        var file = chooser.files && chooser.files[0];
        if (!input)
            return;
        input.value = "";
        if (!file)
            return;
        if (button)
            button.disabled = true;
        var reader = new FileReader();
        reader.onload = function () {
            var url = String(reader.result);
            input.value = url.substring(url.indexOf(",") + 1);
            if (button)
                button.disabled = false;
        };
        reader.onerror = function () {
            if (button)
                button.disabled = false;
        };
        reader.readAsDataURL(file);
    }

    // The motion grid of the camera panels: 44 cells a row, 36 rows, one mask character per cell.
    var gridColumns = 44;
    var gridRows = 36;
    var maskLength = gridColumns * gridRows;
    var stroke = null; // the brush stroke under way: { panel, mask (array), paint ("1" or "0") }

    // The panel's mask as one "1" or "0" per cell; a text of another length is an empty mask.
    function panelMask(panel) {
        var text = panel.getAttribute("data-mask") || "";
        var cells = [];
        for (var k = 0; k < maskLength; ++k)
            cells.push(text.length === maskLength && text.charAt(k) === "1" ? "1" : "0");
        return cells;
    }

    function drawPanel(panel, mask) {
        var canvas = panel.querySelector("canvas.camerapanel-mask");
        if (!canvas || !canvas.getContext)
            return;
        var context = canvas.getContext("2d");
        var cellWidth = canvas.width / gridColumns;
        var cellHeight = canvas.height / gridRows;
        context.clearRect(0, 0, canvas.width, canvas.height);
        context.fillStyle = panel.getAttribute("data-maskcolor") || "#3367d5";
        context.globalAlpha = 0.6;
        var cells = mask || panelMask(panel);
        for (var k = 0; k < maskLength; ++k)
            if (cells[k] === "1")
                context.fillRect((k % gridColumns) * cellWidth, Math.floor(k / gridColumns) * cellHeight,
                                 cellWidth, cellHeight);
    }

    function drawPanels(node) {
        if (!node || !node.querySelectorAll)
            return;
        var panels = node.querySelectorAll("[data-type=camerapanel]");
        for (var i = 0; i < panels.length; ++i)
            drawPanel(panels[i]);
        if (node.getAttribute && node.getAttribute("data-type") === "camerapanel")
            drawPanel(node);
    }

    // The grid cell under the mouse; -1 outside the canvas.
    function cellAt(canvas, event) {
        var box = canvas.getBoundingClientRect();
        if (box.width <= 0 || box.height <= 0)
            return -1;
        var column = Math.floor((event.clientX - box.left) / box.width * gridColumns);
        var row = Math.floor((event.clientY - box.top) / box.height * gridRows);
        if (column < 0 || column >= gridColumns || row < 0 || row >= gridRows)
            return -1;
        return row * gridColumns + column;
    }

    function paintAt(event) {
        var canvas = stroke.panel.querySelector("canvas.camerapanel-mask");
        var cell = canvas ? cellAt(canvas, event) : -1;
        if (cell < 0 || stroke.mask[cell] === stroke.paint)
            return;
        stroke.mask[cell] = stroke.paint;
        drawPanel(stroke.panel, stroke.mask);
    }

    // A stroke starting on a cell outside the mask paints cells into it, one starting inside erases.
    function startStroke(canvas, event) {
        var panel = closestData(canvas, "data-type");
        if (!panel || panel.getAttribute("data-mode") !== "brush" || event.button !== 0)
            return;
        var cell = cellAt(canvas, event);
        if (cell < 0)
            return;
        event.preventDefault();
        var mask = panelMask(panel);
        stroke = { panel: panel, mask: mask, paint: mask[cell] === "1" ? "0" : "1" };
        paintAt(event);
    }

    // The painted mask is kept and sent once per stroke, as the panel's own reply.
    function endStroke() {
        if (!stroke)
            return;
        var done = stroke;
        stroke = null;
        var text = done.mask.join("");
        done.panel.setAttribute("data-mask", text);
        reply(done.panel, "custom", { type: "maskchanged", value: text });
    }

    document.addEventListener("mousemove", function (event) {
        if (stroke)
            paintAt(event);
    });
    document.addEventListener("mouseup", endStroke);

    // The panel's attributes as the server updates them.
    function updatePanel(panel, message) {
        var value = typeof message.value === "string" ? message.value : "";
        if (message.attr === "frame") {
            var picture = panel.querySelector("img.camerapanel-picture");
            if (picture && /^[A-Za-z0-9+\/=]*$/.test(value))
                picture.src = value ? "data:image/jpeg;base64," + value : "";
            if (picture)
                panel.setAttribute("data-frames", String(Number(panel.getAttribute("data-frames") || "0") + 1));
        } else if (message.attr === "status" || message.attr === "error") {
            var status = panel.querySelector(".camerapanel-status");
            if (status)
                status.textContent = value;
        } else if (message.attr === "mask" || message.attr === "maskColor" || message.attr === "mode") {
            panel.setAttribute(message.attr === "maskColor" ? "data-maskcolor" : "data-" + message.attr, value);
            if (!stroke || stroke.panel !== panel)
                drawPanel(panel);
        } else if (message.attr === "recordingStatus") {
            panel.setAttribute("data-recording", value);
        }
    }

    // The tab areas: one tab shown at a time, the others hidden until their button is pressed. The
    // choice is kept by window and tab area, so an area the server sends again shows the same tab.
    var chosenTabs = {};

    function tabKey(area) {
        var win = closestData(area, "data-window");
        return (win ? win.getAttribute("data-window") : "") + "/" + (area.getAttribute("data-element") || "");
    }

    function showTab(area, index) {
        var buttons = area.querySelectorAll(":scope > .tabs > .tab-button");
        var tabs = area.querySelectorAll(":scope > [data-type=tab]");
        if (tabs.length === 0)
            return;
        if (!(index >= 0 && index < tabs.length))
            index = 0;
        for (var i = 0; i < tabs.length; ++i) {
            tabs[i].hidden = i !== index;
            if (buttons[i])
                buttons[i].classList.toggle("selected", i === index);
        }
        chosenTabs[tabKey(area)] = index;
    }

    function initTabs(node) {
        if (!node || !node.querySelectorAll)
            return;
        var areas = Array.prototype.slice.call(node.querySelectorAll("[data-type=tabarea]"));
        if (node.getAttribute && node.getAttribute("data-type") === "tabarea")
            areas.push(node);
        areas.forEach(function (area) {
            showTab(area, chosenTabs[tabKey(area)] || 0);
        });
    }

    function onTabButton(button) {
        var area = button.parentNode ? button.parentNode.parentNode : null;
        if (!area)
            return;
        var buttons = Array.prototype.slice.call(button.parentNode.querySelectorAll(".tab-button"));
        showTab(area, buttons.indexOf(button));
    }

    function wire(root) {
        function closeWindow(node) {
            var win = closestData(node, "data-window");
            if (win) {
                send({ messagetype: "window", windowId: win.getAttribute("data-window"), controlType: "closed" });
                remove(win);
            }
        }
        root.addEventListener("mousedown", function (event) {
            var target = event.target;
            if (target.classList && target.classList.contains("camerapanel-mask"))
                startStroke(target, event);
        });
        root.addEventListener("click", function (event) {
            var target = event.target;
            if (target.getAttribute && target.getAttribute("data-close") === "true") {
                closeWindow(target);
                return;
            }
            if (target.hasAttribute && target.hasAttribute("data-hour")) {
                toggleHour(target);
                return;
            }
            var tab = target.closest ? target.closest(".tab-button") : null;
            if (tab) {
                onTabButton(tab);
                return;
            }
            var button = closestData(target, "data-type");
            if (!button || button.getAttribute("data-type") !== "button" || button.disabled)
                return;
            var control = button.getAttribute("data-controltype");
            // Closing and reloading are the browser's own; the server hears of a close.
            if (control === "submit")
                submit(button);
            else if (control === "close")
                closeWindow(button);
            else if (control === "refresh")
                location.reload();
            else
                reply(button, "click", button.textContent);
        });
        root.addEventListener("change", function (event) {
            var target = event.target;
            if (target.hasAttribute("data-file")) {
                readFile(target);
                return;
            }
            if (target.hasAttribute("data-choice")) {
                reply(target, "change", { id: target.getAttribute("data-choice"), selected: target.checked ? 1 : 0 });
                return;
            }
            // A radio button reports only being checked: the browser clears the others of its group.
            if (target.type === "checkbox" || target.type === "radio")
                reply(target, "change", target.checked);
            else if (target.name)
                reply(target, "change", target.value);
        });
        root.addEventListener("keydown", function (event) {
            if (event.key === "Enter" && event.target.getAttribute("data-controltype") === "submit") {
                event.preventDefault();
                submit(event.target);
            }
        });
    }

    // The server writes the stylesheet's result as XML, so an element without children arrives as
    // "<span/>", which HTML reads as an opening tag that swallows everything after it. Such tags of
    // elements that are not void become an opening and a closing tag. The server escapes "<" and ">"
    // in texts and attribute values, so "/>" only ever ends a tag.
    var voidTags = /^(area|base|br|col|embed|hr|img|input|link|meta|source|track|wbr)$/i;
    function closeEmptyTags(html) {
        return String(html).replace(/<([A-Za-z][A-Za-z0-9-]*)((?:\s[^<>]*?)?)\s*\/>/g, function (tag, name, attributes) {
            return voidTags.test(name) ? tag : "<" + name + attributes + "></" + name + ">";
        });
    }

    function fromHtml(html) {
        var holder = document.createElement("div");
        holder.innerHTML = closeEmptyTags(html); // made by the server's stylesheet, which escapes every text
        return holder.firstElementChild;
    }

    function remove(node) {
        if (node && node.parentNode)
            node.parentNode.removeChild(node);
    }

    function findWindow(id) {
        var all = document.querySelectorAll("[data-window]");
        for (var i = 0; i < all.length; ++i)
            if (all[i].getAttribute("data-window") === id)
                return all[i];
        return null;
    }

    function findElement(win, id) {
        if (!win)
            return null;
        var all = win.querySelectorAll("[data-element]");
        for (var i = 0; i < all.length; ++i)
            if (all[i].getAttribute("data-element") === id)
                return all[i];
        return null;
    }

    function field(element) {
        if (!element)
            return null;
        if (/^(INPUT|SELECT|TEXTAREA)$/.test(element.tagName))
            return element;
        return element.querySelector("input, select, textarea");
    }

    function setGridRows(table, rows) {
        var body = table.querySelector("tbody");
        var columns = table.querySelectorAll("th[data-column]");
        body.textContent = "";
        (rows || []).forEach(function (row, index) {
            var tr = document.createElement("tr");
            tr.setAttribute("data-values", JSON.stringify(row.values || {}));
            if (row.disabled === "true")
                tr.className = "disabled";
            if (row.error === "true")
                tr.className += " error";
            for (var c = 0; c < columns.length; ++c) {
                var td = document.createElement("td");
                var values = row.values || {};
                td.textContent = values[columns[c].getAttribute("data-column")] || "";
                tr.appendChild(td);
            }
            tr.addEventListener("click", function () {
                tr.classList.toggle("selected");
                reply(table, "click", String(index));
            });
            body.appendChild(tr);
        });
    }

    function update(message) {
        var win = findWindow(message.window);
        var element = findElement(win, message.element);
        if (!element)
            return;
        if (element.getAttribute("data-type") === "camerapanel" && message.attr !== undefined) {
            updatePanel(element, message);
            return;
        }
        if (message.type === "select") {
            var select = field(element);
            select.textContent = "";
            (message.options || []).forEach(function (option) {
                var node = document.createElement("option");
                node.value = option.id;
                node.textContent = option.name;
                node.disabled = option.disabled === true;
                select.appendChild(node);
            });
            return;
        }
        if (message.type === "multichoice") {
            element.textContent = "";
            (message.options || []).forEach(function (option) {
                var label = document.createElement("label");
                var box = document.createElement("input");
                box.type = "checkbox";
                box.setAttribute("data-choice", option.id);
                box.disabled = element.classList.contains("disabled");
                var text = document.createElement("span");
                text.textContent = option.name;
                label.appendChild(box);
                label.appendChild(text);
                element.appendChild(label);
            });
            return;
        }
        if (message.type === "grid") {
            setGridRows(element, message.rows);
            return;
        }
        if (message.attr !== undefined) {
            var input = field(element);
            var combo = element.getAttribute("data-type") === "combo";
            if ((message.attr === "value" || (combo && message.attr === "selected")) && input)
                input.value = message.value;
            else if (message.attr === "value" && element.tagName === "BUTTON")
                element.textContent = message.value;
            else if (message.attr === "checked" && input)
                input.checked = message.value !== "";
            else if (message.attr === "url")
                element.setAttribute("href", message.value);
            else if (element.tagName === "PROGRESS" && (message.attr === "max" || message.attr === "value"))
                element.setAttribute(message.attr, message.value);
            else if (message.attr === "title") {
                var title = element.querySelector(".content-title");
                if (title)
                    title.textContent = message.value;
            } else if (input && (message.attr === "min" || message.attr === "max"))
                input.setAttribute(message.attr, message.value);
            else
                element.setAttribute("data-" + message.attr, message.value);
        }
        if (message.text !== undefined) {
            if (element.getAttribute("data-type") === "content") {
                var replaced = fromHtml(message.text);
                if (replaced) {
                    element.parentNode.replaceChild(replaced, element);
                    drawPanels(replaced);
                    initTabs(replaced);
                }
            } else {
                var target = field(element) || element;
                if (target.tagName === "TEXTAREA")
                    target.value = message.text;
                else
                    element.textContent = message.text;
            }
        }
    }

    function command(message) {
        var win = findWindow(message.window);
        if (!win)
            return;
        var element = message.element !== undefined ? findElement(win, message.element) : null;
        var target = element || win;
        switch (message.command) {
        case "close": remove(win); break;
        case "hide": case "hideelement": target.classList.add("hidden"); break;
        case "show": case "showelement": target.classList.remove("hidden"); break;
        case "setbusy": case "setelementbusy": target.classList.add("busy"); break;
        case "setunbusy": case "setelementunbusy": target.classList.remove("busy"); break;
        case "disableelement":
        case "enableelement":
            var disabled = message.command === "disableelement";
            target.classList.toggle("disabled", disabled);
            // A multi-choice is disabled as a whole: every one of its choices.
            var inputs = target.getAttribute("data-type") === "multichoice" ?
                Array.prototype.slice.call(target.querySelectorAll("input[data-choice]")) : [field(target) || target];
            inputs.forEach(function (input) {
                if ("disabled" in input)
                    input.disabled = disabled;
            });
            break;
        case "setelementstate":
            target.className = target.className.replace(/\bstate-\S+/g, "");
            if (message.state)
                target.classList.add("state-" + message.state);
            break;
        }
    }

    return {
        setSender: function (sender) { send = sender; },
        wire: wire,
        openPage: function (host, html) {
            host.textContent = "";
            var node = fromHtml(html);
            if (node) {
                host.appendChild(node);
                drawPanels(node);
                initTabs(node);
            }
        },
        openDialog: function (host, html) {
            var node = fromHtml(html);
            if (!node)
                return;
            var old = findWindow(node.getAttribute("data-window"));
            remove(old);
            host.appendChild(node);
            drawPanels(node);
            initTabs(node);
            var first = node.querySelector("input:not([type=hidden])");
            if (first)
                first.focus();
        },
        clear: function (host) { host.textContent = ""; },
        // A window message: an update, or a command on a window or element.
        apply: function (message) {
            if (message.command !== undefined)
                command(message);
            else
                update(message);
        }
    };
})();
