// Component editors of the report objects: what a double-click on an
// object does and which check items its context menu carries.
#pragma once

#include "report/designer/ktxDsgnIntf.h"

// Registers the editors in a component-editor registry that lacks them.
void ktxRegisterComponentEditors();

class TktxViewEditor : public TktxComponentEditor {
  RUNTIME_CLASS(TktxViewEditor, TktxComponentEditor)
 public:
  using TktxComponentEditor::TktxComponentEditor;
  void FillMenu() override;
  bool RunMenuItem(Integer tag, bool newState) override;

 protected:
  // Adds the item with the caption of that resource name.
  void AddItem(const AnsiString& resourceName, Integer tag, bool marked);
};

class TktxCustomMemoEditor : public TktxViewEditor {
  RUNTIME_CLASS(TktxCustomMemoEditor, TktxViewEditor)
 public:
  using TktxViewEditor::TktxViewEditor;
  void FillMenu() override;
  bool RunMenuItem(Integer tag, bool newState) override;
};

class TktxMemoEditor : public TktxCustomMemoEditor {
  RUNTIME_CLASS(TktxMemoEditor, TktxCustomMemoEditor)
 public:
  using TktxCustomMemoEditor::TktxCustomMemoEditor;
  bool CanEdit() override { return true; }
  bool Edit() override;
};

class TktxSysMemoEditor : public TktxCustomMemoEditor {
  RUNTIME_CLASS(TktxSysMemoEditor, TktxCustomMemoEditor)
 public:
  using TktxCustomMemoEditor::TktxCustomMemoEditor;
  bool CanEdit() override { return true; }
  bool Edit() override;
};

class TktxLineEditor : public TktxViewEditor {
  RUNTIME_CLASS(TktxLineEditor, TktxViewEditor)
 public:
  using TktxViewEditor::TktxViewEditor;
  void FillMenu() override;
  bool RunMenuItem(Integer tag, bool newState) override;
};

class TktxPictureEditor : public TktxViewEditor {
  RUNTIME_CLASS(TktxPictureEditor, TktxViewEditor)
 public:
  using TktxViewEditor::TktxViewEditor;
  bool CanEdit() override { return true; }
  bool Edit() override;
  void FillMenu() override;
  bool RunMenuItem(Integer tag, bool newState) override;
};

class TktxBandEditor : public TktxComponentEditor {
  RUNTIME_CLASS(TktxBandEditor, TktxComponentEditor)
 public:
  using TktxComponentEditor::TktxComponentEditor;
  void FillMenu() override;
  bool RunMenuItem(Integer tag, bool newState) override;

 protected:
  void AddItem(const AnsiString& resourceName, Integer tag, bool marked);
  // At most one object selected: band menus are shown.
  bool SingleSelection() const;
  // The first selected object, unless it may not be modified.
  TktxComponent* ModifiableFirst() const;
};

class TktxDataBandEditor : public TktxBandEditor {
  RUNTIME_CLASS(TktxDataBandEditor, TktxBandEditor)
 public:
  using TktxBandEditor::TktxBandEditor;
  bool CanEdit() override { return true; }
  // The data band dialog; true when confirmed.
  bool Edit() override;
  void FillMenu() override;
  bool RunMenuItem(Integer tag, bool newState) override;
};

class TktxHeaderEditor : public TktxBandEditor {
  RUNTIME_CLASS(TktxHeaderEditor, TktxBandEditor)
 public:
  using TktxBandEditor::TktxBandEditor;
  void FillMenu() override;
  bool RunMenuItem(Integer tag, bool newState) override;
};

class TktxPageHeaderEditor : public TktxBandEditor {
  RUNTIME_CLASS(TktxPageHeaderEditor, TktxBandEditor)
 public:
  using TktxBandEditor::TktxBandEditor;
  void FillMenu() override;
  bool RunMenuItem(Integer tag, bool newState) override;
};

class TktxPageFooterEditor : public TktxBandEditor {
  RUNTIME_CLASS(TktxPageFooterEditor, TktxBandEditor)
 public:
  using TktxBandEditor::TktxBandEditor;
  void FillMenu() override;
  bool RunMenuItem(Integer tag, bool newState) override;
};

class TktxGroupHeaderEditor : public TktxBandEditor {
  RUNTIME_CLASS(TktxGroupHeaderEditor, TktxBandEditor)
 public:
  using TktxBandEditor::TktxBandEditor;
  bool CanEdit() override { return true; }
  // The group dialog; true when confirmed.
  bool Edit() override;
  void FillMenu() override;
  bool RunMenuItem(Integer tag, bool newState) override;
};

class TktxColumnHeaderEditor : public TktxBandEditor {
  RUNTIME_CLASS(TktxColumnHeaderEditor, TktxBandEditor)
 public:
  using TktxBandEditor::TktxBandEditor;
  void FillMenu() override;
  bool RunMenuItem(Integer tag, bool newState) override;
};

// Column footers and overlays have no menu.
class TktxColumnFooterEditor : public TktxBandEditor {
  RUNTIME_CLASS(TktxColumnFooterEditor, TktxBandEditor)
 public:
  using TktxBandEditor::TktxBandEditor;
  void FillMenu() override {}
  bool RunMenuItem(Integer, bool) override { return false; }
};

class TktxOverlayEditor : public TktxColumnFooterEditor {
  RUNTIME_CLASS(TktxOverlayEditor, TktxColumnFooterEditor)
 public:
  using TktxColumnFooterEditor::TktxColumnFooterEditor;
};

// The page options dialog for a report page of its own (not a
// subreport's).
class TktxPageEditor : public TktxComponentEditor {
  RUNTIME_CLASS(TktxPageEditor, TktxComponentEditor)
 public:
  using TktxComponentEditor::TktxComponentEditor;
  bool CanEdit() override { return true; }
  bool Edit() override;
};

class TktxSubreportEditor : public TktxComponentEditor {
  RUNTIME_CLASS(TktxSubreportEditor, TktxComponentEditor)
 public:
  using TktxComponentEditor::TktxComponentEditor;
  bool CanEdit() override { return true; }
  bool Edit() override;
  void FillMenu() override;
  bool RunMenuItem(Integer tag, bool newState) override;
};

// A double-click on a dialog control goes to its click handler in the
// script, adding the handler first when the control has none.
class TktxDialogControlEditor : public TktxComponentEditor {
  RUNTIME_CLASS(TktxDialogControlEditor, TktxComponentEditor)
 public:
  using TktxComponentEditor::TktxComponentEditor;
  bool CanEdit() override { return true; }
  bool Edit() override;
};
