/*
 * A tree widget serving as a version list target: reset clears it and sets up its columns, each
 * add appends one row, and done sizes the columns to what was added.
 */
#pragma once

#include <QTreeWidget>

#include "toolkit/versinfo/VersInfo.h"

// A list view for TVersionInfoResource::SetVersionListView: two read-only report columns.
class TVersionListView final : public QTreeWidget, public TVersionListTarget {
    Q_OBJECT
    Q_INTERFACES(TVersionListTarget)
    Q_DISABLE_COPY_MOVE(TVersionListView)
public:
    explicit TVersionListView(QWidget* parent = nullptr);

    void versionListReset(const QStringList& columns) override;
    void versionListAdd(const QString& caption, const QString& value) override;
    void versionListDone() override;
};
