#pragma once

#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "framework/MessageBox.h"

// Stands in for the message box while it lives: records each box shown and answers it with the
// answer the test sets (the queued answers first, one per box, then `answer`). The handler that was
// installed before comes back when the recorder goes.
class MessageBoxRecorder {
public:
    struct Box {
        QString text;
        QString caption;
        unsigned flags = 0;
    };

    explicit MessageBoxRecorder(int firstAnswer = MsgBox::kIdOk)
        : answer(firstAnswer)
        , m_old(MsgBox::setHandler([this](const QString& text, const QString& caption, unsigned flags) {
            all.append({ text, caption, flags });
            lines.append(caption + QStringLiteral(": ") + text);
            texts.append(text);
            return queued.isEmpty() ? answer : queued.takeFirst();
        }))
    {
    }
    ~MessageBoxRecorder() { MsgBox::setHandler(m_old); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // Forgets the boxes recorded so far (the answers stay).
    void clear()
    {
        all.clear();
        lines.clear();
        texts.clear();
    }

    // The flags of every box, in order.
    std::vector<unsigned> flags() const
    {
        std::vector<unsigned> result;
        for (const Box& box : all)
            result.push_back(box.flags);
        return result;
    }

    QList<Box> all; // every box, in order
    QStringList lines; // "caption: text" of every box, in order
    QStringList texts; // the text of every box, in order
    int answer = MsgBox::kIdOk; // the answer once the queue is empty
    QList<int> queued; // answers for the next boxes, first one first

private:
    MsgBox::Handler m_old;
};
