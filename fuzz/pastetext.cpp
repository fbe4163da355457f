// Fuzz target for pasted clipboard text (UTF-8): any text parses without a crash into rows of cells
// that put together again give the text with its line ends made LF (less one final line end), and
// rows copied back to the clipboard (tab-separated, CR LF) parse to the same rows.
#include <cstdint>
#include <cstdlib>

#include "toolkit/export/ListExport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QStringList> rows = ListExport::ParsePastedText(text);

    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (normal.endsWith(u'\n'))
        normal.chop(1);
    QStringList lines;
    for (const QStringList& cells : rows) {
        if (cells.isEmpty())
            std::abort(); // every row has at least its caption
        lines << cells.join(u'\t');
    }
    if (lines.join(u'\n') != normal && !(rows.isEmpty() && text.isEmpty()))
        std::abort();

    QString copied;
    for (const QStringList& cells : rows) {
        TListItem item;
        item.Caption = cells.first();
        item.SubItems = cells.mid(1);
        ListExport::AppendClipboardRow(copied, item);
    }
    if (ListExport::ParsePastedText(copied) != rows)
        std::abort();
    return 0;
}
