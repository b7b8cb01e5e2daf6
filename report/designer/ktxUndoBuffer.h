// The designer's undo and redo: whole snapshots of the report (or of the one
// page being edited in prepared-page mode), written as template XML with
// every picture reduced to its number in the designer's picture cache.
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Streams.h"

class TktxComponent;
class TktxPictureCache;

class TktxUndoBuffer : public TObject {
  RUNTIME_CLASS(TktxUndoBuffer, TObject)
 public:
  TktxUndoBuffer() = default;
  ~TktxUndoBuffer() override;

  // Set by the designer after construction; not owned.
  TktxPictureCache* PictureCache = nullptr;

  void AddUndo(TktxComponent* target);
  void AddRedo(TktxComponent* target);
  // Loads the next-to-last undo snapshot into target and drops the last
  // one; the caller makes sure there are at least two.
  void GetUndo(TktxComponent* target);
  // Loads the last redo snapshot into target and drops it; the caller makes
  // sure there is one.
  void GetRedo(TktxComponent* target);
  void ClearUndo();
  void ClearRedo();
  Integer UndoCount() const { return Integer(FUndo.size()); }
  Integer RedoCount() const { return Integer(FRedo.size()); }

 private:
  using TSnapshots = std::vector<std::unique_ptr<TMemoryStream>>;
  void AddSnapshot(TSnapshots& list, TktxComponent* target);
  void LoadSnapshot(TSnapshots& list, size_t index, TktxComponent* target);

  TSnapshots FRedo;
  TSnapshots FUndo;
};
