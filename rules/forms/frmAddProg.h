#pragma once

#include "framework/widgets/Form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TFilenameEdit;

// The program editor ("Add/Edit External Program"): one line of programs.ini, the list behind the
// Programs menu. OK is enabled while both the name and the program hold text; it writes
// name=program into the section "Programs" (an existing name takes the new program) and closes.
// A name that cannot be a key of the file, or a file that cannot be written, is said in a message
// and the dialog stays open.
class TfrmAddProg final : public TForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmAddProg)

public:
    // The filter of the file button, and the entry it opens on ("All files": Linux programs have no
    // extension).
    static inline const QString kFilter = QStringLiteral(
        "Applications (*.EXE)|*.EXE|Shortcuts (*.LNK)|*.LNK|Websites (*.URL)|*.URL|All files (*.*)|*.*");
    static constexpr int kFilterIndex = 4;

    // iniPath: the programs.ini to write.
    explicit TfrmAddProg(const QString& iniPath, QWidget* parent = nullptr);

    // Writes the line; closes only when it was written.
    void accept() override;

    QLabel* header = nullptr;
    QLineEdit* edtName = nullptr;
    TFilenameEdit* edtEXE = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateOk();

    QString m_iniPath;
    bool m_placed = false; // centred on the screen at the first showing
};

// The program editor over parent, headed header, with a name and a program filled in (empty to
// add one). True when a line was written.
bool ExecProgramEditor(QWidget* parent, const QString& iniPath, const QString& header,
    const QString& name = {}, const QString& program = {});
