/*
 * Builds a small dialog around one image control and a toolbar. The caller places a picture in
 * Image, shows the form and reads Image back after mrOk; the buttons work directly on Image, so a
 * cancelled dialog has to be discarded by the caller rather than undone here. Loading, pasting and
 * clearing end in RefreshView, which brings the status bar and the stretch setting in line with
 * the new picture.
 */
#include "report/designer/ktxEditPicture.h"

#include "platform/runtime/Format.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxrcDesgnTools.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"

TktxPictureEditorForm::TktxPictureEditorForm(TComponent* owner) : TForm(owner) {
  ktxAddToolWindowTexts();
  SetBounds(Left(), Top(), 400, 320);
  SetCaption(GetResourceString(4000));
  SetKeyPreview(true);

  ToolBar = new TToolBar(this);
  ToolBar->SetParent(this);
  ToolBar->SetAlign(alTop);
  ToolBar->SetFlat(true);
  // Takes the handler as a member pointer, so one lambda can wire buttons to different methods;
  // the click closure keeps its own copy of the pointer.
  auto button = [this](const AnsiString& caption, Integer hint, Integer image,
                       void (TktxPictureEditorForm::*click)(TObject*)) {
    auto* b = new TToolButton(this);
    b->SetParent(ToolBar);
    b->SetCaption(caption);
    b->SetHint(GetResourceString(hint));
    b->SetImageIndex(image);
    b->OnClick = [this, click](TObject* sender) { (this->*click)(sender); };
    return b;
  };
  LoadB = button("Load", 4001, 1, &TktxPictureEditorForm::LoadBClick);
  CopyB = button("Copy", 4002, 6, &TktxPictureEditorForm::CopyBClick);
  PasteB = button("Paste", 4003, 7, &TktxPictureEditorForm::PasteBClick);
  ClearB = button("Clear", 4004, 82, &TktxPictureEditorForm::ClearBClick);
  CancelB = button("Cancel", 2, 55, &TktxPictureEditorForm::CancelBClick);
  OkB = button("OK", 1, 56, &TktxPictureEditorForm::OkBClick);

  StatusBar = new TStatusBar(this);
  StatusBar->SetParent(this);
  StatusBar->SetAlign(alBottom);
  // RefreshView writes to panel 0, so this panel has to exist before the form is shown.
  StatusBar->Panels()->Add()->SetWidth(50);

  Box = new TScrollBox(this);
  Box->SetParent(this);
  Box->SetAlign(alClient);
  Box->SetBorderStyle(bsNone);
  Box->SetColor(clWindow);
  Image = new TImage(this);
  Image->SetParent(Box);
  Image->SetAlign(alClient);
  Image->SetCenter(true);

  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnKeyDown = [this](TObject*, Word& key, TShiftState) {
    if (key == VK_F1)
      GetResources()->Help(this);
  };
}

// The view is refreshed here and not in the constructor because the caller assigns the picture
// between the two.
void TktxPictureEditorForm::FormShow(TObject*) {
  ToolBar->SetImages(GetResources()->GetDesignerImages());
  RefreshView();
}

void TktxPictureEditorForm::RefreshView() {
  TPicture* picture = Image->Picture();
  const TGraphic* graphic = picture->Graphic();
  // A missing graphic and one without content are treated alike; returning here also avoids asking
  // an empty picture for its size.
  if (!graphic || graphic->Empty()) {
    StatusBar->Panels()->Items(0)->SetText(GetResources()->Get("piEmpty"));
    Image->SetStretch(false);
    return;
  }
  StatusBar->Panels()->Items(0)->SetText(Format("%d x %d", {picture->Width(), picture->Height()}));
  // One side being too large is enough: in a 380 x 200 control an 800 x 20 picture is stretched,
  // while a 32 x 32 icon keeps its size and is centred.
  Image->SetStretch(picture->Width() > Image->Width() || picture->Height() > Image->Height());
}

void TktxPictureEditorForm::LoadBClick(TObject*) {
  TOpenDialog dialog(this);
  dialog.SetOptions({});
  dialog.SetFilter(GetResources()->Get("ftPictures") +
                   " (*.bmp *.jpg *.png *.ico *.wmf *.emf)|*.bmp;*.jpg;*.png;*.ico;*.wmf;*.emf|" +
                   GetResources()->Get("ftAllFiles") + "|*.*");
  if (dialog.Execute())
    Image->Picture()->LoadFromFile(dialog.FileName());
  RefreshView();
}

void TktxPictureEditorForm::CopyBClick(TObject*) {
  Clipboard()->Assign(Image->Picture());
}

void TktxPictureEditorForm::PasteBClick(TObject*) {
  TClipboard* clipboard = Clipboard();
  // The formats are tested first, so clipboard text leads to the message and leaves the current
  // picture untouched.
  if (clipboard->HasFormat(CF_BITMAP) || clipboard->HasFormat(CF_METAFILEPICT) ||
      clipboard->HasFormat(CF_PICTURE)) {
    Image->Picture()->Assign(clipboard);
    RefreshView();
  } else {
    ShowMessage(GetResources()->Get("erInvalidImg"));
  }
}

void TktxPictureEditorForm::ClearBClick(TObject*) {
  Image->Picture()->Assign(nullptr);
  RefreshView();
}

void TktxPictureEditorForm::OkBClick(TObject*) {
  SetModalResult(mrOk);
}

void TktxPictureEditorForm::CancelBClick(TObject*) {
  SetModalResult(mrCancel);
}
