// The editors in component streams: the objects an editor owns and the
// components it refers to, stored with it.
#pragma once

class TFiler;
class TCustomDBEditXo;

// Defines, on filer, the edit's owned objects (its edit buttons, the empty
// data text, the recently used texts) and references (its data source and
// images) among its published properties.
void DefineEditObjects(TFiler* filer, TCustomDBEditXo* edit);
