#pragma once

#include <QString>

// Names the calling thread for debuggers, top and the thread sanitizer's reports (the kernel keeps
// the first 15 bytes).
void nameCurrentThread(const QString& name);
