#pragma once

#include <QObject>
#include <QString>

// The application hint: the help text of the item or control under the pointer, which status
// bars show. One per process, on the GUI thread.
class AppHint final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppHint)

public:
    static AppHint* instance();

    const QString& hint() const { return m_hint; }
    // Sets the hint; hintChanged fires when it differs.
    void setHint(const QString& hint);

signals:
    void hintChanged(const QString& hint);

private:
    AppHint() = default;
    QString m_hint;
};
