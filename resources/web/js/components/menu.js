// The live page's menu component: the grid layouts of the live menu document ("menu" message) as the
// choices of the layout drop-down, the first one chosen.
"use strict";

const DvrLiveMenu = {
    // xml: <livemenu><layout columns= rows= [selected=]/>...<picturemodes>...</picturemodes></livemenu>.
    // Leaves the drop-down as it is when the text is not such a document.
    fill(select, xml) {
        if (!select || typeof DOMParser === "undefined")
            return;
        const doc = new DOMParser().parseFromString(xml, "application/xml");
        const layouts = doc.getElementsByTagName("layout");
        if (doc.getElementsByTagName("parsererror").length > 0 || layouts.length === 0)
            return;
        const chosen = select.value;
        select.textContent = "";
        for (const layout of layouts) {
            const columns = Number(layout.getAttribute("columns"));
            const rows = Number(layout.getAttribute("rows"));
            if (!(columns > 0 && rows > 0))
                continue;
            const option = document.createElement("option");
            option.value = columns + "x" + rows;
            option.textContent = columns + " x " + rows;
            select.appendChild(option);
        }
        if (Array.from(select.options).some((option) => option.value === chosen))
            select.value = chosen;
    },
};
