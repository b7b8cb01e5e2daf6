// The object inspector's rows: property lists built from the published
// properties of the selected objects, and the property editors that show a
// property's value as text, parse text back, offer a list of values, open a
// dialog and draw the value.
//
// A list's items are the published properties of its object sorted by name;
// set properties carry one sub-row per member, persistent objects (a frame,
// a format) a sub-list of their own properties. With several objects
// selected, ktxGetPropertyList keeps the properties all of them share and
// whose editors accept several objects; the editors then read the first
// object and write to all of them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/Sets.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ListBoxes.h"

class TktxComponent;
class TktxCustomDesigner;
class TktxPropertyList;

enum class TktxPropertyAttribute {
  ValueList,      // a drop-down list of Values
  SortList,       // GetValues sorts Values
  Dialog,         // Edit opens a dialog
  MultiSelect,    // kept when several objects are selected
  SubProperties,  // the rows come from the item's sub-list
  ReadOnly,       // the value text cannot be typed
  OwnerDraw       // DrawValue and DrawListItem draw the value
};
using enum TktxPropertyAttribute;
using TktxPropertyAttributes = TSet<TktxPropertyAttribute, 8>;

// The base of all property editors. The editor reads the first of Objects
// and writes to every one of them.
class TktxPropertyEditor : public TObject {
  RUNTIME_CLASS(TktxPropertyEditor, TObject)
 public:
  explicit TktxPropertyEditor(TktxCustomDesigner* designer);

  // The double-click or dialog action; true when the value changed. By
  // default it steps to the next entry of Values.
  virtual bool Edit();
  virtual TktxPropertyAttributes GetAttributes();
  virtual AnsiString GetName();
  virtual Integer GetListExtraWidth();
  virtual AnsiString GetValue();
  virtual void GetValues();
  virtual void SetValue(const AnsiString& value);
  virtual void DrawListItem(TCustomListBox* listBox, Integer index, const TRect& rect,
                            TOwnerDrawState state);
  virtual void DrawValue(TCanvas* canvas, const TRect& rect);

  TObject* GetFirstObject() const;
  // The first object when it is a report object, else nullptr.
  TktxComponent* GetFirstReportObject() const;
  PPropInfo GetPropInfo() const;

  Extended ReadFloat() const;
  Int64 ReadOrd() const;
  AnsiString ReadStr() const;
  TObject* ReadObject() const;
  // Write to every edited object whose property can be written, in order;
  // read-only ones are skipped.
  void WriteFloat(Extended value);
  void WriteOrd(Int64 value);
  void WriteStr(const AnsiString& value);
  void WriteObject(TObject* value);
  void AddValue(const AnsiString& value);

  TktxCustomDesigner* Designer = nullptr;
  std::vector<TObject*> Objects;
  std::vector<PPropInfo> PropInfos;
  Integer RowHeight = 0;
  std::unique_ptr<TStringList> Values;
};

class TktxPropertyItem {
 public:
  std::unique_ptr<TktxPropertyEditor> Editor;
  bool Expanded = false;
  std::unique_ptr<TktxPropertyList> SubProperties;
};

class TktxPropertyList {
 public:
  explicit TktxPropertyList(TktxCustomDesigner* designer);
  ~TktxPropertyList();

  Integer Count() const { return Integer(FItems.size()); }
  // A bad index raises EListError.
  TktxPropertyItem* GetItems(Integer index) const;
  TktxPropertyItem* Add();
  // Frees the item and everything it owns.
  void Delete(Integer index);
  // Takes the item out of the list and hands it over.
  std::unique_ptr<TktxPropertyItem> Extract(Integer index);
  void Append(std::unique_ptr<TktxPropertyItem> item);

  void AssignObject(TObject* object);
  void AddPublishedProperties(TObject* object);
  // Keeps the items whose editors accept several objects and whose
  // property (same name and type kind) Other has too.
  void KeepCommon(const TktxPropertyList& other);
  // Adds Other's objects to the editors of the items paired by position.
  void MergeObjects(const TktxPropertyList& other);

  TObject* Component = nullptr;
  TktxCustomDesigner* Designer = nullptr;
  TktxPropertyList* Parent = nullptr;

 private:
  void AddSetMembers(TktxPropertyItem* item, TObject* object, PPropInfo prop);
  void AddClassSubList(TktxPropertyItem* item, TObject* object, PPropInfo prop);

  std::vector<std::unique_ptr<TktxPropertyItem>> FItems;
};

// The rows common to all objects; nullptr for an empty selection.
std::unique_ptr<TktxPropertyList> ktxGetPropertyList(const std::vector<TObject*>& objects,
                                                     TktxCustomDesigner* designer);

// "," and "." both stand for the decimal separator; blanks around are
// ignored; a bad number raises EConvertError.
Extended ktxPropTextToFloat(const AnsiString& text);

// ---------------------------------------------------------------------------
// Making editors from the classes the property-editor registry names

using TktxPropertyEditorFactory =
    std::function<std::unique_ptr<TktxPropertyEditor>(TktxCustomDesigner*)>;

// Tells how to make editors of that class.
void ktxRegisterPropertyEditorClass(TClass editorClass, TktxPropertyEditorFactory factory);
// An editor of a class made known by ktxRegisterPropertyEditorClass; an
// unknown class raises EClassNotFound.
std::unique_ptr<TktxPropertyEditor> ktxCreatePropertyEditor(TClass editorClass,
                                                            TktxCustomDesigner* designer);

// Makes the editor class known and registers it for the property.
template <typename Editor>
void ktxRegisterPropertyEditor(PTypeInfo propertyType, TClass componentClass,
                               const AnsiString& propertyName);

// Registers the standard editors (name, colour, font, font name and
// charset, modal result, shortcut, cursor, date and time) in a registry
// that does not hold them yet; property lists call it before use.
void ktxRegisterStandardPropertyEditors();

// ---------------------------------------------------------------------------
// The standard editors

class TktxIntegerProperty : public TktxPropertyEditor {
  RUNTIME_CLASS(TktxIntegerProperty, TktxPropertyEditor)
 public:
  using TktxPropertyEditor::TktxPropertyEditor;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  void SetValue(const AnsiString& value) override;
};

class TktxFloatProperty : public TktxPropertyEditor {
  RUNTIME_CLASS(TktxFloatProperty, TktxPropertyEditor)
 public:
  using TktxPropertyEditor::TktxPropertyEditor;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  void SetValue(const AnsiString& value) override;
};

class TktxCharProperty : public TktxPropertyEditor {
  RUNTIME_CLASS(TktxCharProperty, TktxPropertyEditor)
 public:
  using TktxPropertyEditor::TktxPropertyEditor;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  void SetValue(const AnsiString& value) override;
};

class TktxStringProperty : public TktxPropertyEditor {
  RUNTIME_CLASS(TktxStringProperty, TktxPropertyEditor)
 public:
  using TktxPropertyEditor::TktxPropertyEditor;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  void SetValue(const AnsiString& value) override;
};

class TktxEnumProperty : public TktxPropertyEditor {
  RUNTIME_CLASS(TktxEnumProperty, TktxPropertyEditor)
 public:
  using TktxPropertyEditor::TktxPropertyEditor;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  void GetValues() override;
  void SetValue(const AnsiString& value) override;
};

class TktxSetProperty : public TktxPropertyEditor {
  RUNTIME_CLASS(TktxSetProperty, TktxPropertyEditor)
 public:
  using TktxPropertyEditor::TktxPropertyEditor;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
};

class TktxSetElementProperty : public TktxPropertyEditor {
  RUNTIME_CLASS(TktxSetElementProperty, TktxPropertyEditor)
 public:
  using TktxPropertyEditor::TktxPropertyEditor;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetName() override;
  AnsiString GetValue() override;
  void GetValues() override;
  void SetValue(const AnsiString& value) override;

  // The ordinal of the member the row stands for.
  Integer Element = 0;
};

class TktxClassProperty : public TktxPropertyEditor {
  RUNTIME_CLASS(TktxClassProperty, TktxPropertyEditor)
 public:
  using TktxPropertyEditor::TktxPropertyEditor;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
};

// A reference to another object of the report, by name.
class TktxComponentProperty : public TktxPropertyEditor {
  RUNTIME_CLASS(TktxComponentProperty, TktxPropertyEditor)
 public:
  using TktxPropertyEditor::TktxPropertyEditor;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  void GetValues() override;
  void SetValue(const AnsiString& value) override;
};

class TktxNameProperty : public TktxStringProperty {
  RUNTIME_CLASS(TktxNameProperty, TktxStringProperty)
 public:
  using TktxStringProperty::TktxStringProperty;
  TktxPropertyAttributes GetAttributes() override;
};

class TktxColorProperty : public TktxIntegerProperty {
  RUNTIME_CLASS(TktxColorProperty, TktxIntegerProperty)
 public:
  using TktxIntegerProperty::TktxIntegerProperty;
  bool Edit() override;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  void GetValues() override;
  void SetValue(const AnsiString& value) override;
  void DrawListItem(TCustomListBox* listBox, Integer index, const TRect& rect,
                    TOwnerDrawState state) override;
  void DrawValue(TCanvas* canvas, const TRect& rect) override;
};

class TktxFontProperty : public TktxClassProperty {
  RUNTIME_CLASS(TktxFontProperty, TktxClassProperty)
 public:
  using TktxClassProperty::TktxClassProperty;
  bool Edit() override;
  TktxPropertyAttributes GetAttributes() override;
};

class TktxFontNameProperty : public TktxStringProperty {
  RUNTIME_CLASS(TktxFontNameProperty, TktxStringProperty)
 public:
  using TktxStringProperty::TktxStringProperty;
  TktxPropertyAttributes GetAttributes() override;
  void GetValues() override;
};

class TktxFontCharsetProperty : public TktxIntegerProperty {
  RUNTIME_CLASS(TktxFontCharsetProperty, TktxIntegerProperty)
 public:
  using TktxIntegerProperty::TktxIntegerProperty;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  void GetValues() override;
  void SetValue(const AnsiString& value) override;
};

class TktxModalResultProperty : public TktxIntegerProperty {
  RUNTIME_CLASS(TktxModalResultProperty, TktxIntegerProperty)
 public:
  using TktxIntegerProperty::TktxIntegerProperty;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  void GetValues() override;
  void SetValue(const AnsiString& value) override;
};

class TktxShortCutProperty : public TktxPropertyEditor {
  RUNTIME_CLASS(TktxShortCutProperty, TktxPropertyEditor)
 public:
  using TktxPropertyEditor::TktxPropertyEditor;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  void GetValues() override;
  void SetValue(const AnsiString& value) override;
};

class TktxCursorProperty : public TktxIntegerProperty {
  RUNTIME_CLASS(TktxCursorProperty, TktxIntegerProperty)
 public:
  using TktxIntegerProperty::TktxIntegerProperty;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  void GetValues() override;
  void SetValue(const AnsiString& value) override;
};

class TktxDateTimeProperty : public TktxPropertyEditor {
  RUNTIME_CLASS(TktxDateTimeProperty, TktxPropertyEditor)
 public:
  using TktxPropertyEditor::TktxPropertyEditor;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  void SetValue(const AnsiString& value) override;
};

class TktxDateProperty : public TktxPropertyEditor {
  RUNTIME_CLASS(TktxDateProperty, TktxPropertyEditor)
 public:
  using TktxPropertyEditor::TktxPropertyEditor;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  void SetValue(const AnsiString& value) override;
};

class TktxTimeProperty : public TktxPropertyEditor {
  RUNTIME_CLASS(TktxTimeProperty, TktxPropertyEditor)
 public:
  using TktxPropertyEditor::TktxPropertyEditor;
  TktxPropertyAttributes GetAttributes() override;
  AnsiString GetValue() override;
  void SetValue(const AnsiString& value) override;
};

// ---------------------------------------------------------------------------

void ktxRegisterPropertyEditorWith(PTypeInfo propertyType, TClass componentClass,
                                   const AnsiString& propertyName, TClass editorClass,
                                   TktxPropertyEditorFactory factory);

template <typename Editor>
void ktxRegisterPropertyEditor(PTypeInfo propertyType, TClass componentClass,
                               const AnsiString& propertyName) {
  ktxRegisterPropertyEditorWith(propertyType, componentClass, propertyName, Editor::StaticClass(),
                                [](TktxCustomDesigner* designer) {
                                  return std::unique_ptr<TktxPropertyEditor>(new Editor(designer));
                                });
}
