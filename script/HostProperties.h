// Published properties of the host's graphics objects, controls, forms and
// common dialogs that scripts set by name (a button's Caption, a font's
// Style, a dialog's FileName) and the events that scripts handle.
#pragma once

// Publishes them once per process; later calls do nothing.
void mvPublishHostProperties();
