#!/usr/bin/env python3
"""Writes the report templates of the printed books (reports/pr_orvek*.kt3).

The templates are the files the program loads and the designer edits; this
script only keeps the books consistent with each other. After changing a
shared part, run it from anywhere with --write and commit the templates it
writes; --check lists the templates that differ from what it would write.

The books share their parts: the title page, section I by quarters (or by
half-years) with the running totals and the reference to it, section II of
the fixed and intangible assets, section III of the losses, section IV of
the insurance contributions and section V of the trade fee. Each layout
(2009, 2013, 2017; the forms did not change for 2024) picks its parts and
its headings. The 2024 books repeat the 2017 ones under their own names;
the 2024 income book reads the entries of both kinds and prints the income
alone, numbered by itself.
"""

import math
import os
import sys

PORTRAIT_WIDTH = 718  # A4 with margins of 10 mm, in pixels of 1/96 inch
LANDSCAPE_WIDTH = 1047
ROW = 18  # a one-line row of the tables

AMOUNT = (' DisplayFormat.DecimalSeparator="," DisplayFormat.ThousandSeparator=" "'
          ' DisplayFormat.FormatStr="%2.2n" DisplayFormat.Kind="fkNumeric"')

QUARTERS = ["I квартал", "II квартал", "III квартал", "IV квартал"]
# The running totals after each quarter (none after the first).
RUNNING = [None, "полугодие", "9 месяцев", "год"]
HALF_YEARS = ["I полугодие", "II полугодие"]


def escape(text):
    out = []
    for c in text.replace("\n", "\r\n"):
        if c in '\r\n"&<>':
            out.append("&#%d;" % ord(c))
        else:
            out.append(c)
    return "".join(out)


def escape_ansi(text):
    """A text property other than a memo's text: the reader takes its
    characters as Windows-1251 bytes, so the letters beyond ASCII are
    written as the numbers of their bytes."""
    return "".join(escape(c) if ord(c) < 128 else "&#%d;" % c.encode("cp1251")[0] for c in text)


def font_height(size):
    return -round(size * 96 / 72)


def text_height(text, width, size):
    """The height of a wrapped text of the given point size in a cell."""
    chars_per_line = max(1, (width - 4) / (size * 0.75))
    lines = 0
    for part in text.split("\n"):
        # Narrow columns lose part of each line to words that do not fit.
        loss = 1.4 if width < 70 else 1.25 if width < 110 else 1
        lines += max(1, math.ceil(len(part) * loss / chars_per_line))
    return lines * round(size * 96 / 72 * 1.15) + 4


class Template:
    def __init__(self, name, title, datasets):
        self.name = name
        self.title = title  # the book's name, which also titles its printed job
        self.datasets = datasets
        self.pages = []
        self.count = 0
        self.kept_headings = []  # (heading band, footer band) pairs
        self.income_rows = []  # (rows band, dataset) pairs printing the income alone

    def next_name(self, prefix):
        self.count += 1
        return "%s%d" % (prefix, self.count)

    def page(self, landscape=False):
        page = Page(self, len(self.pages) + 1, landscape)
        self.pages.append(page)
        return page

    def keep_heading(self, header, footer):
        """A table's heading starts a new sheet when its first row or, for
        an empty table, its totals would not fit under it."""
        header.attributes["OnBeforePrint"] = header.name + "OnBeforePrint"
        self.kept_headings.append((header, footer))

    def income_only(self, rows, dataset):
        """The rows band prints the income entries of its dataset alone,
        numbered over the year by INCOME_NUMBER."""
        rows.attributes["OnBeforePrint"] = rows.name + "OnBeforePrint"
        self.income_rows.append((rows, dataset))

    def script(self):
        procedures = []
        for header, footer in self.kept_headings:
            needed = header.height + max(ROW, footer.height)
            procedures.append("procedure %sOnBeforePrint(Sender: TObject);\n"
                              "begin\n"
                              "  if Engine.FreeSpace < %g then Engine.NewPage;\n"
                              "end;\n\n" % (header.name, needed))
        if not self.income_rows:
            return "".join(procedures) + "begin\n\nend."
        for rows, dataset in self.income_rows:
            procedures.append("procedure %sOnBeforePrint(Sender: TObject);\n"
                              "begin\n"
                              "  %s.Visible := %s = 'd';\n"
                              "  if %s.Visible then %s := %s + 1;\n"
                              "end;\n\n" % (rows.name, rows.name, field(dataset, "OPER"),
                                              rows.name, INCOME_NUMBER, INCOME_NUMBER))
        return ("var\n  %s: Integer;\n\n" % INCOME_NUMBER + "".join(procedures) +
                "begin\n  %s := 0;\nend." % INCOME_NUMBER)

    def prop_data(self):
        # The report's list of datasets as the serializer stores it.
        data = bytearray(b"\x08Datasets\x01")
        for name in self.datasets:
            item = (' DataSet="" DataSetName="%s"' % name).encode()
            data += b"\x01\x0c" + len(item).to_bytes(4, "little") + item + b"\x00"
        data += b"\x00"
        return data.hex().upper()

    def xml(self):
        lines = [
            '<?xml version="1.0" encoding="utf-8"?>',
            '<TktxReport Version="4.15" DotMatrixReport="False" IniFile="\\Software\\Orvek\\Reports"'
            ' PreviewOptions.Buttons="4095" PreviewOptions.Zoom="1" PrintOptions.PrintOnSheet="0"'
            ' PrintOptions.SwapPageSize="False" ReportOptions.CreateDate="46368,7179516667"'
            ' ReportOptions.Description.Text="" ReportOptions.LastChange="46368,7179516667"'
            ' ReportOptions.Name="%s" ScriptLanguage="PascalScript" ScriptText.Text="%s"'
            ' PropData="%s">' % (escape_ansi(self.title), escape(self.script()), self.prop_data()),
        ]
        for page in self.pages:
            lines += page.xml()
        lines.append("</TktxReport>")
        return "\n".join(lines) + "\n"


class Page:
    def __init__(self, template, number, landscape):
        self.template = template
        self.name = "Page%d" % number
        self.landscape = landscape
        self.width = LANDSCAPE_WIDTH if landscape else PORTRAIT_WIDTH
        self.bands = []
        self.top = 0

    def band(self, kind, height=0, **attributes):
        band = Band(self, kind, height, attributes)
        self.bands.append(band)
        return band

    def xml(self):
        if self.landscape:
            paper = 'Orientation="poLandscape" PaperWidth="297" PaperHeight="210"'
        else:
            paper = 'PaperWidth="210" PaperHeight="297"'
        lines = [
            '  <TktxReportPage Name="%s" Font.Charset="1" Font.Color="0" Font.Height="-13"'
            ' Font.Name="Arial" Font.Size="10" Font.Style="0" %s PaperSize="9"'
            ' LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10" ColumnWidth="0"'
            ' ColumnPositions.Text="" HGuides.Text="" VGuides.Text="">' % (self.name, paper)
        ]
        top = 0
        for band in self.bands:
            lines += band.xml(top)
            top += band.height + 10
        lines.append("  </TktxReportPage>")
        return lines


class Band:
    def __init__(self, page, kind, height, attributes):
        self.page = page
        self.kind = kind
        self.name = page.template.next_name("Band")
        self.height = height
        self.attributes = attributes
        self.memos = []

    def memo(self, left, top, width, height, text, size=8, bold=False, align=None, frame=True,
             amount=False, stretch=None, valign=None, hide_zeros=False, word_break=False):
        """stretch: None, "smMaxHeight" (the row's height) or "smActualHeight"
        (the text's height). word_break hyphenates words that do not fit."""
        name = self.page.template.next_name("Memo")
        parts = ['<TktxMemoView Name="%s" Left="%g" Top="%g" Width="%g" Height="%g"'
                 % (name, left, top, width, height)]
        if stretch:
            parts.append(' StretchMode="%s"' % stretch)
        if amount:
            parts.append(AMOUNT)
        parts.append(' Font.Charset="204" Font.Color="0" Font.Height="%d" Font.Name="Arial"'
                     ' Font.Size="%d" Font.Style="%d"' % (font_height(size), size, 1 if bold else 0))
        if frame:
            # The sides drawn: left 1, right 2, top 4, bottom 8.
            parts.append(' Frame.Typ="%d"' % (15 if frame is True else frame))
        if align:
            parts.append(' HAlign="%s"' % align)
        if hide_zeros:
            # An empty amount or date of a row reads as zero.
            parts.append(' HideZeros="True"')
        parts.append(' ParentFont="False"')
        if valign:
            parts.append(' VAlign="%s"' % valign)
        if word_break:
            parts.append(' WordBreak="True"')
        parts.append(' Text="%s"' % escape(text))
        parts.append("/>")
        self.memos.append("".join(parts))
        self.height = max(self.height, top + height)
        return name

    def xml(self, top):
        attributes = "".join(' %s="%s"' % (k, v) for k, v in self.attributes.items())
        lines = ['    <Tktx%s Name="%s" Height="%g" Left="0" Top="%g" Width="%d"%s>'
                 % (self.kind, self.name, self.height, top, self.page.width, attributes)]
        lines += ["      " + m for m in self.memos]
        lines.append("    </Tktx%s>" % self.kind)
        return lines


# The running number of the income entries in a book that reads the entries
# of both kinds.
INCOME_NUMBER = "IncomeNumber"


def field(dataset, name):
    return '<%s."%s">' % (dataset, name)


def show(dataset, name, suffix=""):
    return '[%s."%s"%s]' % (dataset, name, suffix)


# ---------------------------------------------------------------------------
# Tables: a heading of column titles with their numbers, data rows, totals.


class Column:
    def __init__(self, title, width, value=None, amount=False, total=None, align=None):
        self.title = title
        self.width = width
        self.value = value  # a function of the dataset name giving the cell's text; None: empty
        self.amount = amount
        self.total = total  # the field summed in the totals rows
        self.align = align


def stretch_to(columns, width):
    """Widens the widest column so that the table fills the page."""
    widest = max(columns, key=lambda c: c.width)
    widest.width += width - sum(c.width for c in columns)
    return columns


def heading(band, columns, groups=(), size=7, word_break=False):
    """The column titles (under group titles spanning several columns) and
    the row of column numbers. word_break hyphenates the words of narrow
    columns."""
    top = 0
    title_height = max(text_height(c.title, c.width, size) for c in columns)
    group_height = 0
    if groups:
        group_height = max(text_height(g[0], sum(c.width for c in columns[g[1]:g[2]]), size)
                           for g in groups)
    left = 0
    index = 0
    for column in columns:
        grouped = [g for g in groups if g[1] <= index < g[2]]
        if grouped:
            title, first, last = grouped[0]
            if index == first:
                width = sum(c.width for c in columns[first:last])
                band.memo(left, top, width, group_height, title, size, align="haCenter",
                          valign="vaCenter", word_break=word_break)
            band.memo(left, top + group_height, column.width, title_height, column.title, size,
                      align="haCenter", valign="vaCenter", word_break=word_break)
        else:
            band.memo(left, top, column.width, group_height + title_height, column.title, size,
                      align="haCenter", valign="vaCenter", word_break=word_break)
        band.memo(left, top + group_height + title_height, column.width, 14, str(index + 1), size,
                  align="haCenter")
        left += column.width
        index += 1
    return top + group_height + title_height + 14


def data_row(band, columns, dataset):
    left = 0
    for column in columns:
        align = column.align or ("haRight" if column.amount else None)
        text = column.value(dataset) if column.value else ""
        band.memo(left, 0, column.width, ROW, text, align=align,
                  amount=column.amount, stretch="smMaxHeight", hide_zeros=True)
        left += column.width


def totals_row(band, top, columns, label, sums, label_columns):
    """A row of totals: the label over the first columns, then a cell per
    column with its sum (an expression) or empty."""
    label_width = sum(c.width for c in columns[:label_columns])
    band.memo(0, top, label_width, ROW, label, bold=True)
    left = label_width
    for column in columns[label_columns:]:
        expression = sums.get(column.total) if column.total else None
        if expression:
            band.memo(left, top, column.width, ROW, "[%s]" % expression, align="haRight",
                      amount=True)
        else:
            band.memo(left, top, column.width, ROW, "")
        left += column.width
    return top + ROW


def sum_over(datasets, bands, name):
    return " + ".join("SUM(%s,%s)" % (field(d, name), b) for d, b in zip(datasets, bands))


def table(page, columns, groups, dataset, heading_size=7, word_break=False, income_only=False):
    """A table that prints its heading and its totals also when its dataset
    is empty: a one-row master band carries the heading (repeated on every
    sheet the table runs over) and the footer, the rows are its detail; a
    table without a dataset has no rows. The heading stays with the first
    row or the totals. income_only: the rows are the income entries of the
    dataset alone. Returns the footer and the name of the rows' band (None
    without a dataset)."""
    header = page.band("Header", ReprintOnNewPage="True")
    heading(header, columns, groups, heading_size, word_break)
    page.band("MasterData", ColumnWidth="0", ColumnGap="0", DataSet="", PrintIfDetailEmpty="True",
              RowCount="1")
    # The footer lies above the rows so that it belongs to the master band.
    footer = page.band("Footer")
    page.template.keep_heading(header, footer)
    if dataset is None:
        return footer, None
    data = page.band("DetailData", ColumnWidth="0", ColumnGap="0", DataSet="",
                     DataSetName=dataset, Stretched="True")
    data_row(data, columns, dataset)
    if income_only:
        page.template.income_only(data, dataset)
    return footer, data.name


def periodic_tables(page, title, columns, datasets, periods, running, groups=(),
                    label_columns=3, heading_size=7, word_break=False, income_only=False):
    """One table per period (quarter or half-year) of the section: the
    heading, the rows of its dataset and its totals, with the running
    totals over the periods printed so far. datasets None: the section does
    not apply to the book, its tables have no rows and their totals are
    empty. Returns the rows' bands."""
    page.band("ReportTitle").memo(0, 0, page.width, text_height(title, page.width, 9) + 4, title,
                                  9, bold=True, align="haCenter", frame=False)
    bands = []
    totals = [c.total for c in columns if c.total] if datasets else []
    for i, period in enumerate(periods):
        dataset = datasets[i] if datasets else None
        footer, data = table(page, columns, groups, dataset, heading_size, word_break,
                             income_only)
        bands.append(data)
        top = totals_row(footer, 0, columns, "Итого за " + period,
                         {t: sum_over([dataset], [data], t) for t in totals}, label_columns)
        if running[i]:
            top = totals_row(footer, top, columns, "Итого за " + running[i],
                             {t: sum_over(datasets[:i + 1], bands, t) for t in totals},
                             label_columns)
        footer.height = top + 10
    return bands


# ---------------------------------------------------------------------------
# The parts of the books.


def page_footer(page, title_page):
    """The page number in three digits by the organisation's numbering
    settings: none when numbering is off; the title page counts as the first
    page only when numbering starts there."""
    number = "<Page#> - IIF(%s = '+', 0, 1)" % field("ktxS_OFFIC", "L_TIT")
    digits = " + ".join("QZPage%s(%s)" % (d, number) for d in ("100", "010", "001"))
    shown = "(%s = '+')" % field("ktxS_OFFIC", "L_STR")
    if title_page:
        shown += " and (%s = '+')" % field("ktxS_OFFIC", "L_TIT")
    footer = page.band("PageFooter")
    footer.memo(page.width - 200, 2, 200, 16, "[IIF(%s, 'Страница ' + %s, '')]" % (shown, digits),
                align="haRight", frame=False)


def boxes(band, left, top, expressions):
    """One box per character, each the value of its expression."""
    for i, expression in enumerate(expressions):
        band.memo(left + 14 * i, top, 14, 16, "[%s]" % expression, 9, align="haCenter",
                  valign="vaCenter")
    return left + 14 * len(expressions)


def variables(prefix, count):
    """The names of the preview's variables of one code's characters:
    "ulINN01_" .. "ulINN10_"."""
    return ["%s%02d_" % (prefix, i + 1) for i in range(count)]


def characters(name, count, organisation):
    """The characters of the organisation's code (its INN or KPP) read from
    its row: for an organisation (organisation True) or a sole trader, empty
    for the other."""
    test = "=" if organisation else "<>"
    return ["IIF(%s %s 'ul', Copy(%s, %d, 1), '')" % (field("ktxS_OFFIC", "LICO"), test,
                                                     field("ktxS_OFFIC", name), i + 1)
            for i in range(count)]


class TitleLines:
    """The lines of a title page under its heading, each a band of its own
    that grows with its text and pushes the lines under it down."""

    def __init__(self, page, first):
        self.page = page
        self.last = first

    def band(self):
        band = self.page.band("Child", Stretched="True")
        self.last.attributes["Child"] = band.name
        self.last = band
        return band


def line_with_caption(lines, label, value, caption=None, label_width=230):
    """A line of the title page: its label, the value underlined, growing
    with its text, and the small caption under the line."""
    band = lines.band()
    top = 8
    width = PORTRAIT_WIDTH - label_width
    label_height = text_height(label, label_width, 8)
    line = max(label_height, 16)
    band.memo(0, top, label_width, label_height, label, frame=False)
    band.memo(label_width, top, width, line, value, 9, frame=8, valign="vaBottom",
              stretch="smActualHeight")
    if caption:
        band.memo(label_width, top + line, width, 12, caption, 6, align="haCenter", frame=False)


def code_line(lines, label, *codes):
    """A line of the title page with the boxes of one or two codes (INN/KPP)."""
    band = lines.band()
    top = 8
    band.memo(0, top, 380, max(16, text_height(label, 380, 8)), label, frame=False,
              valign="vaCenter")
    left = 390
    for k, expressions in enumerate(codes):
        if k > 0:
            band.memo(left, top, 14, 16, "/", 9, align="haCenter", frame=False)
            left += 14
        left = boxes(band, left, top, expressions)


def certification(band, book):
    """The block the tax office filled in when it certified the book (the
    forms before 2013): the number of sheets, its officer and the date."""
    top = 16
    text = "Количество листов в " + book
    band.memo(0, top, PORTRAIT_WIDTH, text_height(text, PORTRAIT_WIDTH, 8), text, frame=False)
    top += text_height(text, PORTRAIT_WIDTH, 8) + 4
    band.memo(0, top, 200, 16, "", frame=8)
    band.memo(220, top, PORTRAIT_WIDTH - 220, 16, "", frame=8)
    band.memo(0, top + 16, 200, 12, "(цифрами)", 6, align="haCenter", frame=False)
    band.memo(220, top + 16, PORTRAIT_WIDTH - 220, 12, "(прописью)", 6, align="haCenter",
              frame=False)
    top += 36
    band.memo(0, top, 220, 16, "Должностное лицо налогового органа", frame=False,
              valign="vaBottom")
    band.memo(230, top, 150, 16, "", frame=8)
    band.memo(400, top, PORTRAIT_WIDTH - 400, 16, "", frame=8)
    band.memo(230, top + 16, 150, 12, "(подпись)", 6, align="haCenter", frame=False)
    band.memo(400, top + 16, PORTRAIT_WIDTH - 400, 12, "(Ф.И.О.)", 6, align="haCenter",
              frame=False)
    top += 36
    band.memo(0, top, 40, 16, "Дата", frame=False, valign="vaBottom")
    band.memo(40, top, 160, 16, "", frame=8)
    top += 26
    band.memo(0, top, 60, 16, "М.П.", frame=False)


def title_page(template, approval, title, object_text, kind, certified_as=None):
    """kind: "simplified" (INN/KPP of an organisation and the INN of a sole
    trader, from the preview's variables), "agricultural" (the same read
    from the organisation's row) or "patent" (the sole trader's INN).
    certified_as: the book's name in the tax office's certification block,
    for the forms that had one."""
    page = template.page()
    band = page.band("ReportTitle")
    band.memo(PORTRAIT_WIDTH - 300, 0, 300, text_height(approval, 300, 7), approval, 7,
              frame=False)
    top = 64
    band.memo(0, top, PORTRAIT_WIDTH, 20, "КНИГА", 12, bold=True, align="haCenter", frame=False)
    top += 22
    height = text_height(title, PORTRAIT_WIDTH - 80, 10)
    band.memo(40, top, PORTRAIT_WIDTH - 80, height, title, 10, bold=True, align="haCenter",
              frame=False)
    top += height + 10
    band.memo(0, top, PORTRAIT_WIDTH, 18, "на [GOD_] год", 10, bold=True, align="haCenter",
              frame=False)

    # The codes block on the right; the date of the book's opening with
    # its year in full, as the code asks. A book opened on no date leaves
    # the code empty: the engine gives the missing date as 0.
    codes_left = PORTRAIT_WIDTH - 120
    codes_top = top + 24
    band.memo(codes_left, codes_top, 120, 16, "Коды", align="haCenter", valign="vaCenter")
    opened = field("ktxGOD", "DAT_K")
    rows = [("Форма по ОКУД", ""),
            ("Дата (год, месяц, число)",
             "[IIF(%s = 0, '', FormatDateTime('yyyy.mm.dd', %s))]" % (opened, opened))]
    if kind != "patent":
        rows.append(("по ОКПО", "[ktxS_OFFIC.\"OKPO\"]"))
    rows.append(("по ОКЕИ", "383"))
    row_top = codes_top + 16
    for caption, value in rows:
        band.memo(codes_left - 170, row_top, 166, 18, caption, align="haRight", frame=False,
                  valign="vaCenter")
        band.memo(codes_left, row_top, 120, 18, value, 9, align="haCenter", valign="vaCenter")
        row_top += 18
    band.height = row_top + 4

    lines = TitleLines(page, band)
    if kind == "patent":
        line_with_caption(lines, "Налогоплательщик", "[ktxS_OFFIC.\"NAMEP\"]",
                          "(фамилия, имя, отчество индивидуального предпринимателя)", 120)
        code_line(lines, "Идентификационный номер налогоплательщика (ИНН)",
                  variables("ipINN", 12))
        system = ("упрощенной системы налогообложения на основе патента" if certified_as else
                  "патентной системы налогообложения")
        line_with_caption(lines, "Патент на право применения %s" % system,
                          "№ [ktxGOD.\"DOK_P\"] на срок с [DF_] по [DT_]", None, 330)
        line_with_caption(lines, "Вид предпринимательской деятельности", "", None, 230)
    else:
        line_with_caption(
            lines, "Налогоплательщик (наименование организации / фамилия, имя, отчество "
            "индивидуального предпринимателя)", "[ktxS_OFFIC.\"NAMEP\"]", None, 300)
        if kind == "simplified":
            codes = (variables("ulINN", 10), variables("ulKPP", 9), variables("ipINN", 12))
        else:
            codes = (characters("INN", 10, True), characters("KPP", 9, True),
                     characters("INN", 12, False))
        code_line(lines, "Идентификационный номер налогоплательщика-организации / код причины "
                  "постановки на учет в налоговом органе (ИНН/КПП)", codes[0], codes[1])
        code_line(lines, "Идентификационный номер налогоплательщика - индивидуального "
                  "предпринимателя (ИНН)", codes[2])
        line_with_caption(lines, "Объект налогообложения", object_text,
                          "(наименование выбранного объекта налогообложения)", 160)
    lines.band().memo(0, 8, 300, 16, "Единица измерения: руб.", frame=False)
    address = ("Адрес места жительства индивидуального предпринимателя" if kind == "patent" else
               "Адрес места нахождения организации (места жительства индивидуального "
               "предпринимателя)")
    line_with_caption(lines, address, "[ktxS_OFFIC.\"ADRES\"]", None, 300)
    line_with_caption(lines, "Номера расчетных и иных счетов, открытых в учреждениях банков",
                      "[ktxS_OFFIC.\"R_SCH\"]",
                      "(номера расчетных счетов и наименование соответствующих банков)", 300)
    if certified_as:
        certification(lines.band(), certified_as)
    page_footer(page, title_page=True)


def document(date, number):
    """The cell of the document's date with four-digit years and its number."""
    return lambda d: (show(d, date, " #ddd.mm.yyyy") +
                      "[IIF(Trim(VarToStr(%s)) = '', '', ', ' + Trim(VarToStr(%s)))]"
                      % (field(d, number), field(d, number)))


def registration_columns(dataset_has_number, income, expenses, income_field="DT"):
    if dataset_has_number:
        number = lambda d: show(d, "PP")
    else:
        number = lambda d: "[Line#]"
    columns = [
        Column("№ п/п", 34, number, align="haCenter"),
        Column("Дата и номер первичного документа", 112, document("DATA", "DOKU")),
        Column("Содержание операции", 260, lambda d: show(d, "SODER_G")),
    ]
    if income:
        columns.append(Column(income, 120, lambda d: show(d, income_field), amount=True,
                              total=income_field))
    if expenses:
        columns.append(Column(expenses, 120, lambda d: show(d, "KT"), amount=True, total="KT"))
    return stretch_to(columns, PORTRAIT_WIDTH)


INCOME = "Доходы, учитываемые при исчислении налоговой базы"
EXPENSES = "Расходы, учитываемые при исчислении налоговой базы"


def section_one(template, periods, running, book, all_entries=False):
    """Section I by quarters (or half-years) and its reference: the year's
    income and expenses and the lines derived from them. book: "income",
    "income and expenses" or "agricultural". all_entries: the income book's
    datasets hold the entries of both kinds, of which it prints the income."""
    page = template.page()
    count = len(periods)
    datasets = ["ktxPR_ORVEK_%d" % (i + 1) for i in range(count)]
    columns = registration_columns(True, INCOME, EXPENSES)
    if book == "income":
        # The object "Доходы" leaves the expenses' column empty.
        columns[4].value = columns[4].total = None
    if all_entries:
        columns[0].value = lambda d: "[%s]" % INCOME_NUMBER
    groups = [("Регистрация", 0, 3), ("Сумма", 3, len(columns))]
    bands = periodic_tables(page, "I. Доходы и расходы", columns, datasets, periods, running,
                            groups, income_only=all_entries)
    reference_to_section_one(page, datasets, bands, book)
    page_footer(page, title_page=False)


def reference_to_section_one(page, datasets, bands, book):
    """book: "income" (which fills line 010 only), "income and expenses" or
    "agricultural" (which has no minimum tax and so no difference of it)."""
    income = sum_over(datasets, bands, "DT")
    expenses = sum_over(datasets, bands, "KT")
    if book == "agricultural":
        base = "(%s) - (%s)" % (income, expenses)
        loss = "(%s) - (%s)" % (expenses, income)
        lines = [
            ("010", "Доходы", income),
            ("020", "Расходы", expenses),
            ("030", "Итого получено:\n- доходов\n(код стр. 010 - код стр. 020)",
             "IIF(%s > 0, %s, 0)" % (base, base)),
            ("031", "- убытков\n(код стр. 020 - код стр. 010)", "IIF(%s > 0, %s, 0)" % (loss, loss)),
        ]
    else:
        difference = field("ktxGOD", "SRAZN")
        base = "(%s) - (%s) - %s" % (income, expenses, difference)
        loss = "(%s) + %s - (%s)" % (expenses, difference, income)
        lines = [
            ("010", "Доходы", income),
            ("020", "Расходы", expenses),
            ("030", "Сумма разницы между суммой уплаченного минимального налога и суммой "
             "исчисленного в общем порядке налога за предыдущий налоговый период", difference),
            ("040", "Итого получено:\n- доходов\n(код стр. 010 - код стр. 020 - код стр. 030)",
             "IIF(%s > 0, %s, 0)" % (base, base)),
            ("041", "- убытков\n(код стр. 020 + код стр. 030 - код стр. 010)",
             "IIF(%s > 0, %s, 0)" % (loss, loss)),
        ]
        if book == "income":
            lines = lines[:1] + [(code, name, None) for code, name, _ in lines[1:]]
    summary = page.band("ReportSummary")
    top = 12
    summary.memo(0, top, PORTRAIT_WIDTH, 18, "Справка к разделу I", 9, bold=True,
                 align="haCenter", frame=False)
    top += 22
    name_width, code_width = 438, 80
    value_width = PORTRAIT_WIDTH - name_width - code_width
    for text, left, width in (("Наименование показателя", 0, name_width),
                              ("Код строки", name_width, code_width),
                              ("Сумма (руб.)", name_width + code_width, value_width)):
        summary.memo(left, top, width, 16, text, 7, align="haCenter", valign="vaCenter")
    top += 16
    for code, name, expression in lines:
        height = max(ROW, text_height(name, name_width, 8))
        summary.memo(0, top, name_width, height, name)
        summary.memo(name_width, top, code_width, height, code, align="haCenter",
                     valign="vaCenter")
        summary.memo(name_width + code_width, top, value_width, height,
                     "[%s]" % expression if expression else "", align="haRight", amount=True,
                     valign="vaCenter")
        top += height


def section_two(template, periods, running, tax="налогу"):
    """By quarters, or by half-years for the agricultural tax, whose
    columns then count half-years."""
    page = template.page(landscape=True)
    half_years = periods == HALF_YEARS
    periods_count = "полугодий" if half_years else "кварталов"
    each_period = "каждое полугодие" if half_years else "каждый квартал"
    count = len(periods)
    datasets = ["ktxPR_OSNMA_%d" % (i + 1) for i in range(count)]
    date = lambda name: (lambda d: show(d, name, " #ddd.mm.yyyy"))
    value = lambda name: (lambda d: show(d, name))
    columns = stretch_to([
        Column("№ п/п", 28, value("PP"), align="haCenter"),
        Column("Наименование объекта основных средств или нематериальных активов", 110,
               value("NAMEP")),
        Column("Дата оплаты объекта основных средств или нематериальных активов", 58,
               date("DAT_O")),
        Column("Дата подачи документов на государственную регистрацию объектов основных средств",
               58, date("DAT_G")),
        Column("Дата ввода в эксплуатацию (принятия к бухгалтерскому учету) объекта основных "
               "средств или нематериальных активов", 58, date("DAT_B")),
        Column("Первоначальная стоимость объекта основных средств или нематериальных активов "
               "(руб.)", 72, value("STOIM"), amount=True),
        Column("Срок полезного использования объекта основных средств или нематериальных "
               "активов (количество лет)", 58, value("SROK"), align="haCenter"),
        Column("Остаточная стоимость объекта основных средств или нематериальных активов (руб.)",
               72, value("OSTAT"), amount=True),
        Column("Количество %s эксплуатации объекта основных средств или нематериальных "
               "активов в налоговом периоде" % periods_count, 60, value("KVA"), align="haCenter"),
        Column("Доля стоимости объекта основных средств или нематериальных активов, принимаемая "
               "в расходы за налоговый период (%)", 56, value("DOL_PER"), amount=True),
        Column("Доля стоимости объекта основных средств или нематериальных активов, принимаемая "
               "в расходы за %s налогового периода (%%) (гр. 10 / гр. 9)" % each_period, 60,
               value("DOL_KVA"), amount=True),
        Column("Сумма расходов, учитываемая при исчислении налоговой базы за %s "
               "налогового периода (руб.) (гр. 6 или гр. 8 x гр. 11 / 100)" % each_period, 72,
               value("SUM_KVA"), amount=True, total="SUM_KVA"),
        Column("Включено в расходы за налоговый период (руб.) (гр. 12 x гр. 9)", 72,
               value("SUM_PER"), amount=True),
        Column("Включено в расходы за предыдущие налоговые периоды (руб.) (гр. 13 раздела II "
               "за предыдущие налоговые периоды)", 72, value("SUM_PRED"), amount=True),
        Column("Оставшаяся часть расходов, подлежащая списанию в последующих налоговых "
               "периодах (руб.) (гр. 6 - гр. 14 или гр. 8 - гр. 13 - гр. 14)", 72,
               value("SUM_POSL"), amount=True),
        Column("Дата выбытия (реализации) объекта основных средств или нематериальных активов",
               58, date("DAT_REA")),
    ], LANDSCAPE_WIDTH)
    periodic_tables(page,
                    "II. Расчет расходов на приобретение (сооружение, изготовление) основных "
                    "средств и на приобретение (создание самим налогоплательщиком) нематериальных "
                    "активов, учитываемых при исчислении налоговой базы по %s за отчетный "
                    "(налоговый) период" % tax,
                    columns, datasets, periods, running, label_columns=11, heading_size=6,
                    word_break=True)
    page_footer(page, title_page=False)


def loss_amount(name):
    """An amount of the year's totals, which give it as text with a dash
    for the decimal separator ("40000-00 ", " -     " for none), printed as
    the other amounts of the book: the number, or a dash for none."""
    text = 'Trim(%s)' % field("ktxGOD", name)
    length = "Length(%s)" % text
    whole = "StrToFloat(Copy(%s, 1, %s - 3))" % (text, length)
    cents = "StrToFloat(Copy(%s, %s - 1, 2)) / 100" % (text, length)
    return "[IIF(%s < 4, '-', IIF(Copy(%s, 1, 1) = '-', %s - %s, %s + %s))]" % (
        length, text, whole, cents, whole, cents)


def section_three(template, title, base_line, loss_line):
    """The losses: lines 010 to 150 and the carried-over losses of lines 160
    to 250 as the year's totals give them. base_line and loss_line are the
    codes of the reference to section I that lines 120 and 140 repeat."""
    page = template.page()
    band = page.band("ReportTitle")
    height = text_height(title, PORTRAIT_WIDTH, 9)
    band.memo(0, 0, PORTRAIT_WIDTH, height, title, 9, bold=True, align="haCenter", frame=False)
    top = height + 8
    name_width, code_width = 438, 80
    value_width = PORTRAIT_WIDTH - name_width - code_width
    for i, (text, left, width) in enumerate((("Наименование показателя", 0, name_width),
                                             ("Код строки", name_width, code_width),
                                             ("Значения показателей (руб.)",
                                              name_width + code_width, value_width))):
        band.memo(left, top, width, 28, text, 7, align="haCenter", valign="vaCenter")
        band.memo(left, top + 28, width, 14, str(i + 1), 7, align="haCenter")
    top += 42
    year = lambda line: '[ktxGOD."G%03d_G"]' % line
    rows = [("Сумма убытков, полученных по итогам предыдущих налоговых периодов, которые не "
             "были перенесены на начало истекшего налогового периода - всего", "010", "S010_G")]
    for k, line in enumerate(range(20, 120, 10)):
        prefix = "в том числе:\n" if k == 0 else ""
        rows.append((prefix + year(line), "%03d" % line, "S%03d_G" % line))
    rows += [
        ("Налоговая база за истекший налоговый период, которая может быть уменьшена на убытки "
         "предыдущих налоговых периодов (код стр. %s справки к разделу I)" % base_line, "120",
         "S120_G"),
        ("Сумма убытков, на которую налогоплательщик фактически уменьшил налоговую базу за "
         "истекший налоговый период (в пределах суммы убытков, указанных по коду стр. 010)",
         "130", "S130_G"),
        ("Сумма убытка за истекший налоговый период (код стр. %s справки к разделу I)" % loss_line,
         "140", "S140_G"),
        ("Сумма убытков на начало следующего налогового периода, которые налогоплательщик "
         "вправе перенести на будущие налоговые периоды (код стр. 010 - код стр. 130 + код стр. "
         "140) - всего", "150", "S150_G"),
    ]
    for k, line in enumerate(range(160, 260, 10)):
        prefix = "в том числе:\n" if k == 0 else ""
        rows.append((prefix + year(line), "%03d" % line, "S%03d_G" % line))
    for name, code, value in rows:
        height = max(ROW, text_height(name, name_width, 8))
        band.memo(0, top, name_width, height, name, valign="vaCenter")
        band.memo(name_width, top, code_width, height, code, align="haCenter", valign="vaCenter")
        band.memo(name_width + code_width, top, value_width, height, loss_amount(value),
                  align="haRight", amount=True, valign="vaCenter")
        top += height
    band.height = top
    page_footer(page, title_page=False)


# The titles of section IV's columns 3 to 9 that changed with the layouts.
INSURANCE_TITLES = {
    "2013": {
        "PER": "Период, за который произведена уплата страховых взносов, выплата пособия по "
               "временной нетрудоспособности, предусмотренные в графах 4 - 9",
        "VVN": "Расходы по выплате пособия по временной нетрудоспособности (руб.)",
    },
    "2017": {
        "PER": "Период, за который произведена уплата страховых взносов, выплата пособия по "
               "временной нетрудоспособности, предусмотренные в графах 4 - 9",
        "VVN": "Сумма выплаченных пособий по временной нетрудоспособности (руб.)",
    },
}


def section_four(template, layout, filled):
    """filled: the section applies to the book (the object "Доходы"); in
    the other books it is printed empty."""
    page = template.page(landscape=True)
    titles = INSURANCE_TITLES[layout]
    datasets = INSURANCE if filled else None
    value = lambda name: (lambda d: show(d, name))
    amount = lambda title, name: Column(title, 96, value(name), amount=True, total=name)
    columns = stretch_to([
        Column("№ п/п", 34, value("NPP"), align="haCenter"),
        Column("Дата и номер первичного документа", 120, document("DAT", "DOK")),
        Column(titles["PER"], 150, value("PER")),
        amount("Сумма страховых взносов на обязательное пенсионное страхование (руб.)", "OPS"),
        amount("Сумма страховых взносов на обязательное социальное страхование на случай "
               "временной нетрудоспособности и в связи с материнством (руб.)", "OVN"),
        amount("Сумма страховых взносов на обязательное медицинское страхование (руб.)", "OMS"),
        amount("Сумма страховых взносов на обязательное социальное страхование от несчастных "
               "случаев на производстве и профессиональных заболеваний (руб.)", "ONS"),
        amount(titles["VVN"], "VVN"),
        amount("Платежи (взносы) по договорам добровольного личного страхования (руб.)", "ODS"),
        amount("Итого (руб.)", "ITG"),
    ], LANDSCAPE_WIDTH)
    periodic_tables(page,
                    "IV. Расходы, предусмотренные пунктом 3.1 статьи 346.21 Налогового кодекса "
                    "Российской Федерации, уменьшающие сумму налога, уплачиваемого в связи с "
                    "применением упрощенной системы налогообложения (авансовых платежей по налогу)",
                    columns, datasets, QUARTERS, RUNNING)
    page_footer(page, title_page=False)


def section_five(template, filled):
    """filled as for section IV."""
    page = template.page()
    datasets = FEE if filled else None
    value = lambda name: (lambda d: show(d, name))
    columns = stretch_to([
        Column("№ п/п", 34, value("NPP"), align="haCenter"),
        Column("Дата и номер первичного документа", 150, document("DAT", "DOK")),
        Column("Период, за который произведена уплата торгового сбора", 300, value("PER")),
        Column("Сумма уплаченного торгового сбора (руб.)", 150, value("UPL"), amount=True,
               total="UPL"),
    ], PORTRAIT_WIDTH)
    periodic_tables(page,
                    "V. Сумма торгового сбора, уменьшающая сумму налога, уплачиваемого в связи с "
                    "применением упрощенной системы налогообложения (авансовых платежей по "
                    "налогу), исчисленного по объекту налогообложения от вида предпринимательской "
                    "деятельности, в отношении которого установлен торговый сбор",
                    columns, datasets, QUARTERS, RUNNING)
    page_footer(page, title_page=False)


# ---------------------------------------------------------------------------
# The books.

SIMPLIFIED_TITLE = ("учета доходов и расходов организаций и индивидуальных предпринимателей, "
                    "применяющих упрощенную систему налогообложения")
APPROVAL_2009 = ("Приложение N 1\nк приказу Министерства финансов\nРоссийской Федерации\n"
                 "от 31.12.2008 N 154н")
APPROVAL_2013 = ("Приложение N 1\nк приказу Министерства финансов\nРоссийской Федерации\n"
                 "от 22.10.2012 N 135н")
APPROVAL_2017 = APPROVAL_2013 + "\n(в ред. приказа Минфина России\nот 07.12.2016 N 227н)"
# The layout of each approval: the sections it has beyond the first three.
LAYOUTS = {APPROVAL_2009: None, APPROVAL_2013: "2013", APPROVAL_2017: "2017"}
# The book's name in the tax office's certification block of the 2009 forms.
CERTIFIED_SIMPLIFIED = "Книге " + SIMPLIFIED_TITLE
LOSS_TITLE = ("III. Расчет суммы убытка, уменьшающей налоговую базу по налогу, уплачиваемому "
              "в связи с применением упрощенной системы налогообложения, за [GOD_] год")

COMMON = ["ktxS_OFFIC", "ktxGOD"]
BOOK = ["ktxPR_ORVEK_%d" % i for i in range(1, 5)]
ASSETS = ["ktxPR_OSNMA_%d" % i for i in range(1, 5)]
INSURANCE = ["ktxPR_OSSDS_%d" % i for i in range(1, 5)]
FEE = ["ktxPR_TORGS_%d" % i for i in range(1, 5)]


def later_sections(t, layout, filled):
    """Sections IV (from 2013) and V (from 2017), which belong to the book
    of every object and are filled for the object "Доходы"."""
    if layout:
        section_four(t, layout, filled)
    if layout == "2017":
        section_five(t, filled)


def income_expense_book(name, approval):
    t = Template(name, "Книга учета доходов и расходов (УСН, доходы минус расходы)",
                 COMMON + BOOK + ASSETS)
    title_page(t, approval, SIMPLIFIED_TITLE, "Доходы, уменьшенные на величину расходов",
               "simplified", CERTIFIED_SIMPLIFIED if approval == APPROVAL_2009 else None)
    section_one(t, QUARTERS, RUNNING, "income and expenses")
    section_two(t, QUARTERS, RUNNING)
    section_three(t, LOSS_TITLE, "040", "041")
    later_sections(t, LAYOUTS[approval], False)
    return t


def income_book(name, approval, all_entries=False):
    layout = LAYOUTS[approval]
    t = Template(name, "Книга учета доходов и расходов (УСН, доходы)",
                 COMMON + BOOK + (INSURANCE if layout else []) +
                 (FEE if layout == "2017" else []))
    title_page(t, approval, SIMPLIFIED_TITLE, "Доходы", "simplified",
               CERTIFIED_SIMPLIFIED if approval == APPROVAL_2009 else None)
    section_one(t, QUARTERS, RUNNING, "income", all_entries)
    later_sections(t, layout, True)
    return t


def patent_book(name, approval, title, certified_as=None):
    t = Template(name, "Книга учета доходов (" + ("УСН на основе патента" if certified_as else
                                                 "патентная система налогообложения") + ")",
                 COMMON + ["ktxPR_ORVEK_P"])
    title_page(t, approval, title, "", "patent", certified_as)
    page = t.page()
    columns = registration_columns(False, "Доходы (руб.)", None, "SUMMA")
    groups = [("Регистрация", 0, 3), ("Сумма", 3, 4)]
    page.band("ReportTitle").memo(0, 0, PORTRAIT_WIDTH, 20, "Доходы", 9, bold=True,
                                  align="haCenter", frame=False)
    footer, data = table(page, columns, groups, "ktxPR_ORVEK_P")
    footer.height = totals_row(footer, 0, columns, "Итого за налоговый период",
                               {"SUMMA": sum_over(["ktxPR_ORVEK_P"], [data], "SUMMA")}, 3)
    page_footer(page, title_page=False)
    return t


def agricultural_book(name, approval):
    t = Template(name, "Книга учета доходов и расходов (ЕСХН)", COMMON + BOOK[:2] + ASSETS[:2])
    title_page(t, approval,
               "учета доходов и расходов организаций и индивидуальных предпринимателей, "
               "применяющих систему налогообложения для сельскохозяйственных "
               "товаропроизводителей (единый сельскохозяйственный налог)",
               "Доходы, уменьшенные на величину расходов", "agricultural")
    section_one(t, HALF_YEARS, [None, "год"], "agricultural")
    section_two(t, HALF_YEARS, [None, "год"], "единому сельскохозяйственному налогу")
    section_three(t, "III. Расчет суммы убытка, уменьшающей налоговую базу по единому "
                  "сельскохозяйственному налогу, за [GOD_] год", "030", "031")
    return t


def books():
    """The books by their layouts; the 2024 books are the 2017 ones (the
    agricultural book's for every year), whose forms did not change."""
    patent_2009 = ("учета доходов индивидуальных предпринимателей, применяющих упрощенную систему "
                   "налогообложения на основе патента")
    patent = ("учета доходов индивидуальных предпринимателей, применяющих патентную систему "
              "налогообложения")
    patent_approval = lambda approval: approval.replace("Приложение N 1", "Приложение N 3")
    agricultural_approval = ("Приложение N 1\nк приказу Министерства финансов\n"
                             "Российской Федерации\nот 11.12.2006 N 169н")
    return [
        income_expense_book("pr_orvek09", APPROVAL_2009),
        income_expense_book("pr_orvek13", APPROVAL_2013),
        income_expense_book("pr_orvek17", APPROVAL_2017),
        income_expense_book("pr_orvek24", APPROVAL_2017),
        income_book("pr_orvek_d09", APPROVAL_2009),
        income_book("pr_orvek_d13", APPROVAL_2013),
        income_book("pr_orvek_d17", APPROVAL_2017),
        income_book("pr_orvek_d24", APPROVAL_2017, all_entries=True),
        patent_book("pr_orvek_p09", patent_approval(APPROVAL_2009), patent_2009,
                    "Книге " + patent_2009),
        patent_book("pr_orvek_p13", patent_approval(APPROVAL_2013), patent),
        patent_book("pr_orvek_p17", patent_approval(APPROVAL_2017), patent),
        patent_book("pr_orvek_p24", patent_approval(APPROVAL_2017), patent),
        agricultural_book("pr_orvek_e", agricultural_approval),
        agricultural_book("pr_orvek_e24", agricultural_approval),
    ]


USAGE = """usage: book-templates.py --write | --check

  --write  writes the books' templates into reports/
  --check  lists the templates in reports/ that differ from what --write
           would write, and fails when there are any"""


def main(arguments):
    if arguments in (["--help"], ["-h"]):
        print(USAGE)
        return 0
    if arguments not in (["--write"], ["--check"]):
        print(USAGE, file=sys.stderr)
        return 2
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reports")
    differing = []
    for template in books():
        path = os.path.join(root, template.name + ".kt3")
        text = template.xml()
        if arguments == ["--write"]:
            with open(path, "w", encoding="utf-8", newline="\n") as out:
                out.write(text)
        elif not os.path.exists(path) or open(path, encoding="utf-8").read() != text:
            differing.append(template.name + ".kt3")
    for name in differing:
        print(name)
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
