// The settings page's part of the page connection: hands the server's menu messages to the menu.
// Plain script; main.html starts it.
"use strict";

var VoreltSettings = {
    start: function (hosts) {
        var connection = VoreltConnection.start("/websettings", hosts);
        if (hosts.menu)
            VoreltMenu.wire(hosts.menu, connection.send);
        return connection;
    }
};
