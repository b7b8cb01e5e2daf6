/*
 * Keeps one process-wide pointer to the printer layer, null until set.
 */
#include "report/engine/ktxPrintTarget.h"

namespace {
TktxPrinterLayer* gPrinterLayer = nullptr;
}

TktxPrinterLayer* KtxPrinterLayer() {
  return gPrinterLayer;
}

void SetKtxPrinterLayer(TktxPrinterLayer* layer) {
  gPrinterLayer = layer;
}
