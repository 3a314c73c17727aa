"""Reads the workbooks that kelvo-convert writes back with openpyxl, an independent
reader, and checks them cell by cell. Run by CTest: workbook_test.py KELVO_CONVERT."""

import os
import resource
import subprocess
import sys
import tempfile
import unittest
import zipfile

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

    def convert(self, report, *options, name="board.BOM", locale="C", limit=None):
        """Writes the report and converts it, in the locale given, under a file-size limit."""
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(report)
        environment = dict(os.environ, LC_ALL=locale)

        def limited():
            if limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        return subprocess.run([CONVERT, "-x", *options, name], cwd=self.dir, capture_output=True, text=True,
                              env=environment, preexec_fn=limited)

    def compare(self, old, new):
        """Writes the two revisions as old.BOM and new.BOM and compares them into newDiff.xlsx."""
        for name, report in (("old.BOM", old), ("new.BOM", new)):
            with open(os.path.join(self.dir, name), "wb") as out:
                out.write(report)
        return subprocess.run([CONVERT, "--compare", "-x", "old.BOM", "new.BOM"], cwd=self.dir,
                              capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"))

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
        self.assertEqual(result.stderr, "board.BOM: warning: not UTF-8 text, read as CP1252: 2 characters could not be read and show "
                         "as U+FFFD in board.xlsx (--encoding names another code page)\n")
        self.assertEqual(self.workbook()["All Parts"]["B6"].value, "A\ufffdB\ufffd")

    def test_characters_no_cell_may_hold_and_escapes_that_would_change(self):
        report = "T\r\n1\t1\tR1\tA\ufffeB\r\n2\t1\tR2\tC\uffffD\r\n3\t1\tR3\t_x0042_\r\n".encode("utf-8")
        result = self.convert(report, "-a")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "board.BOM: warning: 2 characters no cell may hold (U+FFFE, U+FFFF) show as U+FFFD "
                         "in board.xlsx\n")
        sheet = self.workbook()["All Parts"]
        # openpyxl leaves _xHHHH_ in inline strings as it stands; spreadsheets read the
        # escaped underscore back as "_", and so show the text as the report has it.
        self.assertEqual([sheet["B6"].value, sheet["B7"].value, sheet["B8"].value],
                         ["A\ufffdB", "C\ufffdD", "_x005F_x0042_"])
        with zipfile.ZipFile(os.path.join(self.dir, "board.xlsx")) as book:
            self.assertIn(b"_x005F_x0042_", book.read("xl/worksheets/sheet1.xml"))

    def test_code_page_bytes_that_look_like_utf8(self):
        # C1 and C0 never begin UTF-8: these are Windows-1252 letters.
        result = self.convert(b"T\r\n1\t1\tR1\t\xc1\xb5F \xc0\x80\r\n", "-a")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        self.assertEqual(self.workbook()["All Parts"]["B6"].value, "\u00c1\u00b5F \u00c0\u20ac")

    def test_each_undecoded_byte_counts_once_and_kelvos_own_texts_keep_their_own_code(self):
        result = self.convert(b"T\r\n1\t1\tR1\tA\x81B \xb5\r\n", name="\u00b5dir/d.BOM")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "\u00b5dir/d.BOM: warning: not UTF-8 text, read as CP1252: 1 character could not be read and "
                         "shows as U+FFFD in d.xlsx (--encoding names another code page)\n")
        for sheet in self.workbook("\u00b5dir/d.xlsx"):
            self.assertEqual(sheet["A2"].value, "\u00b5dir/d.BOM")
        self.assertEqual(self.workbook("\u00b5dir/d.xlsx")["All Parts"]["B6"].value, "A\ufffdB \u00b5")

    def test_a_workbook_cut_short_replaces_nothing(self):
        refs = ",".join("R%d" % i for i in range(1, 10000))
        report = b"T\r\n1\t9999\t" + refs.encode() + b"\t10k\r\n"
        self.assertEqual(self.convert(FOOTPRINT_REPORT).returncode, 0)
        with open(os.path.join(self.dir, "board.xlsx"), "rb") as book:
            good = book.read()
        for limit in (2000, 20000, 60000):
            result = self.convert(report, limit=limit)
            self.assertEqual(result.returncode, 1, limit)
            # The library loses the reason; the limit is found again.
            self.assertEqual(result.stderr, "board.BOM: File Error... (board.xlsx: File too large)\n")
            with open(os.path.join(self.dir, "board.xlsx"), "rb") as book:
                self.assertEqual(book.read(), good, limit)
            self.assertEqual(sorted(os.listdir(self.dir)), ["board.BOM", "board.xlsx"])

    def test_a_workbook_never_replaces_its_report(self):
        result = self.convert(FOOTPRINT_REPORT, name="board.xlsx")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr,
                         "board.xlsx: File Error... (board.xlsx: the workbook would replace the BOM itself)\n")
        with open(os.path.join(self.dir, "board.xlsx"), "rb") as report:
            self.assertEqual(report.read(), FOOTPRINT_REPORT)


    def test_a_purchase_list_keeps_numbers_numbers_and_part_texts_text(self):
        reports = {
            "amp.BOM": b"AMP\r\nItem\tQuantity\tReference\tPart\tPCB Footprint\r\n"
                       b"1\t2\tR2,R1\t10k\t0603\r\n2\t1\tC1\t0603\tDNP\r\n",
            "psu.BOM": b"PSU\xb5\r\nItem\tQuantity\tReference\tPart\r\n1\t1\tR1\t10k\r\n2\t3\t\t1E3\r\n",
        }
        for name, report in reports.items():
            with open(os.path.join(self.dir, name), "wb") as out:
                out.write(report)
        result = subprocess.run([CONVERT, "--purchase-list", "build.xlsx", "--spares", "50", "--boards", "3", "amp.BOM",
                                 "--boards", "2", "psu.BOM"], cwd=self.dir, capture_output=True, text=True,
                                env=dict(os.environ, LC_ALL="C"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        book = self.workbook("build.xlsx")
        self.assertEqual(book.sheetnames, ["Purchase list", "Not fitted"])
        sheet = book["Purchase list"]
        # Part stays beside Order, and the rows above the first part stay, however the sheet scrolls.
        self.assertEqual(sheet.freeze_panes, "B7")
        self.assertEqual(sheet.auto_filter.ref, "A6:H9")
        rows = [row[:8] for row in self.cells(sheet, 1)]
        self.assertEqual(rows[:3], [
            [("Purchase list", "s")] + [(None, "n")] * 7,
            [("amp.BOM", "s"), ("AMP", "s"), (3, "n")] + [(None, "n")] * 5,
            [("psu.BOM", "s"), ("PSU\u00b5", "s"), (2, "n")] + [(None, "n")] * 5,
        ])
        self.assertEqual(rows[5:], [
            [("Part", "s"), ("PCB Footprint", "s"), ("amp.BOM x3", "s"), ("psu.BOM x2", "s"), ("Needed", "s"),
             ("Spares", "s"), ("Order", "s"), ("References", "s")],
            [("10k", "s"), ("0603", "s"), (2, "n"), (None, "n"), (6, "n"), (3, "n"), (9, "n"),
             ("amp:R1,amp:R2", "s")],
            [("10k", "s"), (None, "n"), (None, "n"), (1, "n"), (2, "n"), (1, "n"), (3, "n"), ("psu:R1", "s")],
            [("1E3", "s"), (None, "n"), (None, "n"), (3, "n"), (6, "n"), (3, "n"), (9, "n"), (None, "n")],
        ])
        # Parts not fitted on a sheet of their own, with the same columns.
        sheet = book["Not fitted"]
        self.assertEqual(sheet.freeze_panes, "B2")
        self.assertEqual(sheet.auto_filter.ref, "A1:H2")
        self.assertEqual(self.cells(sheet, 1), [
            [("Part", "s"), ("PCB Footprint", "s"), ("amp.BOM x3", "s"), ("psu.BOM x2", "s"), ("Needed", "s"),
             ("Spares", "s"), ("Order", "s"), ("References", "s")],
            [("0603", "s"), ("DNP", "s"), (1, "n"), (None, "n"), (0, "n"), (0, "n"), (0, "n"), ("amp:C1", "s")],
        ])

        # A plain order file: the column header row first, one sheet, parts not fitted left out.
        result = subprocess.run([CONVERT, "--purchase-list", "order.xlsx", "--plain", "--part-number", "pcb footprint",
                                 "amp.BOM", "psu.BOM"], cwd=self.dir, capture_output=True, text=True,
                                env=dict(os.environ, LC_ALL="C"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "psu.BOM: warning: no column \"pcb footprint\": its parts are matched by their "
                                        "texts\norder.xlsx: warning: 1 part not fitted is left out of the order file\n")
        book = self.workbook("order.xlsx")
        self.assertEqual(book.sheetnames, ["Purchase list"])
        sheet = book["Purchase list"]
        self.assertEqual(sheet.freeze_panes, "B2")
        self.assertEqual(self.cells(sheet, 1), [
            [("Part", "s"), ("PCB Footprint", "s"), ("amp.BOM x1", "s"), ("psu.BOM x1", "s"), ("Needed", "s"),
             ("Spares", "s"), ("Order", "s"), ("References", "s")],
            [("10k", "s"), ("0603", "s"), (2, "n"), (None, "n"), (2, "n"), (0, "n"), (2, "n"), ("amp:R1,amp:R2", "s")],
            [("10k", "s"), (None, "n"), (None, "n"), (1, "n"), (1, "n"), (0, "n"), (1, "n"), ("psu:R1", "s")],
            [("1E3", "s"), (None, "n"), (None, "n"), (3, "n"), (3, "n"), (0, "n"), (3, "n"), (None, "n")],
        ])

    def test_a_purchase_list_of_reports_in_two_code_pages_reads_each_text_by_its_report(self):
        # A UTF-8 report beside a CP1252 one: a column only the second has, and references of
        # the second on a line of its own, read as the second's texts.
        reports = {
            "a.BOM": "AMP \u00b5\r\nItem\tQuantity\tReference\tPart\r\n1\t1\tR1\t10k\r\n".encode(),
            "b.BOM": b"PSU\xb5\r\nItem\tQuantity\tReference\tPart\tGr\xf6\xdfe\r\n"
                     b"1\t2\tR\xb51,R\xb52\t1\xb5F\t0603\r\n",
        }
        for name, report in reports.items():
            with open(os.path.join(self.dir, name), "wb") as out:
                out.write(report)
        result = subprocess.run([CONVERT, "--purchase-list", "build.xlsx", "a.BOM", "b.BOM"], cwd=self.dir,
                                capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        sheet = self.workbook("build.xlsx")["Purchase list"]
        self.assertEqual([sheet["B2"].value, sheet["B3"].value], ["AMP \u00b5", "PSU\u00b5"])
        self.assertEqual([[value for value, _ in row] for row in self.cells(sheet, 6)], [
            ["Part", "Gr\u00f6\u00dfe", "a.BOM x1", "b.BOM x1", "Needed", "Spares", "Order", "References"],
            ["10k", None, 1, None, 1, 0, 1, "a:R1"],
            ["1\u00b5F", "0603", None, 2, 2, 0, 2, "b:R\u00b51,b:R\u00b52"],
        ])

    def test_a_purchase_lists_date_line_in_a_locale_of_another_character_set(self):
        # The date line as strftime writes it in a Korean EUC-KR locale, made for the test.
        locales = os.path.join(self.dir, "locales")
        os.makedirs(locales)
        made = subprocess.run(["localedef", "-i", "ko_KR", "-f", "EUC-KR", os.path.join(locales, "ko_KR.EUC-KR")],
                              capture_output=True)
        if made.returncode != 0:
            self.skipTest("localedef cannot make ko_KR.EUC-KR here")
        with open(os.path.join(self.dir, "a.BOM"), "wb") as out:
            out.write(b"AMP\r\n1\t1\tR1\t10k\r\n")
        # glibc keeps what it read of LOCPATH for the process's life: no leak of ours for the
        # sanitizers' build to report.
        asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
        result = subprocess.run([CONVERT, "--purchase-list", "build.xlsx", "a.BOM"], cwd=self.dir, capture_output=True,
                                env=dict(os.environ, LC_ALL="ko_KR.EUC-KR", LOCPATH=locales, ASAN_OPTIONS=asan))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(self.workbook("build.xlsx")["Purchase list"]["A3"].value,
                         "^\\d{4}\ub144 \\d\\d\uc6d4 \\d\\d\uc77c")

    def test_comparison_of_two_revisions(self):
        old = (b"OLD REV\r\nItem\tQuantity\tReference\tPart\tFootprint\r\n\r\n"
               b"1\t2\tR1,R2\t10k\t0603\r\n2\t4\t\tM3 screw\r\n")
        new = ("NEW REV \u00b5\r\nItem\tQuantity\tReference\tPart\tFootprint\tNote\r\n\r\n"
               "1\t1\tR1\t10k\t0603\r\n2\t1\tR2\t0603\t0603\t2,2\u00b5\r\n3\t6\t\tM3 screw\r\n").encode()
        result = self.compare(old, new)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "newDiff.xlsx\n")
        self.assertEqual(result.stderr, "0 added, 0 removed, 1 changed; 3 parts with another quantity\n")
        book = self.workbook("newDiff.xlsx")
        self.assertEqual(book.sheetnames, ["Changes", "Quantities"])
        s, n = "s", "n"
        expected = {
            "Changes": [
                [("Reference", s), ("Change", s), ("Old part", s), ("New part", s), ("Old Footprint", s),
                 ("New Footprint", s), ("Old Note", s), ("New Note", s)],
                [("R2", s), ("changed", s), ("10k", s), ("0603", s), ("0603", s), ("0603", s), (None, n),
                 ("2,2\u00b5", s)],
            ],
            "Quantities": [
                [("Part", s), ("Footprint", s), ("Old qty", s), ("New qty", s), ("Difference", s), ("Added", s),
                 ("Removed", s)],
                [("10k", s), ("0603", s), (2, n), (1, n), (-1, n), (None, n), ("R2", s)],
                [("0603", s), ("0603", s), (0, n), (1, n), (1, n), ("R2", s), (None, n)],
                [("M3 screw", s), (None, n), (4, n), (6, n), (2, n), (None, n), (None, n)],
            ],
        }
        for name, rows in expected.items():
            sheet = book[name]
            self.assertEqual(sheet["A1"].value, "Comparison")
            self.assertEqual([cell.value for cell in sheet[2][:3]], ["Old", "old.BOM", "OLD REV"])
            self.assertEqual([cell.value for cell in sheet[3][:3]], ["New", "new.BOM", "NEW REV \u00b5"])
            self.assertRegex(sheet["A4"].value, r"\d")
            self.assertIsNone(sheet["A5"].value)
            self.assertEqual(self.cells(sheet, 6), rows)
            self.assertTrue(all(cell.font.b for cell in sheet[6]))
            self.assertEqual(sheet.freeze_panes, "A7")

    def test_comparison_marks_what_changed_and_fits_its_columns(self):
        headings = b"Item\tQuantity\tReference\tPart\tFootprint\r\n\r\n"
        old = (b"OLD REV\r\n" + headings + b"1\t2\tR1,R2\t10k\t0603\r\n2\t1\tC1\t100n\tc0603\r\n"
               b"3\t1\tU1\tLM358\tSO8\r\n")
        new = (b"NEW REV\r\n" + headings + b"1\t1\tR1\t10k\t0603\r\n2\t1\tR2\t22k\t0603\r\n"
               b"3\t1\tC2\t1u\tc0805\r\n4\t1\tU1\tLM358\tSOIC8\r\n")
        green, red, amber = "C6EFCE", "FFC7CE", "FFEB9C"
        # A path as wide as a sheet allows, and one past it.
        for folder, width in (("the-amplifier-board/revision-b", len("the-amplifier-board/revision-b/new.BOM") + 2),
                              ("/".join(["f" * 99] * 3), 255)):
            with self.subTest(folder=folder[:20]):
                os.makedirs(os.path.join(self.dir, folder), exist_ok=True)
                for name, report in (("old.BOM", old), ("new.BOM", new)):
                    with open(os.path.join(self.dir, folder, name), "wb") as out:
                        out.write(report)
                paths = [folder + "/old.BOM", folder + "/new.BOM"]
                result = subprocess.run([CONVERT, "--compare", "-x", *paths], cwd=self.dir, capture_output=True,
                                        text=True, env=dict(os.environ, LC_ALL="C"))
                self.assertEqual(result.returncode, 0, result.stderr)
                book = openpyxl.load_workbook(os.path.join(self.dir, folder, "newDiff.xlsx"))

                def marks(sheet):
                    """(value, fill, struck through) of every cell from the column header row on."""
                    return [[(cell.value, cell.fill.fgColor.rgb[-6:] if cell.fill.fill_type == "solid" else None,
                              bool(cell.font.strike)) for cell in row] for row in sheet.iter_rows(min_row=6)]

                changes = book["Changes"]
                self.assertEqual(marks(changes), [
                    [("Reference", None, False), ("Change", None, False), ("Old part", None, False),
                     ("New part", None, False), ("Old Footprint", None, False), ("New Footprint", None, False)],
                    [("C1", red, True), ("removed", red, True), ("100n", red, True), (None, red, True),
                     ("c0603", red, True), (None, red, True)],
                    [("C2", green, False), ("added", green, False), (None, green, False), ("1u", green, False),
                     (None, green, False), ("c0805", green, False)],
                    [("R2", None, False), ("changed", None, False), ("10k", amber, False), ("22k", amber, False),
                     ("0603", None, False), ("0603", None, False)],
                    [("U1", None, False), ("changed", None, False), ("LM358", None, False), ("LM358", None, False),
                     ("SO8", amber, False), ("SOIC8", amber, False)],
                ])
                self.assertEqual([cell.value for cell in changes[2][:3]], ["Old", paths[0], "OLD REV"])
                # The path column fits the longest path, within a sheet's bounds; a title spills over.
                self.assertAlmostEqual(changes.column_dimensions["B"].width, width, delta=1)  # the file adds 0.71
                self.assertLess(changes.column_dimensions["C"].width, len("Old part") + 3)
                quantities = marks(book["Quantities"])
                self.assertEqual([(row[0][0], row[1][0]) for row in quantities],
                                 [("Part", "Footprint"), ("1u", "c0805"), ("10k", "0603"), ("22k", "0603"),
                                  ("100n", "c0603"), ("LM358", "SO8"), ("LM358", "SOIC8")])
                self.assertEqual([row[4] for row in quantities[1:]],
                                 [(1, green, False), (-1, red, False), (1, green, False), (-1, red, False),
                                  (-1, red, False), (1, green, False)])
                # Numbers stay numbers, and nothing else is marked.
                self.assertEqual(book["Quantities"]["E7"].data_type, "n")
                self.assertTrue(all(fill is None for row in quantities for i, (_, fill, _) in enumerate(row) if i != 4))

    def test_comparison_texts_decode_by_the_report_they_come_from(self):
        # The old report in CP1252, the new one in UTF-8: each title and part by its own rule.
        old = b"OLD \xb5\r\nItem\tQuantity\tReference\tPart\r\n\r\n1\t1\tR1\t2\xb5\r\n"
        new = "NEW \u00b5\r\nItem\tQuantity\tReference\tPart\r\n\r\n1\t1\tR1\t3\u00b5\r\n".encode()
        result = self.compare(old, new)
        self.assertEqual(result.returncode, 0, result.stderr)
        book = self.workbook("newDiff.xlsx")
        for name in ("Changes", "Quantities"):
            sheet = book[name]
            self.assertEqual((sheet["C2"].value, sheet["C3"].value), ("OLD \u00b5", "NEW \u00b5"))
        self.assertEqual([cell.value for cell in book["Changes"][7][:4]], ["R1", "changed", "2\u00b5", "3\u00b5"])
        self.assertEqual([row[0].value for row in book["Quantities"].iter_rows(min_row=7)], ["2\u00b5", "3\u00b5"])

    def test_a_comparison_of_a_utf8_and_a_cp1252_revision_reads_each_text_by_its_report(self):
        # A column only the new revision has is named by its text.
        old = "OLD \u00b5\r\n1\t1\tR1\t10k\r\n".encode()
        new = b"NEW\xb5\r\nItem\tQuantity\tReference\tPart\tGr\xf6\xdfe\r\n1\t1\tR1\t10k\t\r\n2\t1\tC1\t1\xb5F\t0603\r\n"
        result = self.compare(old, new)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "1 added, 0 removed, 0 changed; 1 part with another quantity\n")
        book = self.workbook("newDiff.xlsx")
        for name in ("Changes", "Quantities"):
            sheet = book[name]
            self.assertEqual([sheet["C2"].value, sheet["C3"].value], ["OLD \u00b5", "NEW\u00b5"], name)
        self.assertEqual([[value for value, _ in row] for row in self.cells(book["Changes"], 6)], [
            ["Reference", "Change", "Old part", "New part", "Old Gr\u00f6\u00dfe", "New Gr\u00f6\u00dfe"],
            ["C1", "added", None, "1\u00b5F", None, "0603"],
        ])
        self.assertEqual([value for value, _ in self.cells(book["Quantities"], 7)[0]], ["1\u00b5F", 0, 1, 1, "C1", None])

    def test_a_comparison_cell_of_more_references_than_a_workbook_cell_holds_is_cut(self):
        # Every reference renumbered, one more: the part's Added and Removed cells pass 32,767 characters.
        def report(prefix, count):
            refs = ",".join("%s%d" % (prefix, i) for i in range(1, count + 1))
            return b"REV\r\n1\t%d\t" % count + refs.encode() + b"\t10k\r\n2\t1\tU1\tLM358\r\n"
        result = self.compare(report("R", 8000), report("S", 8001))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "newDiff.xlsx\n")
        self.assertEqual(result.stderr,
                         "warning: the added references of part \"10k\" are cut after 5645 of 8001: a workbook cell "
                         "holds 32767 characters\n"
                         "warning: the removed references of part \"10k\" are cut after 5645 of 8000: a workbook "
                         "cell holds 32767 characters\n"
                         "8001 added, 8000 removed, 0 changed; 1 part with another quantity\n")
        rows = self.cells(self.workbook("newDiff.xlsx")["Quantities"], 6)
        self.assertEqual(rows[0], [("Part", "s"), ("Old qty", "s"), ("New qty", "s"), ("Difference", "s"),
                                   ("Added", "s"), ("Removed", "s")])
        self.assertEqual(rows[1][:4], [("10k", "s"), (8000, "n"), (8001, "n"), (1, "n")])
        # Each cell ends at the last whole reference that leaves room for ",...".
        added, removed = rows[1][4][0], rows[1][5][0]
        self.assertEqual(added, ",".join("S%d" % i for i in range(1, 5646)) + ",...")
        self.assertEqual(removed, ",".join("R%d" % i for i in range(1, 5646)) + ",...")
        self.assertLessEqual(len(added), 32767)
        self.assertGreater(len(added) + len(",S5646"), 32767)
        # The list keeps every reference.
        result = subprocess.run([CONVERT, "--compare", "old.BOM", "new.BOM"], cwd=self.dir, capture_output=True,
                                text=True, env=dict(os.environ, LC_ALL="C"))
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(self.dir, "newDiffCnt.csv"), encoding="ascii") as listed:
            self.assertIn(",S8001\"", listed.read())

if __name__ == "__main__":
    unittest.main(verbosity=2)
