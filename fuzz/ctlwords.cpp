// Fuzz target for the command-line word reader and the word routines: any text is read without a
// crash, the reader always moves forward, words stay within 255 characters, and a split command
// line reads back to the same words.
#include <cstdint>
#include <cstdlib>

#include "toolkit/extended/CtlUtilsCore.h"
#include "toolkit/extended/exStrUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype pos = 0;
    for (;;) {
        const qsizetype before = pos;
        const QString word = CtlUtils::GetCmdLineWord(text, pos);
        if (pos < before || pos > text.size() || word.size() > CtlUtils::kMaxCmdLineWord)
            std::abort();
        if (word.isEmpty())
            break;
        if (pos == before)
            std::abort();
    }
    QString program, params;
    CtlUtils::SplitCommandLine(text, program, params);
    const int count = CtlUtils::CmdLineWordCount(text);
    if (count > 0 && CtlUtils::CmdLineWord(text, 0) != program)
        std::abort();

    const QString delimiters = QStringLiteral(" ,");
    const int words = exStrUtils::WordCount(text, delimiters);
    for (int n = 0; n <= words + 1; ++n) {
        const int at = exStrUtils::WordPosition(n, text, delimiters);
        const QString word = exStrUtils::ExtractWord(n, text, delimiters);
        const bool exists = n >= 1 && n <= words;
        if (exists != (at > 0) || exists == word.isEmpty())
            std::abort();
        if (exists && text.mid(at - 1, word.size()) != word)
            std::abort();
        if (words > 1000)
            break;
    }
    return 0;
}
