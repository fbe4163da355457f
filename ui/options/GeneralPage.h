#pragma once

#include "ui/options/OptionsPage.h"

class QCheckBox;
class QPushButton;

// The General page: refreshing, name lookups and the DNS cache, start-up.
class TGeneralPage final : public TOptionsPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TGeneralPage)

public:
    // hasAdvApi: whether the tables with owning processes can be read (else ticking the box warns).
    TGeneralPage(bool hasAdvApi, QWidget* parent);

    void fill(const SettingsValues& values) override;
    std::optional<Problem> check() const override;

    QCheckBox* chkAutoRefresh = nullptr;
    TExSpinEdit* spin1 = nullptr;
    QCheckBox* chkCountDown = nullptr;
    QCheckBox* chkAutoResolve = nullptr;
    QCheckBox* chkCacheDNS = nullptr;
    QPushButton* lblEditCache = nullptr;
    QPushButton* lblClearCache = nullptr;
    QCheckBox* chkStartInTray = nullptr;
    QCheckBox* chkRunOnWinStart = nullptr;
    QCheckBox* chkShowTips = nullptr;
    QCheckBox* chkAdvApi = nullptr;
    QCheckBox* chkCheckUpdates = nullptr;

signals:
    // The links under the cache box.
    void editDnsCache();
    void clearDnsCache();
};
