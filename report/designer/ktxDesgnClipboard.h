// Copying report objects between pages through the system clipboard: plain
// text that starts with a marker line and holds one XML element per object.
#pragma once

#include <vector>

#include "platform/runtime/Classes.h"

class TktxComponent;
class TktxCustomDesigner;
class TktxPage;
class TktxPictureCache;

class TktxClipboard : public TObject {
  RUNTIME_CLASS(TktxClipboard, TObject)
 public:
  explicit TktxClipboard(TktxCustomDesigner* designer) : FDesigner(designer) {}

  // Set by the designer after construction; not owned.
  TktxPictureCache* PictureCache = nullptr;

  // Puts the designer's selection on the clipboard.
  void Copy();
  // True when the clipboard holds text that begins with the marker.
  bool PasteAvailable() const;
  // Creates the objects of the clipboard text on the designer's page and
  // selects them.
  void Paste();

 private:
  AnsiString ObjectElement(TktxComponent* source, Extended minLeft, Extended minTop);
  bool PageAccepts(TktxPage* page, TktxComponent* obj) const;
  void PlacePasted(TktxComponent* obj, const AnsiString& name, std::vector<TktxComponent*>& pasted);

  TktxCustomDesigner* FDesigner;
};

// The first line of the designer's clipboard text.
extern const char* const ktxClipboardMarker;
