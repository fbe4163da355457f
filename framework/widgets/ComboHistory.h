#pragma once

class QComboBox;

// When the box's text is not empty and differs from its first item, inserts it as the first item
// (the box keeps showing it) and cuts the list to the box's drop-down count (maxVisibleItems).
void AddComboHistory(QComboBox* combo);
