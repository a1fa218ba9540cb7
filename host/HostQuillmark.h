#pragma once
// The stand-in of the host's Quillmark library module "Quillmark.dll": registered with the
// platform's module table under that name while it is loaded, with the exports
// "LibApi_GetModelTypeManager", "LibApi_GetLibraryManager" and "LibApi_GetSupplierManager"
// (HostSupplierManager.h). Its model-type manager knows the
// host's kinds of models and the document kinds that hold them; its library manager extracts
// ".QMARK" containers (HostQuillmarkLibraries.h) and knows no library of its own beyond them: it logs every hand-over ("quillmark N Operation FLAG LIBRARY ITEM") and
// answers nothing found, or the text a script gave for that operation.
#include <string>

void RegisterQuillmarkModule();
void UnregisterQuillmarkModule();

// The library manager's operations a hand-over reaches: 49 to 53, 56, 58, 64 and 66.
bool IsQuillmarkHandOver(int Operation);
// From now on the library manager answers Text (its first text result) to operation Operation,
// with its Found or Selected result true; off again with ClearQuillmarkAnswer.
void SetQuillmarkAnswer(int Operation, const std::string& Text);
void ClearQuillmarkAnswer(int Operation);
