#include "FormLayoutCheck.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>

#include <functional>

#include "RenderHelper.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Themes.h"

namespace {

// The desktop's title bar: a bold 8-point sans title between the window's
// icon on the left and its three buttons on the right, with the window
// manager's margins (measured: a 178-pixel window elides a 90-pixel title,
// a 549-pixel one a 434-pixel title, which the window manager's own text
// drawing makes some 4 % wider than it measures here).
constexpr int kTitleBarExtras = 110;
constexpr double kTitleTextWidening = 1.05;

std::string Utf8Of(const AnsiString& text) {
  return ToQString(text).toStdString();
}

std::string Describe(const TRect& r) {
  return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + ")-(" +
         std::to_string(r.Right) + "," + std::to_string(r.Bottom) + ")";
}

std::string NameOf(const TControl* control) {
  const AnsiString name = control->Name();
  return name.empty() ? std::string(control->ClassName()) : std::string(name);
}

// The size of the control's caption in its own font (accelerator marks
// left out, lines broken within width when wrap is set).
TSize CaptionSize(TControl* control, Integer width, bool wrap) {
  TCanvas* canvas = MeasureCanvas();
  canvas->Font()->Assign(control->Font());
  TRect r = Rect(0, 0, width, 0);
  DrawText(canvas, control->Caption(), -1, r,
           DT_CALCRECT | DT_EXPANDTABS | (wrap ? Cardinal(DT_WORDBREAK) : Cardinal(DT_SINGLELINE)));
  return TSize{r.Width(), r.Height()};
}

int TitleWidth(const AnsiString& caption) {
  QFont font("DejaVu Sans");
  font.setPixelSize(11);
  font.setBold(true);
  return int(QFontMetrics(font).horizontalAdvance(ToQString(caption)) * kTitleTextWidening);
}

// The room a caption has inside its control, or -1 when the control shows
// no caption of its own.
Integer CaptionRoom(TControl* control) {
  if (auto* check = dynamic_cast<TCheckBox*>(control))
    return check->Width() - ThemedCheckBoxSize().cx - 4;
  if (auto* radio = dynamic_cast<TRadioButton*>(control))
    return radio->Width() - ThemedCheckBoxSize().cx - 4;
  if (dynamic_cast<TButton*>(control))
    return control->Width() - 10;
  if (dynamic_cast<TCustomGroupBox*>(control))
    return control->Width() - 16;
  if (auto* panel = dynamic_cast<TCustomPanel*>(control)) {
    const Integer bevels = (panel->BevelOuter() != bvNone) + (panel->BevelInner() != bvNone);
    return panel->Width() - 2 * (bevels * panel->BevelWidth() + panel->BorderWidth());
  }
  if (auto* speed = dynamic_cast<TSpeedButton*>(control))
    return speed->Glyph()->Empty() ? speed->Width() - 4 : -1;
  return -1;
}

class TLayoutWalker {
 public:
  std::vector<std::string> Faults;

  void WalkForm(TCustomForm* form) {
    if (form->BorderStyle() != bsNone && !form->Parent() && !form->Caption().empty() &&
        TitleWidth(form->Caption()) + kTitleBarExtras > form->Width())
      Fault(form, "the title bar cuts the title \"" + Utf8Of(form->Caption()) + "\"");
    Walk(form);
  }

 private:
  void Fault(const TControl* control, const std::string& what) {
    Faults.push_back(NameOf(control) + ": " + what);
  }

  void Walk(TWinControl* parent) {
    const TRect client = parent->ClientRect();
    std::vector<TControl*> shown;
    for (Integer i = 0; i < parent->ControlCount(); ++i) {
      TControl* control = parent->Controls(i);
      if (!control->Visible())
        continue;
      shown.push_back(control);
      CheckInside(control, client, parent);
      CheckCaption(control);
      if (auto* bar = dynamic_cast<TToolBar*>(control))
        CheckToolButtons(bar);
      auto* window = dynamic_cast<TWinControl*>(control);
      if (window && !dynamic_cast<TCustomComboBox*>(window))
        Walk(window);
    }
    CheckOverlaps(shown);
  }

  // A scroll box scrolls to what lies beyond its edge, and a dock bar cuts
  // the tool bars the user docked into a row too short for them.
  void CheckInside(TControl* control, const TRect& client, TWinControl* parent) {
    if (dynamic_cast<TScrollBox*>(parent) || dynamic_cast<TToolBar*>(control) ||
        (dynamic_cast<TCustomLabel*>(control) && control->Caption().empty()))
      return;
    // Two pixels over the edge cut no more than a frame's line: the cards'
    // editor switches sit so, left of their captions.
    constexpr Integer kSlack = 2;
    const TRect r = control->BoundsRect();
    if (r.Left < client.Left - kSlack || r.Top < client.Top - kSlack ||
        r.Right > client.Right + kSlack || r.Bottom > client.Bottom + kSlack)
      Fault(control,
            "reaches out of " + NameOf(parent) + " " + Describe(r) + " in " + Describe(client));
  }

  // A caption of blanks shows nothing that could be cut (an empty dock
  // site's, as narrow as its border).
  void CheckCaption(TControl* control) {
    if (Trim(control->Caption()).empty())
      return;
    if (auto* label = dynamic_cast<TCustomLabel*>(control)) {
      const TSize text = CaptionSize(label, label->Width(), label->WordWrap());
      if ((!label->WordWrap() && text.cx > label->Width()) ||
          (label->WordWrap() && text.cy > label->Height()))
        Fault(label, "its caption \"" + Utf8Of(label->Caption()) + "\" does not fit");
      return;
    }
    const Integer room = CaptionRoom(control);
    if (room >= 0 && CaptionSize(control, room, false).cx > room)
      Fault(control, "its caption \"" + Utf8Of(control->Caption()) + "\" does not fit");
  }

  void CheckToolButtons(TToolBar* bar) {
    TCustomImageList* images = bar->Images();
    for (Integer i = 0; i < bar->ButtonCount(); ++i) {
      TToolButton* button = bar->Buttons(i);
      if (!button->Visible() || button->Style() == tbsSeparator || button->Style() == tbsDivider)
        continue;
      const bool picture =
          images && button->ImageIndex() >= 0 && button->ImageIndex() < images->Count();
      const bool caption = bar->ShowsCaptionOf(button);
      if (!picture && !caption)
        Fault(button, "a tool button with neither picture nor caption");
    }
  }

  // A transparent label without text shows nothing wherever it lies (an
  // opaque one still paints its face over what lies beneath).
  static bool EmptyLabel(TControl* control) {
    auto* label = dynamic_cast<TCustomLabel*>(control);
    return label && label->Transparent() && label->Caption().empty();
  }

  // Controls that show text or take input must not lie on one another;
  // pictures and frames may.
  static bool Solid(TControl* control) {
    if (EmptyLabel(control))
      return false;
    return dynamic_cast<TCustomLabel*>(control) || dynamic_cast<TButtonControl*>(control) ||
           dynamic_cast<TCustomEdit*>(control) || dynamic_cast<TCustomComboBox*>(control) ||
           dynamic_cast<TCustomListBox*>(control) || dynamic_cast<TCustomGroupBox*>(control);
  }

  void CheckOverlaps(const std::vector<TControl*>& shown) {
    for (std::size_t i = 0; i < shown.size(); ++i)
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        TControl* a = shown[i];
        TControl* b = shown[j];
        if (!Solid(a) || !Solid(b))
          continue;
        const TRect ra = a->BoundsRect(), rb = b->BoundsRect();
        if (ra.Left < rb.Right && rb.Left < ra.Right && ra.Top < rb.Bottom && rb.Top < ra.Bottom)
          Fault(a, "lies over " + NameOf(b));
      }
  }
};

TPageControl* FirstPageControl(TWinControl* parent) {
  for (Integer i = 0; i < parent->ControlCount(); ++i) {
    if (auto* pages = dynamic_cast<TPageControl*>(parent->Controls(i)))
      return pages;
    if (auto* window = dynamic_cast<TWinControl*>(parent->Controls(i)))
      if (TPageControl* inner = FirstPageControl(window))
        return inner;
  }
  return nullptr;
}

// Runs look on every page of every page control below parent, each page
// shown in turn (the first control's pages outermost).
void ForEveryPage(TWinControl* parent, const std::function<void(Integer page)>& look) {
  TPageControl* pages = FirstPageControl(parent);
  if (!pages || pages->PageCount() < 2) {
    look(0);
    return;
  }
  TTabSheet* shownPage = pages->ActivePage();
  for (Integer i = 0; i < pages->PageCount(); ++i) {
    pages->SetActivePage(pages->Pages(i));
    look(i);
  }
  pages->SetActivePage(shownPage);
}

}  // namespace

std::vector<std::string> FormLayoutFaults(TCustomForm* form) {
  TLayoutWalker walker;
  walker.WalkForm(form);
  return walker.Faults;
}

std::vector<std::string> LookAtForm(TCustomForm* form, const std::string& name) {
  std::vector<std::string> faults;
  ForEveryPage(form, [&](Integer page) {
    const std::string file = page == 0 ? name : name + "-" + std::to_string(page + 1);
    SavePng(RenderForm(form), RenderPath(file + ".png"));
    for (const std::string& fault : FormLayoutFaults(form))
      faults.push_back(file + ": " + fault);
  });
  return faults;
}

void ExpectFormLaidOut(TCustomForm* form, const std::string& name) {
  for (const std::string& fault : LookAtForm(form, name))
    ADD_FAILURE() << fault;
}
