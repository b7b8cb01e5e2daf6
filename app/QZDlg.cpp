/*
 * Builds the message window in code and adapts it when it is shown. The constructor ties each
 * button to an action whose handler sets the modal result. Kind, Focus and the texts must be
 * filled before showing, because FormShow reads them then: it sets the captions, picks the
 * buttons, lets FitText enlarge the window and places the focus last. Closing frees the form, so
 * nothing FormShow changed is undone.
 */
#include "app/QZDlg.h"

#include <algorithm>

#include "platform/ui/DrawText.h"
#include "platform/ui/Messages.h"

TQZDlgForm* QZDlgForm = nullptr;

TQZDlgForm::TQZDlgForm(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsDialog);
  SetBorderIcons({biSystemMenu});
  SetBorderWidth(3);
  SetClientWidth(388);
  SetClientHeight(108);
  SetColor(clBtnFace);
  Font()->SetName("Verdana");
  Font()->SetSize(8);
  Font()->SetCharset(RUSSIAN_CHARSET);

  alOkCancel = new TActionList(this);
  aYes = MakeAction("Да"_a, [this](TObject* s) { aYesExecute(s); });
  aNo = MakeAction("Нет"_a, [this](TObject* s) { aNoExecute(s); });
  aNo->SetShortCut(ShortCut(VK_ESCAPE, {}));
  aReady = MakeAction("Отмена"_a, [this](TObject* s) { aReadyExecute(s); });

  pEnd = new TPanel(this);
  pEnd->SetParent(this);
  pEnd->SetAlign(alBottom);
  pEnd->SetHeight(34);
  pEnd->SetBevelOuter(bvNone);
  pEnd->SetCaption("");
  // bReady spans 150 to 231 and so overlaps bYes (105 to 186) and bNo (206 to 287); this works
  // because FormShow shows either the pair or bReady alone.
  bYes = MakeButton(105, aYes, 0);
  bNo = MakeButton(206, aNo, 1);
  bReady = MakeButton(150, aReady, 2);

  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetAlign(alClient);
  Panel1->SetCaption("");
  // The tops start at FitText's kMargin and step by 19, a label's 13 plus kLineGap's 6, so lines
  // that do not wrap stay where they are.
  lText1 = MakeLabel(8);
  lText2 = MakeLabel(27);
  lText3 = MakeLabel(46);

  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

TAction* TQZDlgForm::MakeAction(const AnsiString& caption, TNotifyEvent onExecute) {
  auto* action = new TAction(this);
  action->SetActionList(alOkCancel);
  action->SetCaption(caption);
  action->OnExecute = std::move(onExecute);
  return action;
}

TButton* TQZDlgForm::MakeButton(Integer left, TAction* action, Integer tabOrder) {
  auto* button = new TButton(this);
  button->SetParent(pEnd);
  button->SetBounds(left, 6, 81, 25);
  button->SetAnchors({akTop, akRight});
  button->SetAction(action);
  button->SetTabOrder(tabOrder);
  return button;
}

TLabel* TQZDlgForm::MakeLabel(Integer top) {
  auto* label = new TLabel(this);
  label->SetParent(Panel1);
  label->SetAutoSize(false);
  label->SetBounds(6, top, 370, 13);
  label->SetAlignment(taCenter);
  label->SetLayout(tlCenter);
  label->SetWordWrap(true);
  return label;
}

void TQZDlgForm::FormShow(TObject*) {
  lText1->SetCaption(Text1);
  lText2->SetCaption(Text2);
  lText3->SetCaption(Text3);
  // A single message fills the panel; the empty lines' labels go, or they
  // would paint over its wrapped lines.
  if (Text1.empty() && Text3.empty()) {
    lText2->SetAlign(alClient);
    lText1->SetVisible(false);
    lText3->SetVisible(false);
  }

  switch (Kind) {
    case TQZDlgKind::Question:
      bYes->SetVisible(true);
      bNo->SetVisible(true);
      bReady->SetVisible(false);
      break;
    case TQZDlgKind::Info:
      aReady->SetCaption("Закрыть"_a);
      aReady->SetHint("Закрыть"_a);
      [[fallthrough]];
    case TQZDlgKind::Error:
      bYes->SetVisible(false);
      bNo->SetVisible(false);
      bReady->SetVisible(true);
      break;
  }

  FitText();

  // A button the kind hides cannot take the focus.
  TButton* focused[] = {bYes, bNo, bReady};
  // Focus serves as an index, so the array must keep the order of TQZDlgFocus; a value past its
  // end sets no focus.
  auto index = static_cast<size_t>(Focus);
  if (index < std::size(focused) && focused[index]->Visible())
    SetActiveControl(focused[index]);
}

namespace {

// The height of the label's caption wrapped within width.
Integer WrappedHeight(TLabel* label, Integer width) {
  TCanvas* canvas = MeasureCanvas();
  canvas->Font()->Assign(label->Font());
  TRect r = Rect(0, 0, width, 0);
  DrawText(canvas, label->Caption(), -1, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  return r.Height();
}

}  // namespace

void TQZDlgForm::FitText() {
  constexpr Integer kMargin = 8;
  constexpr Integer kLineGap = 6;
  Integer needed = 0;
  if (lText2->Align() == alClient) {
    needed = WrappedHeight(lText2, Panel1->ClientWidth()) + 2 * kMargin;
  } else {
    // Each line's label as tall as its wrapped text, one below the other.
    Integer top = kMargin;
    for (TLabel* label : {lText1, lText2, lText3}) {
      const Integer height = std::max(label->Height(), WrappedHeight(label, label->Width()));
      label->SetBounds(label->Left(), top, label->Width(), height);
      top += height + kLineGap;
    }
    // top already lies one gap below the last label, so that gap is taken back: three labels 13
    // high leave it at 65, and 65 - 6 + 8 = 67.
    needed = top - kLineGap + kMargin;
  }
  // Never past the screen's work area: a longer text is cut, the buttons stay.
  const TRect area = Screen->WorkAreaRect();
  // A panel 74 high that needs 120 lacks 46, and the window gets that much if the screen has it to
  // spare. Text that already fits gives zero or less, and the window never shrinks.
  const Integer grow = std::min(needed - Panel1->ClientHeight(), area.Height() - Height());
  if (grow <= 0)
    return;
  // The window grows about its middle, so that it stays where it was placed.
  const Integer height = Height() + grow;
  // Half the growth goes above: a Top of 300 with grow 46 becomes 277. The upper bound cannot fall
  // below area.Top, since grow was capped to keep height within area.Height().
  const Integer top = std::clamp(Top() - grow / 2, area.Top, area.Bottom - height);
  SetBounds(Left(), top, Width(), height);
}

void TQZDlgForm::FormClose(TObject*, TCloseAction& action) {
  action = caFree;
}
