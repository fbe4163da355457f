#pragma once

#include <QString>

// The status bar's first panel, as the logic units that report a result there see it (the main
// window provides it; the window puts its seven blanks before the text).
class StatusLine {
public:
    virtual ~StatusLine() = default;
    virtual void showStatus(const QString& text) = 0;
};
