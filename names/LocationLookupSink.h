#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "names/WhoisText.h"

// What the domain and address location lookups do to windows: the status bar, the location memo,
// the focus-query menu, a message box and the cursor. The window that shows the location page
// implements it; every call comes on the GUI thread, while the lookup's network work runs on its
// own thread. Several lookups may run at once: the last call wins.
class LocationLookupSink {
public:
    virtual ~LocationLookupSink() = default;
    // A text for the status bar's first panel ("Looking up example.com..."); the window puts the
    // seven leading blanks in front, as for every status text.
    virtual void showLocationStatus(const QString& text) = 0;
    // Replaces the location memo's lines (an answer's lines may end with a CR).
    virtual void setLocationLines(const QStringList& lines) = 0;
    // Focuses the memo, puts the caret at the start of line caretLine (not moved for -1) and scrolls
    // the memo down by scrollLines lines.
    virtual void focusLocationMemo(int caretLine, int scrollLines) = 0;
    // Hides the focus-query button (an address lookup starts).
    virtual void hideFocusQuery() = 0;
    // Fills the focus-query menu with these items (each starts an address lookup of its hint) and
    // shows the button.
    virtual void showFocusQuery(const QList<Whois::FocusQueryItem>& items) = 0;
    // A referred server could not be reached: an error box with this text ("exception VERISIGN").
    virtual void showLookupException(const QString& text) = 0;
    // The lookup has ended: the default cursor again.
    virtual void restoreCursor() = 0;
};
