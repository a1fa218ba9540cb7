#pragma once
// The stand-in of the host's Quillmark library module "Quillmark.dll": registered with the
// platform's module table under that name while it is loaded, with the exports
// "LibApi_GetModelTypeManager" and "LibApi_GetLibraryManager". Its model-type manager knows the
// host's kinds of models and the document kinds that hold them; its library manager knows no
// library of its own and answers every hand-over with nothing found.

void RegisterQuillmarkModule();
void UnregisterQuillmarkModule();
