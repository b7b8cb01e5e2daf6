// The tab order editor of a dialog page: the keyboard order of a parent's
// window controls is the order of its child list, which the dialog
// reorders, renumbering the live controls' tab order as it goes.
#pragma once

#include <vector>

#include "platform/ui/Buttons.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/StdCtrls.h"

class TktxComponent;

class TktxTabOrderEditorForm : public TForm {
  RUNTIME_CLASS(TktxTabOrderEditorForm, TForm)
 public:
  // owner is the designer form.
  explicit TktxTabOrderEditorForm(TComponent* owner);

  void FormShow(TObject* sender);
  // Unless the result is OK, the parent's children go back to the order
  // they had when the dialog was shown.
  void FormHide(TObject* sender);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void UpBClick(TObject* sender);
  void DownBClick(TObject* sender);

  // The object whose controls are ordered: the designer's first selected
  // object, else its page.
  TktxComponent* Parent() const { return FParent; }

  TLabel* Label1 = nullptr;
  TListBox* ControlsLB = nullptr;
  TButton* OkB = nullptr;
  TButton* CancelB = nullptr;
  TButton* UpB = nullptr;
  TButton* DownB = nullptr;

 private:
  void CreateControls();
  // Swaps the entries at the two positions, and their objects in the
  // parent's child list; the entry moved stays selected.
  void Exchange(Integer from, Integer to);
  void Renumber();

  TktxComponent* FParent = nullptr;
  std::vector<TktxComponent*> FSavedOrder;
};
