// The adapter module of graphics: colours, font, pen and brush styles, and
// the font, pen, brush, canvas, graphic, picture, metafile and bitmap classes.
#pragma once

#include "script/RTTIModule.h"

namespace mv_igraphicsrtti {

class TFunctions : public TmvRTTIModule {
  RUNTIME_CLASS(TFunctions, TmvRTTIModule)
 public:
  explicit TFunctions(TmvScript* script);
};

}  // namespace mv_igraphicsrtti
