#pragma once

#include <string>
#include <vector>

// The floors export_bench measures the exports against: for each format a small plain program
// that makes the same bytes from the same rows with nothing but the C library and the format's
// own library. Each row's texts are made on request, the numbers with std::to_chars (the
// fastest plain way; the bench's row source makes them with QString::number and QStringList, as
// the program's rows are made), and each file ends as an export's does: its data synced to the
// disk (fdatasync) and in place only when complete.
//   txt, csv, html: stdio (fwrite, putc) into a temporary file beside the target, renamed over it;
//   xlsx: libxlsxwriter in its constant-memory mode, the cells written straight from the texts;
//   docx: the same three parts added to the same archive by libzip, the document's XML made a
//         few rows at a time while libzip reads it (a source callback), deflated at the same level.
// Each returns false when it could not write its file.
namespace ExportFloor {

constexpr int kColumns = 11;

// The captions of the bench's eleven columns.
extern const char* const kCaptions[kColumns];

// Fixed-width text: widths in a first pass over the rows, then the lines; column 0 right-aligned.
bool fixedWidthText(int rows, const char* path);
// CSV with the caption line, CR LF, RFC 4180 quoting.
bool delimitedText(int rows, const char* path);
// The saved page: `head`, the table of the columns `shown` (indexes, in order) and `foot`.
bool htmlPage(int rows, const std::string& head, const std::vector<int>& shown, const std::string& foot,
    const char* path);
// The workbook; libxlsxwriter's temporary files go to `tmpdir`.
bool workbook(int rows, const char* path, const char* tmpdir);
// The document.
bool document(int rows, const char* path);

} // namespace ExportFloor
