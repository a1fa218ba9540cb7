#pragma once
// The components a tab frame's code works with are looked up by name and class once its form
// file is read. A form file that lost one, renamed it, changed its class or moved a column to
// another tree fails the frame's construction with a message that names it, instead of leaving
// a nil that a later click would find.
#include "platform/dx/TreeList.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Classes.h"

#include <string>
#include <string_view>

namespace velmora::panel {

template <class T>
T* NeedComponent(const TComponent& Root, std::string_view Name) {
    TComponent* found = Root.FindComponent(Name);
    if (T* typed = dynamic_cast<T*>(found)) return typed;
    const std::string where = Root.ClassName() + " \"" + Root.Name() + "\"";
    if (!found) throw EComponentError(where + " has no component \"" + std::string(Name) + "\" in its form file");
    throw EComponentError(where + ": \"" + std::string(Name) + "\" is a " + found->ClassName() + ", not a " +
                          T::Class.Name);
}

// A column of the form file that must belong to Tree.
inline TdxTreeListColumn* NeedColumn(const TComponent& Root, TdxTreeList* Tree, std::string_view Name) {
    TdxTreeListColumn* column = NeedComponent<TdxTreeListColumn>(Root, Name);
    if (column->TreeList() != Tree)
        throw EComponentError(Root.ClassName() + " \"" + Root.Name() + "\": the column \"" + std::string(Name) +
                              "\" is not a column of \"" + Tree->Name() + "\"");
    return column;
}

}  // namespace velmora::panel
