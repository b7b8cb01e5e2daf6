// The editor of the named database connections that reports refer to by
// name: kept in the registry under the engine's key, sub-key "Connections",
// for the whole machine ("System") or for the current user ("User").
#pragma once

#include <memory>

#include "platform/runtime/Registry.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListViews.h"

class TktxConnectionItemEdit;
class TktxReport;

class TktxConnEditorForm : public TForm {
  RUNTIME_CLASS(TktxConnEditorForm, TForm)
 public:
  explicit TktxConnEditorForm(TComponent* owner);

  // Localizes and fills the list from both registry roots.
  void FormShow(TObject* sender);
  // Closed with OK, both roots' "Connections" keys are written anew from
  // the list.
  void FormHide(TObject* sender);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void NewBClick(TObject* sender);
  void EditBClick(TObject* sender);
  void DeleteBClick(TObject* sender);
  void OKBClick(TObject* sender);
  void TestBClick(TObject* sender);

  // The report whose connection-string builder the item dialog uses.
  TktxReport* Report = nullptr;
  TListView* ConnLV = nullptr;
  TButton* NewB = nullptr;
  TButton* EditB = nullptr;
  TButton* DeleteB = nullptr;
  TButton* TestB = nullptr;
  TButton* OKB = nullptr;

 private:
  void CreateControls();
  // The item dialog, offering only the kinds of connection that can be
  // kept.
  std::unique_ptr<TktxConnectionItemEdit> MakeItemDialog();
  void AddItems(HKEY root, const AnsiString& kind);
  void SaveItems(HKEY root, const AnsiString& kind);
  void SetItem(TListItem* item, const AnsiString& name, const AnsiString& kind,
               const AnsiString& connection);
};
