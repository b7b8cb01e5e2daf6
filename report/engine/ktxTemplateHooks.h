// The optional template compressor and crypter. The engine only calls them:
// a host that wants compressed or encrypted templates derives from these
// bases and sets the factories; nothing in this program does.
#pragma once

#include <functional>
#include <memory>

#include "platform/runtime/Classes.h"
#include "platform/runtime/Streams.h"

class TktxReport;

class TktxTemplateCompressor : public TComponent {
  RUNTIME_CLASS(TktxTemplateCompressor, TComponent)
 public:
  explicit TktxTemplateCompressor(TComponent* owner);
  ~TktxTemplateCompressor() override;

  TktxReport* Report = nullptr;
  bool IsTemplate = false;
  // The file behind Stream when it is one; deleted with the compressor.
  AnsiString TempFile;
  TStream* Stream() const { return FStream.get(); }

  // Makes Stream: in memory for templates or when the report keeps no file
  // cache, else a new temporary file in the report's temporary folder.
  void CreateStream();
  // True when source was compressed; Stream then holds the plain template.
  virtual bool Decompress(TStream* source) = 0;
  // Writes Stream's content compressed to dest.
  virtual void Compress(TStream* dest) = 0;

 private:
  std::unique_ptr<TStream> FStream;
};

class TktxTemplateCrypter : public TComponent {
  RUNTIME_CLASS(TktxTemplateCrypter, TComponent)
 public:
  explicit TktxTemplateCrypter(TComponent* owner);

  TStream* Stream() const { return FStream.get(); }

  // Makes Stream, in memory.
  void CreateStream();
  // True when source was encrypted; Stream then holds the plain template.
  virtual bool Decrypt(TStream* source, const AnsiString& key) = 0;
  // Writes Stream's content encrypted with key to dest.
  virtual void Crypt(TStream* dest, const AnsiString& key) = 0;

 private:
  std::unique_ptr<TMemoryStream> FStream;
};

// Make a compressor or crypter for the report's template loads and saves;
// empty (the usual case): templates are plain XML.
using TktxTemplateCompressorFactory =
    std::function<std::unique_ptr<TktxTemplateCompressor>(TComponent* owner)>;
using TktxTemplateCrypterFactory =
    std::function<std::unique_ptr<TktxTemplateCrypter>(TComponent* owner)>;
TktxTemplateCompressorFactory& ktxTemplateCompressorClass();
TktxTemplateCrypterFactory& ktxTemplateCrypterClass();
