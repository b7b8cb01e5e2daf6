// Property editors of the report objects' own properties: positions and
// sizes in the designer's unit, paper sizes and margins, dataset and field
// references, Boolean check boxes, brush and frame styles drawn as samples,
// printers, papers and styles; and the registrations that put them, the
// palette entries and the hidden engine properties in place.
#pragma once

#include <functional>

#include "report/designer/ktxPropList.h"
#include "report/designer/ktxRuler.h"

// The designer's measurement unit, which the designer form keeps up to
// date; the position and paper editors show their values in it.
TktxRulerUnits& ktxDesignerUnits();

// Shows the code page of the designer with the caret at a column and line
// (both from 1); the designer form sets it.
using TktxShowCodeHandler =
    std::function<void(TktxCustomDesigner* designer, Integer column, Integer line)>;
TktxShowCodeHandler& ktxShowCodeHandler();

// Registers the palette entries, the editors of this unit and the hidden
// properties, after the standard editors, in registries that lack them.
void ktxRegisterDesignerEditors();

// Shows a value in a unit: no decimals when it is whole, else two.
AnsiString ktxUnitText(Extended value);

class TktxLocSizeXProperty : public TktxFloatProperty {
  RUNTIME_CLASS(TktxLocSizeXProperty, TktxFloatProperty)
 public:
  explicit TktxLocSizeXProperty(TktxCustomDesigner* designer);
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  void SetValue(const AnsiString& value) override;

  // The width (or height) of one character cell, in pixels.
  Extended Ratio;
};

class TktxLocSizeYProperty : public TktxLocSizeXProperty {
  RUNTIME_CLASS(TktxLocSizeYProperty, TktxLocSizeXProperty)
 public:
  explicit TktxLocSizeYProperty(TktxCustomDesigner* designer);
};

// Millimetre values of the page.
class TktxPaperXProperty : public TktxFloatProperty {
  RUNTIME_CLASS(TktxPaperXProperty, TktxFloatProperty)
 public:
  explicit TktxPaperXProperty(TktxCustomDesigner* designer);
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  void SetValue(const AnsiString& value) override;

  Extended Ratio;
};

class TktxPaperYProperty : public TktxPaperXProperty {
  RUNTIME_CLASS(TktxPaperYProperty, TktxPaperXProperty)
 public:
  explicit TktxPaperYProperty(TktxCustomDesigner* designer);
};

class TktxBooleanProperty : public TktxEnumProperty {
  RUNTIME_CLASS(TktxBooleanProperty, TktxEnumProperty)
 public:
  using TktxEnumProperty::TktxEnumProperty;
  TktxPropertyAttributes GetAttributes() override;
  void GetValues() override;
  void DrawListItem(TCustomListBox* listBox, Integer index, const TRect& rect,
                    TOwnerDrawState state) override;
  void DrawValue(TCanvas* canvas, const TRect& rect) override;
};

class TktxBrushProperty : public TktxEnumProperty {
  RUNTIME_CLASS(TktxBrushProperty, TktxEnumProperty)
 public:
  using TktxEnumProperty::TktxEnumProperty;
  TktxPropertyAttributes GetAttributes() override;
  void GetValues() override;
  void DrawListItem(TCustomListBox* listBox, Integer index, const TRect& rect,
                    TOwnerDrawState state) override;
  void DrawValue(TCanvas* canvas, const TRect& rect) override;
};

class TktxFrameStyleProperty : public TktxEnumProperty {
  RUNTIME_CLASS(TktxFrameStyleProperty, TktxEnumProperty)
 public:
  using TktxEnumProperty::TktxEnumProperty;
  TktxPropertyAttributes GetAttributes() override;
  void GetValues() override;
  Integer GetListExtraWidth() override;
  void DrawListItem(TCustomListBox* listBox, Integer index, const TRect& rect,
                    TOwnerDrawState state) override;
  void DrawValue(TCanvas* canvas, const TRect& rect) override;
};

// A dataset of the report, by its name in the report.
class TktxDataSetProperty : public TktxPropertyEditor {
  RUNTIME_CLASS(TktxDataSetProperty, TktxPropertyEditor)
 public:
  using TktxPropertyEditor::TktxPropertyEditor;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  void GetValues() override;
  void SetValue(const AnsiString& value) override;
};

class TktxDataFieldProperty : public TktxPropertyEditor {
  RUNTIME_CLASS(TktxDataFieldProperty, TktxPropertyEditor)
 public:
  using TktxPropertyEditor::TktxPropertyEditor;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  void GetValues() override;
  void SetValue(const AnsiString& value) override;
};

class TktxPrinterProperty : public TktxStringProperty {
  RUNTIME_CLASS(TktxPrinterProperty, TktxStringProperty)
 public:
  using TktxStringProperty::TktxStringProperty;
  TktxPropertyAttributes GetAttributes() override;
  void GetValues() override;
};

class TktxPaperProperty : public TktxIntegerProperty {
  RUNTIME_CLASS(TktxPaperProperty, TktxIntegerProperty)
 public:
  using TktxIntegerProperty::TktxIntegerProperty;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  void GetValues() override;
  void SetValue(const AnsiString& value) override;
};

class TktxStyleProperty : public TktxStringProperty {
  RUNTIME_CLASS(TktxStyleProperty, TktxStringProperty)
 public:
  using TktxStringProperty::TktxStringProperty;
  TktxPropertyAttributes GetAttributes() override;
  void GetValues() override;
};

// Class-typed properties edited in a dialog of the designer.
class TktxFrameProperty : public TktxClassProperty {
  RUNTIME_CLASS(TktxFrameProperty, TktxClassProperty)
 public:
  using TktxClassProperty::TktxClassProperty;
  TktxPropertyAttributes GetAttributes() override;
  bool Edit() override;
};

class TktxPictureProperty : public TktxClassProperty {
  RUNTIME_CLASS(TktxPictureProperty, TktxClassProperty)
 public:
  using TktxClassProperty::TktxClassProperty;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  bool Edit() override;
};

class TktxBitmapProperty : public TktxClassProperty {
  RUNTIME_CLASS(TktxBitmapProperty, TktxClassProperty)
 public:
  using TktxClassProperty::TktxClassProperty;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  bool Edit() override;
};

// The display format: the dialog's format goes to every selected text
// object that may be modified.
class TktxDisplayFormatProperty : public TktxClassProperty {
  RUNTIME_CLASS(TktxDisplayFormatProperty, TktxClassProperty)
 public:
  using TktxClassProperty::TktxClassProperty;
  TktxPropertyAttributes GetAttributes() override;
  bool Edit() override;
};

// The text of a text object, in the memo editor.
class TktxMemoProperty : public TktxClassProperty {
  RUNTIME_CLASS(TktxMemoProperty, TktxClassProperty)
 public:
  using TktxClassProperty::TktxClassProperty;
  TktxPropertyAttributes GetAttributes() override;
  bool Edit() override;
};

// A string list: the string list dialog on a copy of it.
class TktxStringsProperty : public TktxClassProperty {
  RUNTIME_CLASS(TktxStringsProperty, TktxClassProperty)
 public:
  using TktxClassProperty::TktxClassProperty;
  TktxPropertyAttributes GetAttributes() override;
  bool Edit() override;
};

// A script event: the handler's name; a double-click goes to the handler,
// adding it first when the event has none.
class TktxEventProperty : public TktxStringProperty {
  RUNTIME_CLASS(TktxEventProperty, TktxStringProperty)
 public:
  using TktxStringProperty::TktxStringProperty;
  TktxPropertyAttributes GetAttributes() override;
  void GetValues() override;
  bool Edit() override;
};
