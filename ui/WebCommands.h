#pragma once

#include <functional>

#include <QString>
#include <QUrl>

class Launcher;
class QMenu;
struct EndpointValues;
struct TConnection;

// The Tools menu's web commands: "Google Search..." and the "RWHOIS" submenu. Their addresses
// come from the settings (the endpoints handed in: searchBaseUrl, rwhoisGatewayUrl, rwhoisServer1/2); every
// text placed in a query is percent-encoded (QUrl::toPercentEncoding: "&", "#", "+", "%", blanks
// and non-ASCII can never change the request). Questions go through InputBox, messages through
// MsgBox.

// base + "search?hl=en&lr=&ie=UTF-8&oe=UTF-8&q=" + enc(text) + "&btnG=Google+Search";
// an invalid URL when base is empty.
QUrl GoogleSearchUrl(const QString& base, const QString& text);
// gateway + "perl/prwhois.cgi?overrideurl=1&url=" + enc(server) + "&query=" + enc(query);
// an invalid URL when gateway is empty.
QUrl RwhoisUrl(const QString& gateway, const QString& server, const QString& query);
// "rwhois://" + server + ":4312": the hint (and the server address) of a fixed RWHOIS item.
QString RwhoisServerHint(const QString& server);
// The query the RWHOIS prompt starts with: the row's registrable domain when its remote host holds
// a letter, else its remote address; empty without a row.
QString RwhoisQueryDefault(const TConnection* row);

// "Google Search...": asks "Enter Google query" (caption "Google Search"); on OK with a text opens
// the result page (busy cursor meanwhile) and calls minimize. Without a configured search base it
// says so and asks nothing. True when a page was opened.
bool GoogleSearchCommand(
    const EndpointValues& endpoints, Launcher& launcher, const std::function<void()>& minimize = {});

// One RWHOIS item: hint is the item's hint ("rwhois://server:4312", or "?" for "Other...", which
// asks "Enter RWHOIS server" prefilled "rwhois://"; Cancel ends). Then asks "Enter RWHOIS query"
// prefilled from row and on OK opens the gateway's page. Without a configured gateway it says so.
// True when a page was opened.
bool RwhoisCommand(
    const QString& hint, const TConnection* row, const EndpointValues& endpoints, Launcher& launcher);

// The selected row the RWHOIS items work on (nullptr without a selection).
using SelectedRowFn = std::function<const TConnection*()>;
// Empties menu and fills it: one item per configured fixed server (caption the server, status tip
// its hint), then "Other..." (status tip "?"). The submenu (menu's menuAction) is hidden while the
// gateway is empty. endpoints and launcher must outlive the menu's actions.
void FillRwhoisMenu(
    QMenu* menu, const EndpointValues& endpoints, Launcher& launcher, SelectedRowFn selectedRow);
