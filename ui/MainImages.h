#pragma once

#include <QList>
#include <QPixmap>

#include "controls/extended/ExMenus.h"

// The main window's image lists, drawn at run time (the program ships no image files). All images
// are 16 x 16 with alpha.
namespace MainImages {

// ImageList1: the tray menu's images; image 10 stands for a web address (the Programs menu's URLs).
enum List1 : int {
    kRestore = 0,
    kRefresh1 = 1,
    kOptions = 2,
    kHelp = 3,
    kTools = 4,
    kViewbar = 5,
    kExit = 6,
    kWeb = 10,
    kList1Count = 11,
};

// ImageList2: the rule icons the list shows as state images (0 closed by a rule, 1 a rule's close
// failed, 10 a rule met), and the context menu's images.
enum List2 : int {
    kKilled = 0,
    kKillFailed = 1,
    kRefresh2 = 2,
    kCopy = 3,
    kInfo = 4,
    kKill = 5,
    kPort = 6,
    kRecognize = 7,
    kLookup = 8,
    kLog = 9,
    kRuleMet = 10,
    kList2Count = 11,
};

// The image lists, each made on first use.
const TMenuImageVector& ImageList1();
const TMenuImageVector& ImageList2();
// ImageList2 as the list view's state images.
QList<QPixmap> StateImages();

} // namespace MainImages
