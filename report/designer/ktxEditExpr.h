// The expression editor: a one-line memo and the data tree, from which a
// double-click or a drop inserts a field, a variable or a function call.
#pragma once

#include <memory>

#include "platform/ui/Buttons.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TktxDataTreeForm;
class TktxReport;

class TktxExprEditorForm : public TForm {
  RUNTIME_CLASS(TktxExprEditorForm, TForm)
 public:
  // owner is the designer form.
  explicit TktxExprEditorForm(TComponent* owner);

  // Runs the dialog on expr: the edited text on OK, an empty text on
  // Cancel.
  static AnsiString Execute(TComponent* owner, const AnsiString& expr);
  // Shows this form modally on expr, as Execute does.
  AnsiString Edit(const AnsiString& expr);

  void FormShow(TObject* sender);
  void FormHide(TObject* sender);
  void FormResize(TObject* sender);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void ExprMemoDragOver(TObject* sender, TObject* source, Integer x, Integer y, TDragState state,
                        bool& accept);
  void ExprMemoDragDrop(TObject* sender, TObject* source, Integer x, Integer y);
  // Replaces the memo's selection by the data tree's text.
  void InsertFromDataTree();

  TPanel* Panel = nullptr;
  TPanel* Panel2 = nullptr;
  TLabel* ExprL = nullptr;
  TSplitter* Splitter1 = nullptr;
  TMemo* ExprMemo = nullptr;
  TPanel* Panel1 = nullptr;
  TButton* OkB = nullptr;
  TButton* CancelB = nullptr;
  TktxDataTreeForm* DataTree = nullptr;

 private:
  void CreateControls();

  TktxReport* FReport = nullptr;
};
