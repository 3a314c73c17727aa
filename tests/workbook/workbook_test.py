"""Reads the workbooks that kelvo-convert writes back with openpyxl, an independent
reader, and checks them cell by cell. Run by CTest: workbook_test.py KELVO_CONVERT."""

import os
import subprocess
import sys
import tempfile
import unittest

import openpyxl

CONVERT = sys.argv.pop(1) if len(sys.argv) > 1 else "kelvo-convert"

FOOTPRINT_REPORT = (
    b"Board,Rev 1\r\n"
    b"Item\tQuantity\tReference\tPart\tPCB Footprint\r\n"
    b"______________\r\n"
    b"\r\n"
    b"1\t2\tC1,C2\t100n\tc0603\r\n"
    b"2\t3\tC3,C4,\t10u\tc0805\r\n"
    b"\t\tC5\r\n"
    b"3\t1\tU1\tLM358\r\n"
)


class WorkbookTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="kelvo-workbook-")
        self.dir = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def convert(self, report, *options, name="board.BOM"):
        with open(os.path.join(self.dir, name), "wb") as out:
            out.write(report)
        return subprocess.run([CONVERT, "-x", *options, name], cwd=self.dir, capture_output=True, text=True)

    def workbook(self, name="board.xlsx"):
        return openpyxl.load_workbook(os.path.join(self.dir, name))

    @staticmethod
    def cells(sheet, first_row):
        """(value, type) of every cell from the row on, rows of the sheet's width."""
        return [[(cell.value, cell.data_type) for cell in row] for row in sheet.iter_rows(min_row=first_row)]

    def test_real_report_with_an_extra_column(self):
        result = self.convert(FOOTPRINT_REPORT)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "board.xlsx\n")
        self.assertEqual(result.stderr, "")
        book = self.workbook()
        self.assertEqual(book.sheetnames, ["All Parts", "Parts Count"])
        s, n = "s", "n"
        expected = {
            "All Parts": [
                [("ref", s), ("part", s), ("Q'ty", s), ("PCB Footprint", s)],
                [("C1", s), ("100n", s), (1, n), ("c0603", s)],
                [("C2", s), ("100n", s), (1, n), ("c0603", s)],
                [("C3", s), ("10u", s), (1, n), ("c0805", s)],
                [("C4", s), ("10u", s), (1, n), ("c0805", s)],
                [("C5", s), ("10u", s), (1, n), ("c0805", s)],
                [("U1", s), ("LM358", s), (1, n), (None, n)],
            ],
            "Parts Count": [
                [("No.", s), ("ref", s), ("part", s), ("Q'ty", s), ("PCB Footprint", s)],
                [(1, n), ("C", s), ("100n", s), (2, n), ("c0603", s)],
                [(2, n), ("C", s), ("10u", s), (3, n), ("c0805", s)],
                [(3, n), ("U", s), ("LM358", s), (1, n), (None, n)],
            ],
        }
        for name, rows in expected.items():
            sheet = book[name]
            self.assertEqual(sheet["A1"].value, "Board Rev 1")
            self.assertEqual(sheet["A2"].value, "board.BOM")
            self.assertRegex(sheet["A3"].value, r"\d")
            self.assertEqual(sheet["A3"].data_type, s)
            self.assertIsNone(sheet["A4"].value)
            self.assertEqual(self.cells(sheet, 5), rows)
            self.assertTrue(all(cell.font.b for cell in sheet[5]))
            self.assertFalse(sheet["A6"].font.b)
            self.assertEqual(sheet.freeze_panes, "A6")
            last = "DE"[name == "Parts Count"]
            self.assertEqual(sheet.auto_filter.ref, "A5:%s%d" % (last, 4 + len(rows)))
            self.assertGreaterEqual(sheet.column_dimensions[last].width, len("PCB Footprint"))

    def test_item_zero_and_items_without_references(self):
        report = b"T\r\n1\t1\tR1\tP\r\n0\t2\tR2,R3\tQ\r\n2\t1\t\tPCB rev A\r\n3\t4\t\tSCREW\r\n4\t1\tS1\tSCREW\r\n"
        result = self.convert(report)
        self.assertEqual(result.returncode, 0, result.stderr)
        book = self.workbook()
        s, n = "s", "n"
        self.assertEqual(self.cells(book["All Parts"], 6), [[("R1", s), ("P", s), (1, n)],
                                                            [("R2", s), ("Q", s), (1, n)],
                                                            [("R3", s), ("Q", s), (1, n)],
                                                            [("S1", s), ("SCREW", s), (1, n)]])
        self.assertEqual(self.cells(book["Parts Count"], 6), [[(1, n), ("R", s), ("P", s), (1, n)],
                                                              [(0, n), ("R", s), ("Q", s), (2, n)],
                                                              [(2, n), (None, n), ("PCB rev A", s), (1, n)],
                                                              [(3, n), (None, n), ("SCREW", s), (5, n)]])

    def test_part_texts_a_spreadsheet_would_change_stay_text(self):
        texts = [b"0603", b"1E3", b"3/4", b"Mar-2", b"12:30", b"10%", b"=SUM(A1)", b"+5V", b"-5V", b"@x",
                 b'"""a,b"""', b"4.7\xb5F", b"\xb110%"]
        report = b"T\r\n" + b"".join(b"%d\t1\tR%d\t%s\r\n" % (i + 1, i + 1, text) for i, text in enumerate(texts))
        result = self.convert(report, "-a")
        self.assertEqual(result.returncode, 0, result.stderr)
        book = self.workbook()
        self.assertEqual(book.sheetnames, ["All Parts"])
        parts = [row[1] for row in self.cells(book["All Parts"], 6)]
        expected = ["0603", "1E3", "3/4", "Mar-2", "12:30", "10%", "=SUM(A1)", "+5V", "-5V", "@x", '"a,b"',
                    "4.7\u00b5F", "\u00b110%"]
        self.assertEqual(parts, [(text, "s") for text in expected])

    def test_utf8_report(self):
        report = "Platine \u00c4nderung \u65e5\u672c\r\n1\t2\tR1,R2\t4.7k\u03a9 \u00b11%\r\n2\t1\tU1\t\u8fd0\u653e\r\n"
        result = self.convert(report.encode("utf-8"), "-c")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        sheet = self.workbook()["Parts Count"]
        self.assertEqual(sheet["A1"].value, "Platine \u00c4nderung \u65e5\u672c")
        self.assertEqual(self.cells(sheet, 6), [[(1, "n"), ("R", "s"), ("4.7k\u03a9 \u00b11%", "s"), (2, "n")],
                                                [(2, "n"), ("U", "s"), ("\u8fd0\u653e", "s"), (1, "n")]])

    def test_a_named_code_page(self):
        report = "\u90e8\u54c1\u8868\r\n1\t1\tR1\t\u62b5\u6297 10k\r\n".encode("cp932")
        result = self.convert(report, "--encoding", "CP932", "-a")
        self.assertEqual(result.returncode, 0, result.stderr)
        sheet = self.workbook()["All Parts"]
        self.assertEqual(sheet["A1"].value, "\u90e8\u54c1\u8868")
        self.assertEqual(sheet["B6"].value, "\u62b5\u6297 10k")

    def test_bytes_that_do_not_decode_become_replacement_characters(self):
        result = self.convert(b"T\r\n1\t1\tR1\tA\x81B\x8d\r\n", "-a")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "board.BOM: warning: 2 byte(s) not in CP1252 became U+FFFD\n")
        self.assertEqual(self.workbook()["All Parts"]["B6"].value, "A\ufffdB\ufffd")

    def test_a_workbook_never_replaces_its_report(self):
        result = self.convert(FOOTPRINT_REPORT, name="board.xlsx")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr,
                         "board.xlsx: File Error... (board.xlsx: the workbook would replace the BOM itself)\n")
        with open(os.path.join(self.dir, "board.xlsx"), "rb") as report:
            self.assertEqual(report.read(), FOOTPRINT_REPORT)


if __name__ == "__main__":
    unittest.main(verbosity=2)
