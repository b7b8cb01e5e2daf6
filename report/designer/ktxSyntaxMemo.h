// The designer's script editor: a fixed-pitch text editor with syntax
// colouring for the report's script language (or SQL), a gutter with
// bookmarks, breakpoints and executable-line dots, the line being debugged,
// its own undo, search and code completion.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/Strings.h"
#include "platform/ui/Controls.h"
#include "script/Tokenizer.h"

class TBitmap;
class TListBox;
class TktxPopupForm;

// The owner fills list with one proposal per entry for the identifier
// chain before the caret; each entry's object value is its kind.
using TktxCodeCompletionEvent =
    std::function<void(TObject* sender, const AnsiString& name, TStrings* list)>;

// Kinds of completion proposals (the entries' object values).
enum class TktxCompletionKind { ckVariable, ckProperty, ckProcedure, ckFunction };
using enum TktxCompletionKind;

// The colouring classes of characters.
enum class TktxTokenClass : Byte {
  tcText = 1,
  tcSpace = 3,
  tcKeyword = 4,
  tcString = 5,
  tcNumber = 6
};
using enum TktxTokenClass;

class TktxSyntaxMemo : public TCustomControl {
  RUNTIME_CLASS(TktxSyntaxMemo, TCustomControl)
 public:
  explicit TktxSyntaxMemo(TComponent* owner);
  ~TktxSyntaxMemo() override;

  // The text; after reading it, the next change made from outside resets
  // the editor (caret, undo, colouring).
  TStringList* Lines();
  void SetLines(TStrings* value);

  // "SQL" or a registered script language.
  void SetSyntax(const AnsiString& name);
  const AnsiString& SyntaxName() const { return FSyntaxName; }

  // The 1-based line drawn in the selection colours; -1 for none.
  Integer ActiveLine() const { return FActiveLine; }
  void SetActiveLine(Integer value);
  // Shown in a bar at the bottom until the caret next moves.
  const AnsiString& ErrorText() const { return FErrorText; }
  void SetErrorText(const AnsiString& value);
  bool ShowGutter() const { return FShowGutter; }
  void SetShowGutter(bool value);

  // The caret: 1-based column and line; as a 1-based offset into the text.
  TPoint GetPos() const { return TPoint{FCaretX, FCaretY}; }
  Integer GetTextPos() const;
  void SetPos(Integer x, Integer y);

  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void SelectAll();
  void Undo();
  bool HasSelection() const { return FSelStart.X != 0; }
  AnsiString GetSelText() const;
  // Replaces the selection (or inserts at the caret).
  void SetSelText(const AnsiString& text);

  // Bookmarks 0 to 9 on 0-based line indexes.
  Integer GetBookmark(Integer lineIndex) const;
  void AddBookmark(Integer lineIndex, Integer number);
  void DeleteBookmark(Integer number);
  void GotoBookmark(Integer number);

  // Breakpoints on 1-based lines, each with its condition.
  void AddBreakpoint(Integer line, const AnsiString& condition);
  void DeleteBreakpoint(Integer line);
  void ToggleBreakpoint(Integer line, const AnsiString& condition);
  bool IsBreakpoint(Integer line) const;
  AnsiString GetBreakpointCondition(Integer line) const;
  // Removes the run-to-cursor breakpoints.
  void DeleteF4Breakpoints();

  // Lines the interpreter can stop on (1-based).
  void SetRunLine(Integer line, bool flag);
  bool IsRunLine(Integer line) const;

  // Moves every bookmark and breakpoint at or below line index from.
  void ShiftMarks(Integer from, Integer delta);
  // Searches from offset from (0: the start); on a match selects it and
  // moves from past it.
  bool Find(const AnsiString& text, bool matchCase, Integer& from);

  // The colouring class of the character at (x, y), 1-based; tcText beyond
  // the text.
  TktxTokenClass TokenClassAt(Integer x, Integer y);

  TColor SelectionColor;
  TColor SelectionTextColor;
  bool Modified = false;
  TNotifyEvent OnChangePos;
  TNotifyEvent OnChange;
  TktxCodeCompletionEvent OnCodeCompletion;

  // Read-only views for the designer and for tests.
  static constexpr Integer MaxLength = 1024;
  TPoint SelStart() const { return FSelStart; }
  TPoint SelEnd() const { return FSelEnd; }
  Integer LeftCol() const { return FLeftCol; }
  Integer TopLine() const { return FTopLine; }
  Integer VisibleCols() const { return FVisibleCols; }
  Integer VisibleLines() const { return FVisibleLines; }
  Integer LineHeight() const { return FLineHeight; }
  Integer CharWidth() const { return FCharWidth; }
  Integer GutterWidth() const { return FGutterWidth; }
  Integer UndoCount() const { return FUndoList.Count(); }
  TktxPopupForm* CompletionForm() const { return FCompletionForm; }
  TListBox* CompletionList() const { return FCompletionList; }
  // Opens code completion at the caret (Ctrl+Space).
  void ShowCompletion();
  // Inserts the completion entry at index, in place of its start typed
  // before the caret.
  void InsertCompletion(Integer index);
  // The identifier chain before the caret that completion completes.
  AnsiString CompletionName() const;

 protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void DblClick() override;
  void Resize() override;
  bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
  void Dispatch(TMessage& message) override;

 private:
  // --- text measures and positions (ktxSyntaxMemo.cpp) ---
  AnsiString LineText(Integer y) const;
  Integer LineLength(Integer y) const;
  Integer LineIndent(Integer y) const;
  AnsiString FullText() const;
  void SetFullText(const AnsiString& text);
  Integer PointToOffset(TPoint p) const;
  TPoint OffsetToPoint(Integer offset) const;
  char CharAt(Integer x, Integer y) const;
  static bool IsIdentChar(char c);

  // --- editing ---
  void TakeUndoSnapshot();
  void EditDone(Integer dropFrom);
  void LinesChanged();
  void ClearSelection() { FSelStart.X = 0; }
  void ImeComposition(TMessage& message);
  void ExtendSelection();
  void WordLeft();
  void WordRight();
  void SelectWordAtCaret();
  // The word that starts at the caret.
  void SelectWordFromCaret();
  void SelectForCtrlDelete();
  void SplitLine();
  void DeleteChar();
  void Backspace();
  void UnindentByBackspace();
  void DeleteLine();
  void IndentBlock(bool indent);
  void ToggleBookmarkKey(Integer number);
  bool CtrlKey(Word key, TShiftState shift);
  void PageUp();
  void PageDown();
  TPoint PointAtPixel(Integer x, Integer y) const;

  // --- caret and scrolling ---
  // Keeps the caret on an existing line when the text shrank behind the
  // editor's back.
  void ClampCaret();
  void UpdateCaret();
  void UpdateScrollBars();
  void ScrollTo(Integer bar, Integer pos);
  void FontChanged();

  // --- colouring and painting (ktxSyntaxMemoPaint.cpp) ---
  void Classify(Integer lastLine);
  void DropColouring(Integer fromLine);
  Integer CharAttr(Integer x, Integer y) const;
  void SetRunAttributes(Integer attr, bool activeLine);
  void DrawRun(Integer& x, Integer y, const AnsiString& run);
  void PaintLine(Integer index);
  void PaintGutterMarks(Integer index, Integer y);
  void PaintErrorBar();
  void DrawCompletionItem(TWinControl* control, Integer index, TRect rect, bool selected);
  TFont* ClassFont(Integer cls) const;

  TStringList FLines;
  bool FLinesAccessed = false;
  bool FOwnEdit = false;
  Integer FActiveLine = -1;
  std::array<Integer, 10> FBookmarks;
  TStringList FBreakpoints;
  TStringList FUndoList;
  bool FUndoBreak = true;
  Integer FLineHeight = 0;
  Integer FCharWidth = 0;
  Integer FGutterWidth = 30;
  bool FShowGutter = true;
  bool FIsCourierNew = true;
  AnsiString FErrorText;
  Integer FLeftCol = 0;
  Integer FTopLine = 0;
  Integer FVisibleCols = 0;
  Integer FVisibleLines = 0;
  Integer FCaretX = 1;
  Integer FCaretY = 1;
  TPoint FSelStart{0, 0};
  TPoint FSelEnd{0, 0};
  TPoint FSelAnchor{1, 1};
  // The input method's composition shown in place: from its start up to,
  // not including, its end.
  TPoint FImeStart{1, 1};
  TPoint FImeEnd{1, 1};
  bool FDoubleClicked = false;
  bool FDragging = false;
  bool FGutterPressed = false;
  bool FHasCaret = false;
  AnsiString FSyntaxName;
  TmvParser FParser;
  // One string of class bytes per classified line.
  std::vector<AnsiString> FAttrs;
  bool FBusy = false;
  std::array<std::unique_ptr<TFont>, 5> FFonts;
  std::unique_ptr<TBitmap> FMeasure;
  TktxPopupForm* FCompletionForm = nullptr;
  TListBox* FCompletionList = nullptr;
};
