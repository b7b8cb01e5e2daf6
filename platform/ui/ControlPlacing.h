// Dialogs laid out in code: a control made, owned, parented, placed and
// captioned in one call.
#pragma once

#include "platform/ui/Controls.h"

template <class C>
C* PlaceControl(TComponent* owner, TWinControl* parent, Integer left, Integer top, Integer width,
                Integer height, const AnsiString& caption = "") {
  auto* control = new C(owner);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  if (!caption.empty())
    control->SetCaption(caption);
  return control;
}
