// The frame editor: which sides of a border are drawn, the style, colour
// and width of one side line or of all of them, and the drop shadow.
#pragma once

#include <memory>

#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TktxFrame;
class TktxFrameLine;

class TktxFrameEditorForm : public TForm {
  RUNTIME_CLASS(TktxFrameEditorForm, TForm)
 public:
  // What a click does, by the control's tag (and the pop-ups' call-backs).
  enum TTag : Integer {
    tgLine = 0,
    tgTop = 1,
    tgBottom = 2,
    tgLeft = 3,
    tgRight = 4,
    tgAll = 5,
    tgNone = 6,
    tgColor = 7,
    tgStyle = 8,
    tgWidth = 9,
    tgShadow = 10,
    tgShadowColor = 11,
    tgShadowWidth = 12,
    tgColorChosen = 70,
    tgStyleChosen = 80,
    tgShadowColorChosen = 110
  };

  // owner is the designer form.
  explicit TktxFrameEditorForm(TComponent* owner);
  ~TktxFrameEditorForm() override;

  void FormShow(TObject* sender);
  // Every control's click, dispatched on its tag.
  void BClick(TObject* sender);
  // The call-backs of the pop-ups, with the chosen colour or style.
  void ColorChosen(Integer tag, TColor color);
  void StyleChosen(Integer style);
  // The line the controls edit now.
  TktxFrameLine* EditedLine() const;

  // The edited frame: copy one in before showing and out after OK.
  std::unique_ptr<TktxFrame> Frame;
  TToolButton* FrameTopB = nullptr;
  TToolButton* FrameBottomB = nullptr;
  TToolButton* FrameLeftB = nullptr;
  TToolButton* FrameRightB = nullptr;
  TToolButton* FrameAllB = nullptr;
  TToolButton* FrameNoB = nullptr;
  TToolButton* FrameColorB = nullptr;
  TToolButton* FrameStyleB = nullptr;
  TComboBox* FrameWidthCB = nullptr;
  TToolButton* ShadowB = nullptr;
  TToolButton* ShadowColorB = nullptr;
  TComboBox* ShadowWidthCB = nullptr;
  TComboBox* FrameLineCB = nullptr;
  // The captions of the frame, line style and shadow rows and of the line
  // being edited.
  TLabel *FrameL = nullptr, *LineL = nullptr, *ShadowL = nullptr, *FLineL = nullptr;
  TButton* OkB = nullptr;
  TButton* CancelB = nullptr;

 private:
  void CreateControls();
  void RefreshControls();
  TktxFrameLine* LineAt(Integer entry) const;
  void TakeTypedWidths();
  void OpenColorPopup(TControl* anchor, Integer tag);

  // The line entry and the widths the last refresh showed.
  Integer FShownLine = 1;
  AnsiString FShownWidth, FShownShadowWidth;
};
