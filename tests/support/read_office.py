"""Reads an exported workbook or document with the real readers and prints what it holds as JSON.

xlsx: {"dimension": "A1:C3", "sheets": 1, "cells": [[{"v": value, "t": type}, ...], ...]}
      (type: openpyxl's data type, "n" number, "s" string, "f" formula; null for an empty cell)
docx: {"tables": [[[{"text": ..., "align": [...]}, ...], ...]], "paragraphs": [...]}
"""
import json
import sys


def read_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    rows = []
    for row in sheet.iter_rows():
        cells = []
        for cell in row:
            if cell.value is None:
                cells.append(None)
            else:
                value = cell.value
                if isinstance(value, float) and value.is_integer():
                    value = int(value)
                cells.append({"v": value, "t": cell.data_type})
        rows.append(cells)
    return {"dimension": sheet.dimensions, "sheets": len(book.worksheets),
            "max_row": sheet.max_row, "cells": rows}


def read_docx(path):
    import docx
    document = docx.Document(path)
    tables = []
    for table in document.tables:
        rows = []
        for row in table.rows:
            cells = []
            for cell in row.cells:
                aligns = [str(p.alignment) if p.alignment is not None else "LEFT" for p in cell.paragraphs]
                cells.append({"text": cell.text, "align": aligns})
            rows.append(cells)
        tables.append(rows)
    return {"tables": tables, "paragraphs": [p.text for p in document.paragraphs]}


def main():
    kind, path = sys.argv[1], sys.argv[2]
    result = read_xlsx(path) if kind == "xlsx" else read_docx(path)
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()
