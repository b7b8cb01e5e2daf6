// The debugger's watch list: a tool window with watch expressions, each
// with a check box that enables it, showing the value of every enabled
// expression while the report script is stopped in the debugger.
#pragma once

#include <memory>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListBoxes.h"

class TmvScript;

class TktxWatchForm : public TForm {
  RUNTIME_CLASS(TktxWatchForm, TForm)
 public:
  // owner is the designer form.
  explicit TktxWatchForm(TComponent* owner);
  ~TktxWatchForm() override;

  // Rebuilds the visible list from WatchItems.
  void UpdateList();

  void FormShow(TObject* sender);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
  // Every close request is refused: the designer shows and hides the
  // window.
  void FormCloseQuery(TObject* sender, bool& canClose);
  void AddBClick(TObject* sender);
  void DeleteBClick(TObject* sender);
  // Also the list's double-click.
  void EditBClick(TObject* sender);
  void WatchLBClickCheck(TObject* sender);

  // Whether the watch at index is enabled, and setting it.
  bool WatchEnabled(Integer index) const;
  void SetWatchEnabled(Integer index, bool value);

  // One entry per watch: the expression, with the attached object 1 when
  // the watch is enabled and nil (0) when it is not.
  std::unique_ptr<TStringList> WatchItems;
  TmvScript* Script = nullptr;
  // The report's error list: what the watches' evaluation adds to it is
  // taken out again.
  TStringList* Errors = nullptr;
  // Set while the report runs under the designer's debugger.
  bool DebugActive = false;

  TToolBar* ToolBar = nullptr;
  TToolButton* AddB = nullptr;
  TToolButton* DeleteB = nullptr;
  TToolButton* EditB = nullptr;
  TCheckListBox* WatchLB = nullptr;

 private:
  void CreateControls();
  AnsiString WatchValue(const AnsiString& expression) const;
  // The expression typed into an evaluate window in watch mode; false when
  // it was cancelled.
  bool AskExpression(AnsiString& expression);
};
