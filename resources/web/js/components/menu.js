// The live page's menu component: the live menu document ("menu" message) read for the page's
// controls. Its grid layouts become the choices of the layout drop-down, named rows by columns as
// the document titles them.
"use strict";

const DvrLiveMenu = {
    // The items of the submenu with the id, as {title, value, selected, element}; [] when the
    // document has no such submenu.
    items(doc, id) {
        const submenu = Array.from(doc.getElementsByTagName("submenu")).find((node) => node.getAttribute("id") === id);
        if (!submenu)
            return [];
        return Array.from(submenu.getElementsByTagName("menuitem")).map((item) => ({
            title: item.getAttribute("title") || "",
            value: item.getAttribute("value") || "",
            selected: item.getAttribute("selected") === "true",
            element: item,
        }));
    },

    // xml: <menu id="livemenu"> with <submenu id="layout"> holding <menuitem type="grid" rows= cols=>.
    // The option values are "<rows>x<cols>"; with keep the current choice stays when the document
    // offers it, else the document's selected layout is chosen. Leaves the drop-down as it is when
    // the text is not such a document or offers no layout.
    fill(select, xml, keep) {
        if (!select || typeof DOMParser === "undefined")
            return;
        const doc = new DOMParser().parseFromString(xml, "application/xml");
        const root = doc.documentElement;
        if (doc.getElementsByTagName("parsererror").length > 0 || !root || root.getAttribute("id") !== "livemenu")
            return;
        const layouts = DvrLiveMenu.items(doc, "layout").filter((item) => {
            const rows = Number(item.element.getAttribute("rows"));
            const cols = Number(item.element.getAttribute("cols"));
            return item.element.getAttribute("type") === "grid" && rows > 0 && cols > 0;
        });
        if (layouts.length === 0)
            return;
        const chosen = select.value;
        select.textContent = "";
        let selected = "";
        for (const layout of layouts) {
            const option = document.createElement("option");
            option.value = layout.element.getAttribute("rows") + "x" + layout.element.getAttribute("cols");
            option.textContent = layout.title;
            select.appendChild(option);
            if (layout.selected && !selected)
                selected = option.value;
        }
        const values = Array.from(select.options).map((option) => option.value);
        select.value = keep && values.includes(chosen) ? chosen : (selected || values[0]);
    },

    // The smallest layout of the drop-down with a tile for each of count cameras (of two as small,
    // the one with fewer rows); the largest when none holds them all.
    fitting(select, count) {
        const layouts = Array.from(select.options).map((option) => {
            const [rows, cols] = option.value.split("x").map(Number);
            return { value: option.value, rows, cols };
        }).filter((layout) => layout.rows > 0 && layout.cols > 0);
        if (layouts.length === 0)
            return "";
        layouts.sort((a, b) => a.rows * a.cols - b.rows * b.cols || a.rows - b.rows);
        const fits = layouts.find((layout) => layout.rows * layout.cols >= count);
        return (fits || layouts[layouts.length - 1]).value;
    },
};
