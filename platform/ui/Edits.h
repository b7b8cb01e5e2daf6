// The edit controls: TCustomEdit (a single- or multi-line text editor drawn
// by the control itself, with caret, selection, scrolling, clipboard and a
// one-step undo, answering the edit messages EM_* and WM_CUT/COPY/PASTE/
// CLEAR/UNDO), TEdit, and TCustomMemo/TMemo with Lines, scroll bars and word
// wrap.
//
// Positions are 0-based character indices into the text, which a multi-line
// edit keeps with CR LF line breaks. The edit's own behaviour (what a key, a
// character or a mouse press does to the text) runs in DefaultHandler, after
// KeyDown/KeyPress and the mouse events had their say, so a descendant or an
// event handler that clears the key keeps it from the edit.
//
// How the edit behaves is read from its window style, as CreateParams builds
// it: ES_MULTILINE, ES_PASSWORD, ES_UPPERCASE/ES_LOWERCASE, ES_READONLY,
// ES_NUMBER, ES_AUTOHSCROLL (a multi-line edit without it wraps words),
// ES_CENTER/ES_RIGHT. Changing a property that is part of the style recreates
// the window.
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Strings.h"
#include "platform/ui/Controls.h"

// Edit window styles.
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;

// Notification codes an edit sends its parent in WM_COMMAND (high word of
// WParam; LParam is the edit's window).
constexpr Word EN_SETFOCUS = 0x0100;
constexpr Word EN_KILLFOCUS = 0x0200;
constexpr Word EN_CHANGE = 0x0300;
constexpr Word EN_MAXTEXT = 0x0501;

// EM_SETMARGINS flags.
constexpr WPARAM EC_LEFTMARGIN = 0x0001;
constexpr WPARAM EC_RIGHTMARGIN = 0x0002;
constexpr WPARAM EC_USEFONTINFO = 0xFFFF;

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
using enum TEditCharCase;
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
using enum TScrollStyle;

class TCustomEdit : public TWinControl {
  RUNTIME_CLASS(TCustomEdit, TWinControl)
 public:
  explicit TCustomEdit(TComponent* owner);
  ~TCustomEdit() override;

  // --- selection and caret ----------------------------------------------------
  Integer SelStart() const;
  // Puts the caret at value with nothing selected.
  void SetSelStart(Integer value);
  Integer SelLength() const;
  // Selects value characters from SelStart.
  void SetSelLength(Integer value);
  AnsiString SelText() const;
  // Replaces the selection (EM_REPLACESEL, undoable).
  void SetSelText(const AnsiString& value);
  void SelectAll();
  void ClearSelection();
  // The caret: X the column, Y the line (of the displayed lines).
  TPoint CaretPos() const;
  void SetCaretPos(const TPoint& value);

  // --- Unicode text -------------------------------------------------------------
  // The text as UTF-16. A Unicode edit (SetUnicode) keeps every character,
  // those its code page lacks too (its Text, the window's 8-bit text, shows
  // them as '?'); any other edit gives its Text converted.
  WideString WideText() const;
  // Sets the text as the window's text is set (the caret to the start,
  // Modified and undo cleared); a Unicode edit keeps every character.
  void SetWideText(const WideString& value);
  bool IsUnicode() const override { return FUnicode; }

  // --- clipboard and undo -----------------------------------------------------
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void Undo();
  void ClearUndo();
  bool CanUndo() const;
  virtual void Clear();

  // --- properties ---------------------------------------------------------------
  bool Modified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }
  // 0: no limit. Limits what the user types and pastes; Text set by code is
  // not cut.
  Integer MaxLength() const { return FMaxLength; }
  virtual void SetMaxLength(Integer value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  char PasswordChar() const { return FPasswordChar; }
  virtual void SetPasswordChar(char value);
  TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase value);
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool value) { FAutoSelect = value; }
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  bool NumbersOnly() const { return FNumbersOnly; }
  void SetNumbersOnly(bool value);
  void SetAutoSize(bool value) override;

  // The formatting rectangle: where the text is laid out, in client
  // coordinates (EM_GETRECT / EM_SETRECT).
  TRect FormattingRect();
  // Number of displayed lines and the first one shown.
  Integer LineCount();
  Integer TopLine() const { return FTopLine; }

  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;
  void PaintWindow(QPainter* painter) override;
  void DoEnter() override;
  void Resize() override;
  AnsiString GetText() const override;
  void SetTextValue(const AnsiString& value) override;
  // Makes the edit keep UTF-16 text: typed, pasted and set characters that
  // the code page lacks stay what they are.
  void SetUnicode(bool value);

  // Fires OnChange; runs after every change of the text.
  virtual void Change();
  // Sets the height from the font when AutoSize is on.
  virtual void AdjustHeight();
  // The window style the edit behaves by (the window's, or what
  // CreateParams would give before the window exists).
  DWORD EditStyle() const;
  bool IsMultiLine() const { return (EditStyle() & ES_MULTILINE) != 0; }

  // Replaces [start, end) by text as the user's input does: limited by
  // MaxLength, converted by CharCase, the caret after the new text. Answers
  // false when nothing could be inserted. Marks the edit Modified.
  bool ReplaceText(Integer start, Integer end, const AnsiString& text, bool canUndo,
                   bool typing = false);
  // The same with UTF-16 text (its characters kept by a Unicode edit).
  bool ReplaceWideText(Integer start, Integer end, const WideString& text, bool canUndo,
                       bool typing = false);
  // Sets anchor and caret (clipped to the text), scrolls the caret into view
  // and repaints.
  void SetSelection(Integer anchor, Integer caret);
  Integer SelAnchor() const { return FAnchor; }
  Integer SelCaret() const { return FCaret; }
  // The text as it is shown (password characters in place of the text).
  AnsiString DisplayText() const;
  // The character index nearest to a client point.
  Integer CharFromPos(const TPoint& p);
  // The client point of a character's top left.
  TPoint PosFromChar(Integer index);
  void ScrollCaret();
  // Sets the text without touching Modified, undo or the caret and sends the
  // change notifications (used by descendants that keep the caret).
  void SetEditBuffer(const AnsiString& value);
  // The window text as it is (WM_SETTEXT): caret to the start, Modified and
  // undo cleared, change notifications sent.
  void SetWindowText(const AnsiString& value);
  AnsiString ConvertCase(const AnsiString& s) const;
  // Takes a snapshot for Undo; a typing run keeps the snapshot of its start.
  void SaveUndo(bool typing);
  void InvalidateLayout();
  // The text notifications of a change: the parent's WM_COMMAND EN_CHANGE,
  // then Change.
  void TextChanged();
  // Native handling of keys, characters and mouse presses.
  virtual void EditKeyDown(Word key, TShiftState shift);
  virtual void EditChar(char ch);
  // Sounds the refusal of a key.
  static void Beep();

  bool FWantReturns = true;
  bool FWantTabs = false;
  bool FWordWrap = true;
  TScrollStyle FScrollBars = ssNone;

 private:
  struct TLine {
    Integer Start = 0;
    Integer Length = 0;
  };
  struct TUndo {
    AnsiString Text;
    WideString Wide;
    Integer Anchor = 0;
    Integer Caret = 0;
  };

  // Stores a new text: the 8-bit text and, in a Unicode edit, its UTF-16
  // twin (one unit per byte).
  void StoreText(const AnsiString& text, const WideString& wide);
  // The shown characters (password characters in place of the text), one
  // UTF-16 unit per character.
  WideString ShownText() const;
  // The window's text set by the text or by its UTF-16 form.
  void AssignWindowText(const AnsiString& text, const WideString& wide);
  // A character the code page lacks, typed into a Unicode edit: the window
  // layer hears '?' and the edit types the character.
  void TypeWideChar(TMessage& message);
  // Types a character over the selection (refused by a read-only edit, and
  // by a numbers-only edit unless it is a digit).
  void TypeCharacter(char16_t ch);
  void CopySelection();

  void Layout();
  const std::vector<TLine>& Lines();
  Integer LineOfChar(Integer index);
  Integer LineHeight() const;
  Integer VisibleLineCount();
  // Pixel offset of a column within a displayed line (tabs expanded).
  Integer XInLine(Integer line, Integer column);
  Integer LineWidth(Integer line);
  Integer AlignOffset(Integer line);
  Integer ColumnFromX(Integer line, Integer x);
  TRect DefaultRect();
  void UpdateScrollBars();
  void UpdateCaret();
  void ScrollLines(Integer lines);
  void ScrollMessage(TMessage& message, bool vertical);
  Integer WordStart(Integer index) const;
  Integer WordEnd(Integer index) const;
  Integer BreakLengthBefore(Integer index) const;
  void HandleMouse(TMessage& message);
  void GetTextMessage(TMessage& message);
  void GetLineMessage(TMessage& message);

  Integer FAnchor = 0;
  Integer FCaret = 0;
  Integer FMaxLength = 0;
  bool FReadOnly = false;
  // The read-only state of the window (EM_SETREADONLY), which ReadOnly sets.
  bool FEditReadOnly = false;
  char FPasswordChar = 0;
  TEditCharCase FCharCase = ecNormal;
  bool FAutoSelect = true;
  bool FHideSelection = true;
  TBorderStyle FBorderStyle = bsSingle;
  bool FNumbersOnly = false;
  bool FModified = false;
  TRect FRect;
  bool FRectSet = false;
  Integer FLeftMargin = 1;
  Integer FRightMargin = 1;
  Integer FScrollX = 0;
  Integer FTopLine = 0;
  std::vector<TLine> FLines;
  bool FLayoutValid = false;
  std::unique_ptr<TUndo> FUndo;
  bool FUnicode = false;
  // In a Unicode edit: FText's characters as UTF-16 units, one per byte.
  WideString FWide;
  // The character that TypeWideChar hands on to the edit's own typing.
  char16_t FParkedChar = 0;
  bool FTypingRun = false;
  bool FMouseSelecting = false;
  std::unique_ptr<TControlCanvas> FCanvas;
};

class TEdit : public TCustomEdit {
  RUNTIME_CLASS(TEdit, TCustomEdit)
 public:
  using TCustomEdit::TCustomEdit;
};

class TCustomMemo;

// The lines of a memo: one string per line of its text (the line breaks of
// the text, not the wrapping).
class TMemoStrings : public TStrings {
  RUNTIME_CLASS(TMemoStrings, TStrings)
 public:
  explicit TMemoStrings(TCustomMemo* memo) : FMemo(memo) {}
  void Clear() override;
  void Delete(Integer index) override;
  void Insert(Integer index, const AnsiString& s) override;

 protected:
  AnsiString Get(Integer index) const override;
  Integer GetCount() const override;
  void Put(Integer index, const AnsiString& s) override;
  AnsiString GetTextStr() const override;
  void SetTextStr(const AnsiString& value) override;

 private:
  // The lines of the memo's text and the text made of lines again.
  std::vector<AnsiString> Split() const;
  void Join(const std::vector<AnsiString>& lines);
  TCustomMemo* FMemo;
};

class TCustomMemo : public TCustomEdit {
  RUNTIME_CLASS(TCustomMemo, TCustomEdit)
 public:
  explicit TCustomMemo(TComponent* owner);
  ~TCustomMemo() override;

  TStrings* Lines() const { return FLines.get(); }
  void SetLines(TStrings* value) { FLines->Assign(value); }
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool value) { FWantReturns = value; }
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool value) { FWantTabs = value; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void Dispatch(TMessage& message) override;
  void KeyPress(char& key) override;

 private:
  std::unique_ptr<TMemoStrings> FLines;
};

class TMemo : public TCustomMemo {
  RUNTIME_CLASS(TMemo, TCustomMemo)
 public:
  using TCustomMemo::TCustomMemo;
};
