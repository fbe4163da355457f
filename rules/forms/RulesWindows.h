#pragma once

class QString;
class QWidget;

// Start-up of the rules' windows: creates the alert and recent-messages windows (kept for the
// whole run), routes alert requests and rule sounds to them, and installs the event and log hooks.
void InstallRulesWindows(QWidget* mainWindow);
// Plays a sound file through Qt Multimedia without blocking; failures are silent.
void PlayRuleSound(const QString& fileName);
