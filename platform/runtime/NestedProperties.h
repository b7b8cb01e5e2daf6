// The objects that a component publishes in component streams.
//
// The stream writer stores the plain values of published properties. The
// property objects a component owns (a connection's ConnectParams, a
// statement's SQL lines, a dataset's AutoUpdateOptions, a grid column's
// Title and Footers...) and the components it refers to (a statement's
// Database) are stored by the component itself, from its DefineProperties:
//
//   void TFoo::DefineProperties(TFiler* filer) {
//     TComponent::DefineProperties(filer);
//     DefinePublishedObjects(filer, this);
//   }
//
// An owned object's values go under the property's name and a dot
// ("ConnectParams.UserName", "DBParams.Strings"), the lines of a plain
// string list as "<name>.Strings"; an owned collection under its name, as a
// collection of items that store themselves the same way; a reference is
// stored as the name of the component, which a reader finds among the
// components of its root.
#pragma once

class TFiler;
class TPersistent;

// Defines, on filer, the stored objects and references among the published
// properties of instance (of its whole class: call it from one level only).
void DefinePublishedObjects(TFiler* filer, TPersistent* instance);
