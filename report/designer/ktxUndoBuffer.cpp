/*
 * Undo and redo are two stacks of memory streams, each stream one whole save of a component tree.
 * Undo loads the entry below the top and drops the top, while redo loads its own top. Pictures
 * stay out of the streams: a save writes image indexes instead, and a load asks the picture cache
 * to fill the views again.
 */
#include "report/designer/ktxUndoBuffer.h"

#include "platform/runtime/Exceptions.h"
#include "report/engine/ktxPictureCache.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxReport.h"

namespace {

std::vector<TktxPictureView*> PictureViewsOf(TktxComponent* target) {
  std::vector<TktxPictureView*> views;
  for (TktxComponent* c : target->AllObjects())
    if (auto* view = dynamic_cast<TktxPictureView*>(c))
      views.push_back(view);
  return views;
}

}  // namespace

TktxUndoBuffer::~TktxUndoBuffer() {
  ClearUndo();
  ClearRedo();
}

void TktxUndoBuffer::AddUndo(TktxComponent* target) {
  AddSnapshot(FUndo, target);
}

void TktxUndoBuffer::AddRedo(TktxComponent* target) {
  AddSnapshot(FRedo, target);
}

void TktxUndoBuffer::GetUndo(TktxComponent* target) {
  if (FUndo.size() < 2)
    return;
  // With three entries, index 1 is loaded and entry 2 dropped, so the loaded state is on top for
  // the next undo. The drop happens even if loading throws.
  TryFinally([&] { LoadSnapshot(FUndo, FUndo.size() - 2, target); }, [&] { FUndo.pop_back(); });
}

void TktxUndoBuffer::GetRedo(TktxComponent* target) {
  if (FRedo.empty())
    return;
  TryFinally([&] { LoadSnapshot(FRedo, FRedo.size() - 1, target); }, [&] { FRedo.pop_back(); });
}

void TktxUndoBuffer::ClearUndo() {
  FUndo.clear();
}

void TktxUndoBuffer::ClearRedo() {
  FRedo.clear();
}

void TktxUndoBuffer::AddSnapshot(TSnapshots& list, TktxComponent* target) {
  list.push_back(std::make_unique<TMemoryStream>());
  TMemoryStream* stream = list.back().get();
  const std::vector<TktxPictureView*> views = PictureViewsOf(target);
  for (TktxPictureView* view : views) {
    view->StorePicture = false;
    view->StoreImageIndex = true;
  }
  // The flags go back in the finally part, so a failed save cannot leave the live views storing
  // indexes instead of pictures.
  TryFinally([&] { target->SaveToStream(stream, true, false, false); },
             [&] {
               for (TktxPictureView* view : views) {
                 view->StorePicture = true;
                 view->StoreImageIndex = false;
               }
             });
}

void TktxUndoBuffer::LoadSnapshot(TSnapshots& list, size_t index, TktxComponent* target) {
  TMemoryStream* stream = list[index].get();
  stream->SetPosition(0);
  auto* report = dynamic_cast<TktxReport*>(target);
  // Gives the setter something to bind to when target is not a report, such as a single page.
  bool unusedFlag = false;
  TryFinally(
      [&] {
        TFlagSetter reloading(report ? report->Reloading : unusedFlag);
        target->LoadFromStream(stream);
      },
      [&] {
        if (!PictureCache)
          return;
        // The views are collected after the load, so the list matches the objects target holds
        // now.
        for (TktxPictureView* view : PictureViewsOf(target))
          PictureCache->GetPicture(view);
      });
}
