// The script editor's colouring, painting, gutter and code completion.
#include <algorithm>

#include "platform/runtime/SysUtils.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxPopupForm.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/engine/ktxXML.h"
#include "script/Languages.h"

namespace {

// Colours the script text, paints the editor and runs its completion list. SetSyntax sets up the
// parser and drops the stored classes; Paint then has Classify bring FAttrs up to date down to the
// last visible line before PaintLine draws runs of equal attributes. FAttrs holds one byte per
// character, and class values lie below 32, so a byte above 31 is text still to be classified.
// CharAttr adds kSelected to its result, not to FAttrs, and it is masked off before a font is
// chosen. ShowCompletion opens a popup whose key and double-click handlers end in
// InsertCompletion.
constexpr Byte kSelected = 0x80;

const char* const kSqlKeywords[] = {
    "active",      "after",      "all",         "alter",     "and",         "any",
    "as",          "asc",        "ascending",   "at",        "auto",        "base_name",
    "before",      "begin",      "between",     "by",        "cache",       "call",
    "cast",        "check",      "column",      "commit",    "committed",   "computed",
    "conditional", "constraint", "containing",  "count",     "create",      "current",
    "cursor",      "database",   "debug",       "declare",   "default",     "delete",
    "desc",        "descending", "distinct",    "do",        "domain",      "drop",
    "else",        "end",        "entry_point", "escape",    "exception",   "execute",
    "exists",      "exit",       "external",    "extract",   "filter",      "for",
    "foreign",     "from",       "full",        "function",  "generator",   "grant",
    "group",       "having",     "if",          "in",        "inactive",    "index",
    "inner",       "insert",     "into",        "is",        "isolation",   "join",
    "key",         "left",       "level",       "like",      "merge",       "names",
    "no",          "not",        "null",        "of",        "on",          "only",
    "or",          "order",      "outer",       "parameter", "password",    "plan",
    "position",    "primary",    "privileges",  "procedure", "protected",   "read",
    "retain",      "returns",    "revoke",      "right",     "rollback",    "schema",
    "select",      "set",        "shadow",      "shared",    "snapshot",    "some",
    "suspend",     "table",      "then",        "to",        "transaction", "trigger",
    "uncommitted", "union",      "unique",      "update",    "user",        "using",
    "values",      "view",       "wait",        "when",      "where",       "while",
    "with",        "work"};
// Adding or removing a word means changing this count too.
static_assert(std::size(kSqlKeywords) == 128);

// SetSyntax has put the previous syntax's comment marks and quote back before this runs, so they
// are overwritten here; otherwise a script language's comment marks would still apply to SQL.
// Identifier characters are not set, so the previous ones stay in use.
void SetSqlSyntax(TmvParser& parser) {
  for (const char* word : kSqlKeywords)
    parser.AddKeyword(word);
  parser.CommentLine1 = "--";
  parser.CommentLine2 = "";
  // One string carries both marks, the opening one before the comma and the closing one after it.
  parser.SetCommentBlock1("/*,*/");
  parser.SetCommentBlock2("");
  parser.StringQuote = '"';
  parser.HexSequence = "0x";
}

// Reads the "parser" element of a language grammar; keys the grammar does
// not name keep their current values.
void SetGrammarSyntax(TmvParser& parser, const AnsiString& grammar) {
  TktxXMLDocument doc;
  TStringStream stream(grammar);
  doc.LoadFromStream(&stream);
  const Integer at = doc.Root()->FindChild("parser");
  if (at < 0)
    return;
  TktxXMLItem* section = doc.Root()->GetChild(at);
  for (Integer i = 0; i < section->GetChildCount(); ++i) {
    TktxXMLItem* key = section->GetChild(i);
    const AnsiString name = LowerCase(key->Name);
    const AnsiString text = key->GetAttribute("text");
    if (name == "keywords") {
      // The words are the element names of the children, not their text attributes.
      for (Integer k = 0; k < key->GetChildCount(); ++k)
        parser.AddKeyword(key->GetChild(k)->Name);
    } else if (name == "identchars") {
      parser.SetIdentChars(text);
    } else if (name == "commentline1") {
      parser.CommentLine1 = text;
    } else if (name == "commentline2") {
      parser.CommentLine2 = text;
    } else if (name == "commentblock1") {
      parser.SetCommentBlock1(text);
    } else if (name == "commentblock2") {
      parser.SetCommentBlock2(text);
    } else if (name == "stringquotes") {
      // The parser holds a single quote character, so just the first character of the attribute
      // counts.
      parser.StringQuote = text.empty() ? '\0' : text[0];
    } else if (name == "hexsequence") {
      parser.HexSequence = text;
    } else if (name == "hexsequence2") {
      parser.HexSequence2 = text;
    }
  }
}

// Compares without regard to case. SetSyntax asks for a grammar only after this has found the
// name, so an unknown name adds no keywords and keeps the settings carried over.
bool IsLanguageName(const AnsiString& name) {
  TStringList names;
  mvGetLanguageNames(&names);
  for (Integer i = 0; i < names.Count(); ++i)
    if (SameText(names.Strings(i), name))
      return true;
  return false;
}

// Gives the bytes of d in [from, to) that are not classified yet the class.
void Mark(AnsiString& d, Integer from, Integer to, TktxTokenClass cls) {
  // Positions are 1-based, as the parser's are. Bytes up to 31 are left alone: they are either
  // classes from an earlier pass or control characters such as the CR and LF between lines. The
  // bound on d.size() matters because the parser holds the whole text and a token may run past the
  // end of d.
  for (Integer i = from; i < to && i <= Integer(d.size()); ++i)
    if (static_cast<unsigned char>(d[size_t(i - 1)]) > 31)
      d[size_t(i - 1)] = char(cls);
}

}  // namespace

// ---------------------------------------------------------------------------
// Colouring

void TktxSyntaxMemo::SetSyntax(const AnsiString& name) {
  FSyntaxName = name;
  // Only the keywords are cleared: a setting the new grammar does not name
  // keeps its value.
  const TmvParser saved = FParser;
  FParser.ResetSyntax();
  FParser.CommentLine1 = saved.CommentLine1;
  FParser.CommentLine2 = saved.CommentLine2;
  FParser.CommentBlock1Open = saved.CommentBlock1Open;
  FParser.CommentBlock1Close = saved.CommentBlock1Close;
  FParser.CommentBlock2Open = saved.CommentBlock2Open;
  FParser.CommentBlock2Close = saved.CommentBlock2Close;
  FParser.StringQuote = saved.StringQuote;
  FParser.HexSequence = saved.HexSequence;
  // The parser offers a test per character but no way to read the set, so the old set is rebuilt
  // from all 256 codes. One differing character is enough to put the whole set back, hence the
  // break.
  for (Integer c = 0; c < 256; ++c)
    if (saved.IsIdentChar(char(c)) != FParser.IsIdentChar(char(c))) {
      AnsiString chars;
      for (Integer k = 0; k < 256; ++k)
        if (saved.IsIdentChar(char(k)))
          chars += char(k);
      FParser.SetIdentChars(chars);
      break;
    }
  // Classify calls SkipSpaces itself so that it can mark what was passed over, and it works with
  // plain offsets into the text.
  FParser.SkipSpace = false;
  FParser.UseY = false;

  if (SameText(name, "SQL"))
    SetSqlSyntax(FParser);
  else if (IsLanguageName(name)) {
    SetGrammarSyntax(FParser, mvGetLanguageGrammar(name));
    // The report's scripts take names in the high half of the code page
    // (Cyrillic), as their compiler does; the grammars name Latin ones only.
    FParser.AddHighIdentChars();
  }
  // Stored classes belong to the old syntax, so all of them go; the next Paint classifies the
  // visible lines again.
  DropColouring(1);
}

// Extends FAttrs to the 0-based lastLine and returns at once if it already reaches that far. New
// lines enter as raw text and are turned into class bytes in place, so each entry keeps the length
// of its line.
void TktxSyntaxMemo::Classify(Integer lastLine) {
  lastLine = std::min(lastLine, FLines.Count() - 1);
  if (Integer(FAttrs.size()) > lastLine)
    return;
  TFlagSetter busy(FBusy);
  TFlagSetter ownEdit(FOwnEdit);
  for (Integer i = Integer(FAttrs.size()); i <= lastLine; ++i)
    FAttrs.push_back(FLines.Strings(i));

  AnsiString d;
  // Joined with CR LF so that offsets in d match the parser's offsets in the full text. Any other
  // separator length would shift the colours further with each line.
  for (size_t i = 0; i < FAttrs.size(); ++i)
    d += FAttrs[i] + (i + 1 < FAttrs.size() ? "\r\n" : "");
  FParser.SetText(FullText());

  // Resume at the start of the last run of plain text already classified.
  Integer start = 1;
  // A run of plain text is a place where the parser can start without being inside a string.
  // Characters before the new lines may be parsed again from here, but Mark does not change them.
  // With no such run, parsing starts at offset 1.
  const size_t last = d.find_last_of(char(tcText));
  if (last != AnsiString::npos) {
    size_t first = last;
    while (first > 0 && d[first - 1] == char(tcText))
      --first;
    start = Integer(first) + 1;
  }
  FParser.SetPosition(start);
  const Integer size = Integer(d.size());
  while (FParser.Position() <= size) {
    const Integer spaceStart = FParser.Position();
    FParser.SkipSpaces();
    Mark(d, spaceStart, FParser.Position(), tcSpace);
    const Integer tokenStart = FParser.Position();
    if (tokenStart > size)
      break;
    TktxTokenClass cls = tcText;
    // The order of the attempts decides the class: a word first, then a number, then a string. An
    // empty result means the next kind is tried from the same place.
    const AnsiString word = FParser.GetWord();
    if (!word.empty())
      cls = FParser.IsKeyWord(word) ? tcKeyword : tcText;
    else if (!FParser.GetNumber().empty())
      cls = tcNumber;
    else if (!FParser.GetString().empty())
      cls = tcString;
    // A character that none of the attempts consumed, such as an operator, is stepped over by one
    // and marked as plain text. Without this step the loop would never end.
    if (FParser.Position() == tokenStart)
      FParser.SetPosition(tokenStart + 1);
    Mark(d, tokenStart, FParser.Position(), cls);
  }

  size_t pos = 0;
  for (AnsiString& line : FAttrs) {
    // Cuts d back into lines; the 2 skips the CR LF put between them above.
    line = d.substr(pos, line.size());
    pos += line.size() + 2;
  }
  FLinesAccessed = true;
}

void TktxSyntaxMemo::DropColouring(Integer fromLine) {
  {
    TFlagSetter busy(FBusy);
    while (!FAttrs.empty() && Integer(FAttrs.size()) > fromLine - 2)
      FAttrs.pop_back();
  }
  // Comes after the inner block so that the busy guard has ended, since Paint draws no lines while
  // FBusy is set.
  Invalidate();
}

TktxTokenClass TktxSyntaxMemo::TokenClassAt(Integer x, Integer y) {
  // Classify takes a 0-based index, while y is 1-based.
  Classify(y - 1);
  return TktxTokenClass(CharAttr(x, y) & ~kSelected);
}

Integer TktxSyntaxMemo::CharAttr(Integer x, Integer y) const {
  Integer attr = Integer(tcText);
  if (y >= 1 && y <= Integer(FAttrs.size()) && x >= 1 && x <= Integer(FAttrs[size_t(y - 1)].size()))
    attr = static_cast<unsigned char>(FAttrs[size_t(y - 1)][size_t(x - 1)]);
  // Raw text that has not been classified yet counts as plain text.
  if (attr > 31)
    attr = Integer(tcText);
  if (HasSelection()) {
    TPoint s = FSelStart, e = FSelEnd;
    // The selection may have been made backwards, so its ends are put in order first. Line and
    // column become one number, which orders correctly for columns up to 1024, the value of
    // MaxLength.
    if (s.Y * 1024 + s.X > e.Y * 1024 + e.X)
      std::swap(s, e);
    const Integer key = y * 1024 + x;
    if (key >= s.Y * 1024 + s.X && key < e.Y * 1024 + e.X)
      attr |= kSelected;
  }
  return attr;
}

TFont* TktxSyntaxMemo::ClassFont(Integer cls) const {
  switch (TktxTokenClass(cls)) {
    case tcSpace:
      return FFonts[1].get();
    case tcKeyword:
      return FFonts[2].get();
    case tcString:
      return FFonts[3].get();
    case tcNumber:
      return FFonts[4].get();
    default:
      return FFonts[0].get();
  }
}

// ---------------------------------------------------------------------------
// Painting

void TktxSyntaxMemo::SetRunAttributes(Integer attr, bool activeLine) {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->Font()->Assign(ClassFont(attr & ~kSelected));
  // Has to follow the Assign above, which would replace the selection's text colour with that of
  // the class font.
  if ((attr & kSelected) || activeLine) {
    canvas->Brush()->SetColor(SelectionColor);
    canvas->Font()->SetColor(SelectionTextColor);
  }
  // The class fonts carry their own character set, so the editor's is put back after each Assign.
  canvas->Font()->SetCharset(Font()->Charset());
}

// Fills the cells with the current brush, draws the text over them and moves x past the run, so
// successive calls lay runs side by side. SetRunAttributes must have set the brush and font first.
void TktxSyntaxMemo::DrawRun(Integer& x, Integer y, const AnsiString& run) {
  TCanvas* canvas = Canvas();
  const Integer width = Integer(run.size()) * FCharWidth;
  canvas->FillRect(TRect{x, y, x + width, y + FLineHeight});
  canvas->Brush()->SetStyle(bsClear);
  if (FIsCourierNew) {
    canvas->TextOut(x, y, run);
  } else {
    // Other fonts may not advance by exactly FCharWidth, so each character is placed in its own
    // cell; this keeps the text in step with the caret, whose position is computed from the same
    // width.
    for (size_t i = 0; i < run.size(); ++i)
      canvas->TextOut(x + Integer(i) * FCharWidth, y, AnsiString(1, run[i]));
  }
  canvas->Brush()->SetStyle(bsSolid);
  x += width;
}

// Walks the visible columns and draws a run whenever the attribute changes. FAttrs must already
// cover the line, or its text is drawn as plain.
void TktxSyntaxMemo::PaintLine(Integer index) {
  const Integer y = (index - FTopLine) * FLineHeight;
  const Integer line = index + 1;
  const AnsiString& text = FLines.Strings(index);
  const bool active = line == FActiveLine;
  const Integer lastColumn = std::min<Integer>(FLeftCol + FVisibleCols, Integer(text.size()));
  Integer x = FGutterWidth;
  Integer runStart = FLeftCol + 1;
  Integer attr = CharAttr(runStart, line);
  for (Integer column = FLeftCol + 1; column <= lastColumn; ++column) {
    const Integer a = CharAttr(column, line);
    if (a != attr) {
      SetRunAttributes(attr, active);
      DrawRun(x, y, text.substr(size_t(runStart - 1), size_t(column - runStart)));
      runStart = column;
      attr = a;
    }
  }
  SetRunAttributes(attr, active);
  // The last run is still open when the loop ends. It may reach beyond the right edge, and nothing
  // is drawn if the line ends left of the first visible column.
  if (runStart <= Integer(text.size()))
    DrawRun(x, y, text.substr(size_t(runStart - 1), 1024));
  // Carries the highlight past the end of the text when the line is active or its first column is
  // selected. The blanks use the colours set for the last run, so a selection that ends before
  // that run does not colour them.
  if ((CharAttr(1, line) & kSelected) || active) {
    const Integer blanks = FVisibleCols - Integer(text.size()) - FLeftCol + 3;
    if (blanks > 0)
      DrawRun(x, y, AnsiString(size_t(blanks), ' '));
  }
  PaintGutterMarks(index, y);
}

void TktxSyntaxMemo::PaintGutterMarks(Integer index, Integer y) {
  if (!FShowGutter)
    return;
  TCanvas* canvas = Canvas();
  // Bookmarks take the 0-based index, whereas run lines and breakpoints below take 1-based line
  // numbers.
  const Integer bookmark = GetBookmark(index);
  if (bookmark != -1) {
    canvas->Pen()->SetColor(clBlack);
    canvas->Brush()->SetColor(clBlack);
    // Offset one pixel right and up from the rectangle drawn next, which leaves a black edge
    // showing as a shadow.
    canvas->Rectangle(13, y + 3, 23, y + 14);
    canvas->Brush()->SetColor(0x008000);
    canvas->Rectangle(12, y + 4, 22, y + 15);
    canvas->Font()->SetName("Tahoma");
    canvas->Font()->SetSize(7);
    canvas->Font()->SetStyle({fsBold});
    canvas->Font()->SetColor(clWhite);
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextOut(14, y + 4, IntToStr(bookmark));
    canvas->Brush()->SetStyle(bsSolid);
  }
  if (IsRunLine(index + 1)) {
    canvas->Pen()->SetColor(clBlack);
    canvas->Brush()->SetColor(0xFF0000);
    canvas->Ellipse(4, y + 7, 8, y + 11);
    canvas->SetPixels(5, y + 7, 0xFFFF00);
    canvas->SetPixels(4, y + 8, 0xFFFF00);
  }
  // Drawn last, so on a line that has both, the breakpoint covers the executable-line dot.
  if (IsBreakpoint(index + 1)) {
    canvas->Pen()->SetColor(0x0000FF);
    canvas->Brush()->SetColor(0x0000FF);
    canvas->Ellipse(2, y + 4, 13, y + 15);
  }
}

void TktxSyntaxMemo::PaintErrorBar() {
  TCanvas* canvas = Canvas();
  canvas->Font()->SetName("Tahoma");
  canvas->Font()->SetSize(8);
  canvas->Font()->SetStyle({fsBold});
  canvas->Font()->SetColor(clWhite);
  canvas->Brush()->SetColor(0x000080);
  // The font has to be set before this, as the bar's height follows from it.
  const Integer barHeight = canvas->TextHeight("|");
  canvas->Pen()->SetColor(0x000080);
  canvas->Rectangle(0, ClientHeight() - barHeight - 6, ClientWidth(), ClientHeight());
  canvas->TextOut(6, ClientHeight() - barHeight - 5, FErrorText);
}

void TktxSyntaxMemo::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(TRect{0, 0, ClientWidth(), ClientHeight()});
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(TRect{0, 0, FGutterWidth - 2, ClientHeight()});
  canvas->Pen()->SetColor(clBtnHighlight);
  canvas->MoveTo(FGutterWidth - 4, 0);
  canvas->LineTo(FGutterWidth - 4, ClientHeight() + 1);

  // Classify and DropColouring change FAttrs under this flag; a paint arriving meanwhile draws
  // just the background, the gutter strip and any error bar.
  if (!FBusy) {
    Classify(FTopLine + FVisibleLines - 1);
    for (Integer i = FTopLine; i < FTopLine + FVisibleLines && i < FLines.Count(); ++i)
      PaintLine(i);
  }
  // Painted after the lines because it lies over the lowest of them.
  if (!FErrorText.empty())
    PaintErrorBar();
}

// ---------------------------------------------------------------------------
// Code completion

// The text before the caret, at the end of a line as in its middle: the
// start of a name typed there is part of it.
AnsiString TktxSyntaxMemo::CompletionName() const {
  const AnsiString line =
      Trim(LineText(FCaretY).substr(0, size_t(std::max<Integer>(FCaretX - 1, 0))));
  AnsiString name;
  bool inSingle = false, inDouble = false;
  Integer round = 0, square = 0;
  // Reads backwards, so a closing bracket opens a skipped part and its opening bracket ends it.
  // For "x := Pages[i + 1].Na" the index is dropped, and the scan stops at "=", giving " Pages.Na"
  // with the blank after "=" kept. Text in quotes is skipped the same way.
  for (Integer i = Integer(line.size()) - 1; i >= 0; --i) {
    const char c = line[size_t(i)];
    if (c == '\'' && !inDouble) {
      inSingle = !inSingle;
      continue;
    }
    if (c == '"' && !inSingle) {
      inDouble = !inDouble;
      continue;
    }
    if (!inSingle && !inDouble) {
      if (c == ')') {
        ++round;
        continue;
      }
      if (c == '(') {
        if (round > 0)
          --round;
        continue;
      }
      if (c == ']') {
        ++square;
        continue;
      }
      if (c == '[') {
        if (square > 0)
          --square;
        continue;
      }
    }
    if (inSingle || inDouble || round > 0 || square > 0)
      continue;
    const auto b = static_cast<unsigned char>(c);
    if (c == ' ' || c == '.' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') ||
        (b >= 'a' && b <= 'z') || c == '_')
      name.insert(name.begin(), c);
    else
      break;
  }
  return name;
}

void TktxSyntaxMemo::ShowCompletion() {
  // The unique_ptr holds the form while it is being filled, so an exception from the completion
  // handler destroys it. After release() the memo, as its owner component, keeps it. The list
  // belongs to the form.
  auto form = std::make_unique<TktxPopupForm>(this);
  auto* list = new TListBox(form.get());
  list->SetParent(form.get());
  list->SetAlign(alClient);
  list->SetStyle(lbOwnerDrawFixed);
  list->SetItemHeight(list->ItemHeight() + 2);
  list->SetSorted(true);
  list->SetCtl3D(false);
  list->OnDblClick = [this, list](TObject*) { InsertCompletion(list->ItemIndex()); };
  list->OnKeyDown = [this, list](TObject*, Word& key, TShiftState) {
    if (key == VK_ESCAPE)
      FCompletionForm->Close();
    else if (key == VK_RETURN)
      InsertCompletion(list->ItemIndex());
  };
  list->OnDrawItem = [this](TWinControl* control, Integer index, const TRect& rect,
                            TOwnerDrawState state) {
    DrawCompletionItem(control, index, rect, state.Contains(odSelected));
  };
  FCompletionForm = form.get();
  FCompletionList = list;
  // Clears both pointers when the form goes, so neither CompletionForm() nor InsertCompletion
  // meets a destroyed object.
  form->OnDestroy = [this](TObject*) {
    FCompletionForm = nullptr;
    FCompletionList = nullptr;
  };

  OnCodeCompletion(this, CompletionName(), list->Items());
  const TPoint at = ClientToScreen(TPoint{(FCaretX - 1 - FLeftCol) * FCharWidth + FGutterWidth,
                                          (FCaretY - FTopLine) * FLineHeight});
  form->SetBounds(at.X, at.Y, 100, 300);
  form.release()->Show();
}

void TktxSyntaxMemo::InsertCompletion(Integer index) {
  // Also catches -1, the index of a list with no item selected.
  if (!FCompletionList || index < 0 || index >= FCompletionList->Items()->Count())
    return;
  const AnsiString entry = FCompletionList->Items()->Strings(index);
  // Starts at 1, so the first character is taken whatever it is. "Copy(S: String)" gives the word
  // "Copy", and the bracket right after it marks a routine.
  size_t end = 1;
  while (end < entry.size() && IsIdentChar(entry[end]))
    ++end;
  AnsiString word = entry.substr(0, end);
  const bool routine = end < entry.size() && entry[end] == '(';
  if (routine)
    word += "()";
  // The start of the name typed before the caret is completed, not repeated.
  const AnsiString line = LineText(FCaretY);
  // Steps back over the identifier left of the caret. In "x := co" with the caret at column 8,
  // from ends at 6 and typed is "co".
  Integer from = FCaretX;
  while (from > 1 && size_t(from - 2) < line.size() && IsIdentChar(line[size_t(from - 2)]))
    --from;
  const AnsiString typed =
      from < FCaretX ? line.substr(size_t(from - 1), size_t(FCaretX - from)) : AnsiString();
  // Selects the typed start so that SetSelText replaces it, taking the entry's own upper and lower
  // case. A start that does not match stays and the word goes in after it; a selection the user
  // made is replaced instead.
  if (!HasSelection() && !typed.empty() && SameText(word.substr(0, typed.size()), typed)) {
    FSelStart = TPoint{from, FCaretY};
    FSelEnd = GetPos();
  }
  // A completion is an undo step of its own, apart from the typing before and
  // after it.
  FUndoBreak = true;
  SetSelText(word);
  FUndoBreak = true;
  // Moves the caret back between the brackets, ready for the arguments.
  if (routine)
    SetPos(FCaretX - 1, FCaretY);
  FCompletionForm->Close();
}

void TktxSyntaxMemo::DrawCompletionItem(TWinControl* control, Integer index, TRect rect,
                                        bool selected) {
  auto* list = static_cast<TListBox*>(control);
  TCanvas* canvas = list->Canvas();
  canvas->FillRect(rect);
  const AnsiString entry = list->Items()->Strings(index);
  const auto kind = TktxCompletionKind(reinterpret_cast<intptr_t>(list->Items()->Objects(index)));
  AnsiString kindWord;
  TColor kindColor = 0xFF00FF;
  if (entry.find("Constructor") != AnsiString::npos) {
    kindWord = "constructor";
  } else {
    static const char* const kKindWords[] = {"var", "property", "procedure", "function"};
    // The value comes from whoever filled the list, so it is clamped to stay inside the array.
    kindWord = kKindWords[std::clamp<Integer>(Integer(kind), 0, 3)];
    if (kind == ckVariable || kind == ckProperty)
      kindColor = 0xFF0000;
  }
  canvas->Brush()->SetStyle(bsClear);
  canvas->Font()->SetStyle({});
  canvas->Font()->SetColor(selected ? clWhite : kindColor);
  canvas->TextOut(rect.Left + 2, rect.Top + 2, kindWord);

  size_t end = 0;
  while (end < entry.size() && IsIdentChar(entry[end]))
    ++end;
  const AnsiString ident = entry.substr(0, end);
  AnsiString rest = entry.substr(end, 255);
  // The left column already says "constructor", so the result type is cut: "Create(AOwner:
  // TComponent): Constructor" shows as "Create" in bold followed by "(AOwner: TComponent)".
  if (const size_t cut = rest.find(": Constructor"); cut != AnsiString::npos)
    rest.resize(cut);
  // Leaves room for the longest kind word so that the names line up. Measured before the style
  // turns bold, because the kind words are drawn in the plain style.
  Integer x = rect.Left + 6 + canvas->TextWidth("constructor");
  canvas->Font()->SetStyle({fsBold});
  canvas->Font()->SetColor(selected ? clWhite : clBlack);
  canvas->TextOut(x, rect.Top + 2, ident);
  x += canvas->TextWidth(ident);
  canvas->Font()->SetStyle({});
  canvas->TextOut(x, rect.Top + 2, rest);
  canvas->Brush()->SetStyle(bsSolid);
}
