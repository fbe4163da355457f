/*
 * Shows lines in batches so a large answer never blocks the window. addLines queues lines in
 * m_waiting, and showWaiting moves them into the document within the kStepLines and kStepChars
 * budgets. While lines remain, showWaiting restarts the zero-interval single-shot timer, and it
 * emits linesShown once the queue is drained. A line that is cut is stored with a trailing
 * ellipsis, and its whole text is attached to its block as a FullLine. lines() and
 * createMimeDataFromSelection read that FullLine back, so callers and the clipboard get whole
 * lines.
 */
#include "controls/extended/AnswerMemo.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// The whole of a line shown cut: the text, and how many of its characters the block shows before
// its "…" (kShownChars, one less where that would split a surrogate pair).
class FullLine final : public QTextBlockUserData {
public:
    FullLine(QString text, int shown)
        : text(std::move(text))
        , shown(shown)
    {
    }
    // shown is the number of characters before the ellipsis, so block positions below shown match
    // text one to one.
    const QString text;
    const int shown;
};

} // namespace

TAnswerMemo::TAnswerMemo(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // A zero-interval single-shot timer fires on the next turn of the event loop. showWaiting
    // restarts it itself while lines remain.
    m_step.setSingleShot(true);
    m_step.setInterval(0);
    connect(&m_step, &QTimer::timeout, this, &TAnswerMemo::showWaiting);
}

void TAnswerMemo::addLines(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    // If a step is already scheduled, the new lines join the queue for that step. Otherwise the
    // first batch is shown at once, so a short answer appears before addLines returns.
    m_waiting += lines;
    if (!m_step.isActive())
        showWaiting();
}

void TAnswerMemo::setLines(const QStringList& lines)
{
    clearLines();
    addLines(lines);
}

void TAnswerMemo::clearLines()
{
    // The timer is stopped first: a pending step would otherwise run on the emptied queue and emit
    // linesShown with nothing shown.
    m_step.stop();
    m_waiting.clear();
    m_nextWaiting = 0;
    // clear() leaves the one empty block, and m_shown == 0 makes the next line fill it.
    m_shown = 0;
    clear();
}

QStringList TAnswerMemo::lines() const
{
    QStringList out;
    out.reserve(m_shown + waitingLines());
    QTextBlock block = document()->firstBlock();
    for (qsizetype i = 0; i < m_shown && block.isValid(); ++i, block = block.next()) {
        const auto* full = static_cast<const FullLine*>(block.userData());
        out.append(full ? full->text : block.text());
    }
    // Lines before m_nextWaiting are already counted among the shown blocks.
    for (qsizetype i = m_nextWaiting; i < m_waiting.size(); ++i)
        out.append(m_waiting[i]);
    return out;
}

void TAnswerMemo::showWaiting()
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    int count = 0;
    qsizetype chars = 0;
    // The budget is checked before each line, so a step can run one line past it. Example: with
    // lines of 1000 characters, 131 lines make 131000 < 131072, so a 132nd goes in and the step
    // ends at 132 lines.
    while (m_nextWaiting < m_waiting.size() && count < kStepLines && chars < kStepChars) {
        const QString& line = m_waiting[m_nextWaiting++];
        // The first line goes into the empty block a memo always has.
        if (m_shown > 0)
            cursor.insertBlock();
        if (line.size() > kShownChars) {
            int shown = kShownChars;
            // Example: if index 999 holds a high surrogate, only 999 characters are kept, so the
            // pair is not split by the ellipsis.
            if (line.at(shown - 1).isHighSurrogate())
                --shown;
            cursor.insertText(line.left(shown) + u'\u2026');
            // The document takes ownership of the block's user data.
            cursor.block().setUserData(new FullLine(line, shown));
            // Only the shown part is counted, since only it is laid out.
            chars += shown;
        } else {
            cursor.insertText(line);
            chars += line.size();
        }
        ++m_shown;
        ++count;
    }
    cursor.endEditBlock();
    if (m_nextWaiting < m_waiting.size()) {
        // The rest in the next turn of the event loop, after whatever waits there.
        m_step.start();
        return;
    }
    // The queue is emptied only once it is drained, so m_nextWaiting stays a valid index across
    // steps while new lines are appended behind it.
    m_waiting.clear();
    m_nextWaiting = 0;
    emit linesShown();
}

QMimeData* TAnswerMemo::createMimeDataFromSelection() const
{
    const QTextCursor selection = textCursor();
    if (!selection.hasSelection())
        return QPlainTextEdit::createMimeDataFromSelection();
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    QString text;
    for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        const int blockEnd = block.position() + block.length() - 1; // before the line's end
        // from and to are offsets within this block, clamped to the selection.
        const int from = qMax(start, block.position()) - block.position();
        const int to = qMin(end, blockEnd) - block.position();
        const auto* full = static_cast<const FullLine*>(block.userData());
        if (full && to > full->shown) // the selection reaches the "…": the rest of the line whole
            text += full->text.mid(qMin(from, full->shown));
        else
            text += block.text().mid(from, to - from);
        // A newline is added only when the selection goes past this block's end, so a selection
        // that ends inside a line gets none.
        if (end > blockEnd)
            text += u'\n';
    }
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}
