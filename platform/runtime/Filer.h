// The streaming hook of persistent objects. A filer visits an object's
// published properties through the property registry (TypInfo.h); values
// that are not published properties (lists, binary data) reach it through
// the object's DefineProperties, which calls DefineProperty or
// DefineBinaryProperty once for each such value.
#pragma once

#include <functional>

#include "platform/runtime/Classes.h"

class TReader;
class TWriter;
class TStream;

using TReaderProc = std::function<void(TReader* reader)>;
using TWriterProc = std::function<void(TWriter* writer)>;
using TStreamProc = std::function<void(TStream* stream)>;

// A concrete filer (a component-stream reader or writer) overrides the two
// Define* calls: a reader calls the read callback of a property it finds in
// the stream, a writer calls the write callback when hasData says that the
// property holds something worth writing.
class TFiler : public TObject {
  RUNTIME_CLASS(TFiler, TObject)
 public:
  TFiler() = default;

  virtual void DefineProperty(const AnsiString& name, const TReaderProc& readData,
                              const TWriterProc& writeData, bool hasData) = 0;
  virtual void DefineBinaryProperty(const AnsiString& name, const TStreamProc& readData,
                                    const TStreamProc& writeData, bool hasData) = 0;

  // Lets instance define its extra properties on this filer.
  void DefinePropertiesOf(TPersistent* instance) { instance->DefineProperties(this); }

  // The component that object references are resolved against.
  TComponent* Root() const { return FRoot; }
  void SetRoot(TComponent* value) { FRoot = value; }
  TComponent* LookupRoot() const { return FLookupRoot ? FLookupRoot : FRoot; }
  void SetLookupRoot(TComponent* value) { FLookupRoot = value; }
  // While writing an inherited object: the object it inherits from, so that
  // only what differs is written (hasData compares against it).
  TPersistent* Ancestor() const { return FAncestor; }
  void SetAncestor(TPersistent* value) { FAncestor = value; }
  bool IgnoreChildren() const { return FIgnoreChildren; }
  void SetIgnoreChildren(bool value) { FIgnoreChildren = value; }

 private:
  TComponent* FRoot = nullptr;
  TComponent* FLookupRoot = nullptr;
  TPersistent* FAncestor = nullptr;
  bool FIgnoreChildren = false;
};
