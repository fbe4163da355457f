#pragma once

#include <functional>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/Connection.h"
#include "framework/widgets/Form.h"
#include "names/RecognizedNames.h"

// The "Recognize" dialog: gives a connection's address or host a friendly name, or stops
// recognizing one. Escape closes without saving; Enter presses OK.
class TfrmRecog final : public TForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmRecog)

public:
    struct Context {
        // The rows the names are applied to (the connection list).
        std::function<std::vector<TConnection*>()> rows;
        // The main window's recognized-name label.
        std::function<void(const QString&)> setRecognizedLabel;
        // Repaints the connection list.
        std::function<void()> repaintList;
    };

    TfrmRecog(FriendlyNames& names, Context context, QWidget* parent = nullptr);

    // Fills the edits from the row and its friendly name's stored entry.
    void prefill(const TConnection& row);

    QLineEdit* Edit1; // host name
    QLineEdit* Edit2; // address
    QLineEdit* Edit3; // friendly name
    QRadioButton* optExact;
    QRadioButton* optPartial;
    QRadioButton* optStop;
    QLabel* lblMatch; // above the host and address edits
    QLabel* lblName; // above the friendly-name edit
    QPushButton* Button1; // OK
    QPushButton* Button2; // Cancel

public slots:
    void optExactClick();
    void Button1Click();

private:
    FriendlyNames& m_names;
    Context m_context;
};

// "Recognize as...": opens the dialog modally for a row of the connection list.
void RecognizeAs(const TConnection& row, TfrmRecog::Context context, QWidget* parent = nullptr);
