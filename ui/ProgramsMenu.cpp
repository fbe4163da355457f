/*
 * Builds the Programs menu from the entries loaded from an ini file, giving each item its launch
 * plan's icon and a click handler that runs the entry's value. Icons come from the file's MIME
 * type in the icon theme. They are cached for the whole process by path and checked against the
 * file's modification time, so a changed file gets its icon again. When the hooks carry an image
 * list, it is refilled in step with the items, and each item records the index of its image.
 * Running an item plans the launch, starts it through the launcher, reports a failure in a message
 * box and calls the minimise hook after a URL.
 */
#include "ui/ProgramsMenu.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QMimeDatabase>
#include <QStandardPaths>

#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "framework/Problems.h"
#include "ui/frmRun.h"
#include "ui/MainImages.h"

using namespace Qt::StringLiterals;

namespace {

// A cache entry: the file's modification time (ms since the epoch, or -1 for a missing file) when
// its icon was looked up.
struct CachedIcon {
    qint64 mtime = 0;
    QIcon icon;
};

// The file a plan starts or opens, as a full path; empty for URLs and unknown programs.
QString fileOf(const ProgramLaunch& plan)
{
    switch (plan.kind) {
    case ProgramLaunch::Kind::Run:
        // A program containing a slash is taken as a path and made absolute. A bare name is
        // searched for on PATH, and one that is not found gives an empty path.
        if (plan.program.contains(u'/'))
            return QFileInfo(plan.program).absoluteFilePath();
        return QStandardPaths::findExecutable(plan.program);
    case ProgramLaunch::Kind::OpenFile:
        return QFileInfo(plan.program).absoluteFilePath();
    case ProgramLaunch::Kind::Url:
    case ProgramLaunch::Kind::None:
        break;
    }
    return {};
}

QIcon themeIcon(const QMimeType& type)
{
    // Falls back to the type's generic icon name when the theme has no specific one; the icon is
    // null when neither exists.
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    return icon;
}

} // namespace

QIcon ProgramLaunchIcon(const ProgramLaunch& plan)
{
    static const QMimeDatabase mimes;
    // Every URL plan shares one web icon, made on first use from the text/html type.
    if (plan.kind == ProgramLaunch::Kind::Url) {
        static const QIcon web = themeIcon(mimes.mimeTypeForName(u"text/html"_s));
        return web;
    }
    const QString path = fileOf(plan);
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    // A missing file gets mtime -1, which caches a null icon. That entry keeps matching until the
    // file appears.
    const qint64 mtime = info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
    static QHash<QString, CachedIcon> cache;
    const auto found = cache.constFind(path);
    // A hit needs the same mtime, so a file modified since it was cached is looked up again and
    // its entry replaced.
    if (found != cache.constEnd() && found->mtime == mtime)
        return found->icon;
    const QIcon icon = mtime < 0 ? QIcon() : themeIcon(mimes.mimeTypeForFile(info));
    cache.insert(path, { mtime, icon });
    return icon;
}

bool RunProgramsItem(const QString& value, Launcher& launcher, const std::function<void()>& minimize)
{
    const ProgramLaunch plan = PlanProgramLaunch(value);
    // A value that plans to nothing starts nothing and shows no message.
    if (plan.kind == ProgramLaunch::Kind::None)
        return false;
    if (!StartProgramLaunch(plan, launcher)) {
        // The message names the program for a Run plan, and otherwise the trimmed value as the
        // user wrote it.
        const QString what = plan.kind == ProgramLaunch::Kind::Run ? plan.program : value.trimmed();
        MsgBox::show(u"Could not start "_s + what, u"Programs"_s, MsgBox::kIconError);
        return false;
    }
    if (plan.kind == ProgramLaunch::Kind::Url && minimize)
        minimize();
    return true;
}

void FillProgramsMenu(QMenu* menu, const QString& iniPath, Launcher& launcher, const ProgramsMenuHooks& hooks)
{
    if (!menu)
        return;
    menu->clear();

    // The image list is emptied together with the menu, so the indexes set below count from 0 in
    // item order.
    if (hooks.images)
        hooks.images->images.clear();
    QList<ProgramEntry> entries;
    QString reason;
    const ProgramsLoad load = LoadProgramEntries(iniPath, entries, &reason);
    // Only an unsafe or unreadable file is reported; items are still added from whatever the load
    // left in entries.
    if (load == ProgramsLoad::Unsafe || load == ProgramsLoad::Unreadable)
        Problems::report(u"Programs not loaded: "_s + reason);

    for (qsizetype i = 0; i < entries.size(); ++i) {
        const ProgramEntry& entry = entries.at(i);
        QAction* item = menu->addAction(entry.caption);
        item->setObjectName(u"progMenu"_s + QString::number(i));
        item->setStatusTip(entry.value);
        item->setToolTip(entry.value);
        const ProgramLaunch plan = PlanProgramLaunch(entry.value);
        const QIcon icon = ProgramLaunchIcon(plan);
        item->setIcon(icon);
        if (hooks.images) {
            // URLs use the program's own web image, and other items use their icon at 16x16. An
            // item without an icon gets no image and no index, and images of another size are
            // scaled to 16x16.
            QImage image = plan.kind == ProgramLaunch::Kind::Url
                ? MainImages::ImageList1().Image(MainImages::kWeb)
                : icon.pixmap(16, 16).toImage();
            if (!image.isNull()) {
                hooks.images->images.append(image.size() == QSize(16, 16) ? image : image.scaled(16, 16));
                // The index is the image just appended, e.g. 0 for the first item with an image,
                // so items without images leave no gap.
                TExPopupMenu::SetImageIndex(item, int(hooks.images->images.size()) - 1);
            }
        }
        item->setEnabled(plan.kind != ProgramLaunch::Kind::None);
        // Value and hook are copied into the handler because entries and hooks are local to this
        // call; the launcher is captured by reference.
        const QString value = entry.value;
        const std::function<void()> minimize = hooks.minimize;
        QObject::connect(item, &QAction::triggered, menu,
            [value, minimize, &launcher] { RunProgramsItem(value, launcher, minimize); });
    }
    if (auto* owner = qobject_cast<TExPopupMenu*>(menu); owner && hooks.images)
        owner->SetImages(hooks.images); // the list changed: the menu measures its items again
    if (!entries.isEmpty())
        menu->addSeparator();

    QAction* edit = menu->addAction(u"&Edit programs..."_s);
    edit->setObjectName(u"editprogsitem1"_s);
    edit->setEnabled(bool(hooks.editPrograms));
    if (hooks.editPrograms)
        QObject::connect(edit, &QAction::triggered, menu, hooks.editPrograms);
    menu->addSeparator();

    QAction* run = menu->addAction(u"&Run..."_s);
    run->setObjectName(u"runDialog1"_s);
    if (hooks.runDialog) {
        QObject::connect(run, &QAction::triggered, menu, hooks.runDialog);
    } else {
        // Without a runDialog hook, the Run box opens over the window the menu belongs to, or with
        // no owner when the menu has no parent widget.
        QObject::connect(run, &QAction::triggered, menu, [menu, &launcher] {
            QWidget* owner = menu->parentWidget() ? menu->parentWidget()->window() : nullptr;
            ExecRunDialog(owner, launcher);
        });
    }
}
