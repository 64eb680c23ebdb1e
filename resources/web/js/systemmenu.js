// The system menu: shows the menu HTML that systemmenu.xsl made and reports the chosen item to the
// server as {"messagetype":"systemmenu","id":…}. Plain script.
"use strict";

var VoreltSystemMenu = {
    show: function (host, html, send) {
        host.innerHTML = html; // made by the server's stylesheet, which escapes every text
        var items = host.querySelectorAll("[data-systemmenu]");
        for (var i = 0; i < items.length; ++i) {
            items[i].addEventListener("click", function (event) {
                event.preventDefault();
                send({ messagetype: "systemmenu", id: this.getAttribute("data-systemmenu") });
            });
        }
    }
};
