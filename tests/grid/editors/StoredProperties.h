// What an editor stores with its form: the names of the properties the
// writer puts into the stream, and the editor read back from it.
#pragma once

#include "platform/runtime/ComponentStreams.h"

inline void WriteStoredProperties(TPersistent* instance, TStream* stream) {
  TWriter writer(stream);
  writer.WriteProperties(instance);
  writer.WriteListEnd();
  stream->SetPosition(0);
}

// The names of the stored properties, each followed by a space.
inline AnsiString StoredPropertyNames(TPersistent* instance) {
  TMemoryStream stream;
  WriteStoredProperties(instance, &stream);
  TReader reader(&stream);
  AnsiString names;
  while (!reader.EndOfList()) {
    names += reader.ReadPropName() + " ";
    reader.SkipValue();
  }
  return names;
}

// Reads what source stores into target, as a form is loaded.
inline void ReloadStoredProperties(TPersistent* source, TPersistent* target) {
  TMemoryStream stream;
  WriteStoredProperties(source, &stream);
  TReader reader(&stream);
  while (!reader.EndOfList())
    reader.ReadProperty(target);
}
