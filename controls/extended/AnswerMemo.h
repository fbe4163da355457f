#pragma once

#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

class QMimeData;

// A read-only memo for an answer from outside (a whois, finger or DNS answer, a web server's
// headers), where a peer decides how much text comes and how it is cut into lines:
// - Lines are added in steps: at most kStepLines lines or kStepChars characters go in at a time,
//   the rest waits for the next turn of the event loop, so the window answers whatever comes.
// - A line longer than kShownChars shows its first kShownChars characters followed by "…": a
//   line of megabytes laid out at every paint would hold the window for seconds. A copy of a
//   selection that reaches the cut takes the line whole, so the copy keeps every character.
// - It keeps no undo history: nothing is typed here, and every added line would be kept twice.
// The lines are added as they are: the caller cleans outside text first (framework/TextChars.h).
class TAnswerMemo final : public QPlainTextEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAnswerMemo)

public:
    static constexpr int kShownChars = 1000;
    static constexpr int kStepLines = 1000;
    static constexpr qsizetype kStepChars = 128 * 1024;

    explicit TAnswerMemo(QWidget* parent = nullptr);

    // Adds lines after the last one (shown now, or in the next steps when much is waiting).
    void addLines(const QStringList& lines);
    void addLine(const QString& line) { addLines(QStringList { line }); }
    // Replaces every line.
    void setLines(const QStringList& lines);
    // Empties the memo and drops what waits.
    void clearLines();
    // Every line added, each whole, those still waiting included.
    QStringList lines() const;
    // Lines added that are not shown yet.
    qsizetype waitingLines() const { return m_waiting.size() - m_nextWaiting; }

signals:
    // Every line added has been shown (after the step that showed the last waiting ones).
    void linesShown();

protected:
    QMimeData* createMimeDataFromSelection() const override;

private:
    // Shows the next step of the waiting lines; asks for another turn while some are left.
    void showWaiting();

    QStringList m_waiting;
    qsizetype m_nextWaiting = 0; // the first waiting line not shown yet
    qsizetype m_shown = 0; // lines shown (the memo's blocks)
    QTimer m_step;
};
