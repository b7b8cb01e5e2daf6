// Freeing the blob streams of a dataset. Kept apart from the dataset's other
// sources because the blob stream's header and the dataset model's header
// each declare a TBlobStreamMode of their own.
#include "db/client/TRMBlobStream.h"

void DeleteBlobStream(TTRMBlobStream* stream) {
  delete stream;
}
