/*
 * Factory and helper functions the options pages share, so that each control gets an object name
 * and the same look. The layout helpers return unparented layouts for the caller to add.
 * spinNumber, fieldName and rangeText together turn an invalid spin into the message a page's
 * check returns. refreshBusy lets list-editing pages refuse while a refresh runs.
 */
#include "ui/options/PageControls.h"

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/spin/ExSpin.h"
#include "framework/MessageBox.h"

using namespace Qt::StringLiterals;

namespace PageControls {

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

TExSpinEdit* spin(QWidget* parent, const char* name, int step)
{
    auto* edit = new TExSpinEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setIncrement(step);
    // 90 pixels keeps every spin edit the same narrow width.
    edit->setMaximumWidth(90);
    return edit;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Without this, a focused button can become the dialog's default and take the Enter key from
    // the dialog's own default button.
    b->setAutoDefault(false);
    return b;
}

QPushButton* linkButton(QWidget* parent, const char* name, const QString& caption)
{
    QPushButton* b = button(parent, name, caption);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    QPalette palette = b->palette();
    // The colour comes from the palette's Link role, so it follows the current theme rather than a
    // fixed value.
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
    b->setPalette(palette);
    QFont font = b->font();
    font.setUnderline(true);
    b->setFont(font);
    // No padding and left alignment make the flat button read as inline text.
    b->setStyleSheet(u"text-align: left; padding: 0px;"_s);
    return b;
}

QLabel* label(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    // Plain text keeps captions from being taken as rich text; the buddy makes the label's &
    // accelerator move focus to that control.
    l->setTextFormat(Qt::PlainText);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

QTreeWidget* listView(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* lv = new QTreeWidget(parent);
    lv->setObjectName(QString::fromLatin1(name));
    lv->setRootIsDecorated(false);
    lv->setUniformRowHeights(true);
    lv->setHeaderLabels(headers);
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    lv->header()->setStretchLastSection(true);
    return lv;
}

QHBoxLayout* listWithButtons(QTreeWidget* list, std::initializer_list<QPushButton*> buttonList)
{
    auto* row = new QHBoxLayout;
    // Stretch factor 1 gives the list all spare width; the stretch below pushes the buttons to the
    // top.
    row->addWidget(list, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : buttonList)
        buttons->addWidget(b);
    buttons->addStretch();
    row->addLayout(buttons);
    return row;
}

QHBoxLayout* spinLine(QWidget* parent, const QString& before, TExSpinEdit* edit, const QString& after)
{
    auto* line = new QHBoxLayout;
    // The leading label gets the edit as buddy, so its accelerator focuses the spin; the trailing
    // label has none.
    if (!before.isEmpty())
        line->addWidget(label(parent, before, edit));
    line->addWidget(edit);
    line->addWidget(label(parent, after));
    line->addStretch();
    return line;
}

void setupPasswordField(QLineEdit* edit, bool isSet)
{
    edit->setEchoMode(QLineEdit::Password);
    // The field starts empty so no stored value is ever shown; the placeholder alone tells whether
    // one is set.
    edit->clear();
    edit->setPlaceholderText(isSet ? kPasswordSet : QString());
}

std::optional<int> spinNumber(const TExSpinEdit* edit)
{
    const std::optional<double> v = TExSpinEdit::parseValue(edit->text().trimmed(), vtInteger);
    // The range test runs on the parsed double before the cast. For example, with range 1..3600, "
    // 30 " gives 30, while "0" or "abc" gives nullopt.
    if (!v || *v < edit->minValue() || *v > edit->maxValue())
        return std::nullopt;
    return int(*v);
}

QString fieldName(const QString& caption)
{
    QString text = caption;
    // A literal "&&" is first swapped for a placeholder character so it survives the removal of
    // single accelerator marks. For example, "Co&unt && more" gives "Count & more".
    text.replace(u"&&"_s, u"\x01"_s);
    text.remove(u'&');
    text.replace(u"\x01"_s, u"&"_s);
    return text.trimmed();
}

QString rangeText(const QString& name, int low, int high)
{
    // E.g. ("Port to use", 1, 65535) gives "Port to use" in quotes, followed by "must be a whole
    // number from 1 to 65535."
    return u"\""_s + name + u"\" must be a whole number from "_s + QString::number(low) + u" to "_s
        + QString::number(high) + u"."_s;
}

bool refreshBusy(const std::function<bool()>& refreshing, const QString& caption)
{
    // An empty function means there is no refresh to wait for, so nothing blocks.
    if (!refreshing || !refreshing())
        return false;
    MsgBox::show(u"Quorvel is refreshing the connections. Try again when the refresh has ended."_s, caption,
        MsgBox::kIconInformation);
    return true;
}

} // namespace PageControls
