/*
 * Checks that FindWindowByTitle returns a top-level widget only when its title equals the text
 * exactly, case included, and never a prefix match or a child's title.
 */
#include "ui/FindWindowByTitle.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(FindWindowByTitle, ExactTitleOfATopLevelWindowOnly)
{
    QWidget window;
    window.setWindowTitle(u"Quorvel Test Window"_s);
    // Having a parent makes this widget no top-level window, whatever its title.
    QWidget child(&window);
    child.setWindowTitle(u"Child Title"_s);

    EXPECT_EQ(FindWindowByTitle(u"Quorvel Test Window"_s), &window);
    EXPECT_EQ(FindWindowByTitle(u"quorvel test window"_s), nullptr); // exact, case included
    EXPECT_EQ(FindWindowByTitle(u"Quorvel Test"_s), nullptr);
    EXPECT_EQ(FindWindowByTitle(u"Child Title"_s), nullptr); // not a top-level window
}
