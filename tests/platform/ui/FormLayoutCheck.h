// What a person sees wrong in a form at a glance, found by walking its
// controls: a caption wider than its control, a control cut off by its
// parent, two controls on top of each other, a tool button without a
// picture or caption, a window title the title bar cuts. Every page of the
// form's page controls is looked at.
#pragma once

#include <string>
#include <vector>

class TCustomForm;

// One line per fault, naming the control ("Name: what is wrong").
std::vector<std::string> FormLayoutFaults(TCustomForm* form);

// Saves the picture of every page of the form as ui-renders/<name>.png
// (<name>-2.png and so on for the further pages of its first page control)
// and gives the faults of each page, each line led by its picture's name.
std::vector<std::string> LookAtForm(TCustomForm* form, const std::string& name);

// As LookAtForm, expecting no fault.
void ExpectFormLaidOut(TCustomForm* form, const std::string& name);
