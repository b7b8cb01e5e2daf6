// The rich-edit support of the report designer. No rich-text control exists
// in this program and the system rich-edit libraries do not exist here, so
// none is loaded: the version stays 1. The clipboard formats of rich text
// are registered all the same.
#pragma once

#include "platform/runtime/System.h"

// 1: no rich-edit library loaded.
Integer ktxRichEditVersion();
// Registers the four rich-text clipboard formats (once).
void ktxInitRichEdit();
