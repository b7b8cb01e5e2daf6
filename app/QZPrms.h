// The vocabulary forms use to talk to each other: a bag of named values, the
// interface through which a list form hands out its bag, and the routines
// that create a form, place it by the control that asked for it, show it
// modally and release it; and the program's message dialogs.
#pragma once

#include <functional>

#include "platform/runtime/Collections.h"
#include "platform/runtime/Variants.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

class TDataSet;
class TQZEditXo;

class TPrmItem : public TCollectionItem {
  RUNTIME_CLASS(TPrmItem, TCollectionItem)
 public:
  explicit TPrmItem(TCollection* collection) : TCollectionItem(collection) {}
  AnsiString Name;
  Variant Value = Null();
};

// Names compare without regard to case; SetValue never adds a second item
// for a name that is present.
class TPrms : public TCollection {
  RUNTIME_CLASS(TPrms, TCollection)
 public:
  TPrms();
  TPrmItem* Items(Integer index) const;
  // Null when the name is absent.
  void GetValue(const AnsiString& name, Variant& value) const;
  Variant GetValue(const AnsiString& name) const;
  void SetValue(const AnsiString& name, const Variant& value);
};

// A form that owns a bag its callers fill and read (the reference-book
// lists).
class IPrmsHolder {
 public:
  virtual ~IPrmsHolder() = default;
  virtual TPrms* GetPrms() = 0;
};

// How a form is placed by the control that opened it.
enum class TPlacement : Byte { Centre = 0, Right = 1, AsDesigned = 2 };

void PlaceFormNearControl(TCustomForm* form, TPlacement placement, TControl* nearControl);

// Creates the form into reference; its bag when it holds one, else nullptr.
// The caller shows and releases the form.
template <typename TFormClass>
TPrms* CreateFormPrms(TFormClass*& reference) {
  Application->CreateForm(reference);
  auto* holder = dynamic_cast<IPrmsHolder*>(reference);
  return holder ? holder->GetPrms() : nullptr;
}

// Creates a card, places it, hands it prms (kept by the caller) while it is
// shown modally, releases it and returns the modal result.
template <typename TFormClass>
Integer ShowFormNearControl(TFormClass*& reference, TPlacement placement, TControl* nearControl,
                            TPrms* prms) {
  Application->CreateForm(reference);
  TFormClass* form = reference;
  Integer result = mrNone;
  TryFinally(
      [&] {
        PlaceFormNearControl(form, placement, nearControl);
        form->Prms = prms;
        result = form->ShowModal();
      },
      [&] {
        form->Prms = nullptr;
        form->Release();
      });
  return result;
}

// The report preview: shows the template name modally and answers the
// modal result. The preview form's unit installs it.
extern std::function<Integer(const AnsiString& name, Integer tag)> ReportPreview;

// Shows the preview of report name; a given dataset keeps its controls
// disabled and its position while the preview runs.
Integer ShowReport(const AnsiString& name, Integer tag, TDataSet* dataSet);

enum class TDefaultButton : Byte { Yes = 0, No = 1, Third = 2 };

void ShowInfoDialog(const AnsiString& text1, const AnsiString& text2, const AnsiString& text3,
                    TControl* nearControl);
// Shows message (from after "Exception 1." when it holds that marker); once
// the dialog is closed, a given error is written to the error log.
void ShowErrorDialog(const AnsiString& message, const Exception* error);
// Whether a card's required text holds more than blanks; if not, the error
// dialog names the editor's caption and the editor takes the focus, so that
// the card saves nothing and the user fills the field in.
bool RequiredTextGiven(TQZEditXo* editor);
bool ConfirmDialog(const AnsiString& text1, const AnsiString& text2, const AnsiString& text3,
                   TDefaultButton defaultButton, TPlacement placement, TControl* nearControl);

// The text ShowErrorDialog shows for message.
AnsiString ErrorDialogText(const AnsiString& message);
