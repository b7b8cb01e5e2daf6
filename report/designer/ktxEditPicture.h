// The picture editor: shows a picture and loads it from a file, copies it
// to or pastes it from the clipboard, or clears it.
#pragma once

#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TktxPictureEditorForm : public TForm {
  RUNTIME_CLASS(TktxPictureEditorForm, TForm)
 public:
  // owner is the designer form.
  explicit TktxPictureEditorForm(TComponent* owner);

  void FormShow(TObject* sender);
  void LoadBClick(TObject* sender);
  void CopyBClick(TObject* sender);
  void PasteBClick(TObject* sender);
  void ClearBClick(TObject* sender);
  void OkBClick(TObject* sender);
  void CancelBClick(TObject* sender);
  // Shows the picture's size (or "empty") and stretches a picture larger
  // than the image control.
  void RefreshView();

  TToolBar* ToolBar = nullptr;
  TToolButton* LoadB = nullptr;
  TToolButton* CopyB = nullptr;
  TToolButton* PasteB = nullptr;
  TToolButton* ClearB = nullptr;
  TToolButton* CancelB = nullptr;
  TToolButton* OkB = nullptr;
  TScrollBox* Box = nullptr;
  // The edited picture: the caller puts it in before showing and takes it
  // after OK.
  TImage* Image = nullptr;
  TStatusBar* StatusBar = nullptr;
};
