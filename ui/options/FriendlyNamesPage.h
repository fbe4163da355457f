#pragma once

#include <functional>

#include "names/forms/unRecognize.h"
#include "ui/options/OptionsPage.h"

class QLabel;
class QPushButton;
class QTreeWidget;

// The Friendly Names page: the names the rows are recognised by, edited at once (each change is
// written to its file whatever the dialog's end).
class TFriendlyNamesPage final : public TOptionsPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFriendlyNamesPage)

public:
    // names: qrvfnames.ini; recognize: the rows a name's editor applies to; refreshing: whether a
    // refresh is under way (the list then waits).
    TFriendlyNamesPage(FriendlyNames* names, TfrmRecog::Context recognize, std::function<bool()> refreshing,
        QWidget* parent);

    void fillFriendlyNames();
    void deleteFriendlyName();
    void clearFriendlyNames();
    void showFriendlyName();

    QTreeWidget* fnLv = nullptr;
    QPushButton* btnFnAdd = nullptr;
    QPushButton* btnFnEdit = nullptr;
    QPushButton* btnFnDelete = nullptr;
    QPushButton* btnFnClear = nullptr;
    QLabel* lblFnIPCaption = nullptr; // "IP:"
    QLabel* lblFnHostCaption = nullptr; // "Hostname:"
    QLabel* lblFnIP = nullptr;
    QLabel* lblFnHost = nullptr;
    QLabel* lblFnMatch = nullptr;

private:
    void addFriendlyName();
    void editFriendlyName();
    void updateFriendlyButtons();
    bool refreshBusy() const;

    FriendlyNames* m_names;
    TfrmRecog::Context m_recognize;
    std::function<bool()> m_refreshing;
};
