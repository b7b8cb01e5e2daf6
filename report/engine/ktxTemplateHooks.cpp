/*
 * Creates the working streams behind the template compressor and crypter bases, and keeps each
 * factory in a function-local static that is handed out by reference, so assigning to the result
 * installs it.
 */
#include "report/engine/ktxTemplateHooks.h"

#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxUtils.h"

TktxTemplateCompressor::TktxTemplateCompressor(TComponent* owner) : TComponent(owner) {}

TktxTemplateCompressor::~TktxTemplateCompressor() {
  // The stream goes first so that its file is closed before it is deleted; an empty TempFile means
  // memory was used.
  FStream.reset();
  if (!TempFile.empty())
    DeleteFile(TempFile);
}

void TktxTemplateCompressor::CreateStream() {
  const bool inMemory = IsTemplate || !Report || !Report->EngineOptions()->UseFileCache;
  if (inMemory) {
    FStream = std::make_unique<TMemoryStream>();
    return;
  }
  TempFile = NewTempFileNameIn(Report->EngineOptions()->TempDir);
  FStream = std::make_unique<TFileStream>(TempFile, fmCreate);
}

TktxTemplateCrypter::TktxTemplateCrypter(TComponent* owner) : TComponent(owner) {}

void TktxTemplateCrypter::CreateStream() {
  FStream = std::make_unique<TMemoryStream>();
}

TktxTemplateCompressorFactory& ktxTemplateCompressorClass() {
  static TktxTemplateCompressorFactory factory;
  return factory;
}

TktxTemplateCrypterFactory& ktxTemplateCrypterClass() {
  static TktxTemplateCrypterFactory factory;
  return factory;
}
