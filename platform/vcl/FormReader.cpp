// Reading form files into components: the registry of form files, the reader's steps (values,
// properties, components) and the references resolved once a whole file is read.
#include "platform/vcl/FormReader.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/FormFile.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/HookPoints.h"

#include <map>

using namespace velmora;
using namespace velmora::vcl::dfm;

namespace {

struct TFormFile {
    std::string FileName;
    std::string Text;
};

struct TNameLess {
    bool operator()(const std::string& a, const std::string& b) const { return CompareText(a, b) < 0; }
};

// By the class the file describes.
std::map<std::string, TFormFile, TNameLess>& FormFiles() {
    static std::map<std::string, TFormFile, TNameLess> files;
    return files;
}

const TFormFile* FormFileOf(std::string_view className) {
    auto it = FormFiles().find(std::string(className));
    return it == FormFiles().end() ? nullptr : &it->second;
}

}  // namespace

void RegisterFormFile(const std::string& fileName, std::string_view text) {
    const std::string cls = RootClassName(text);
    if (cls.empty()) throw EParserError(fileName + "(1): 'object' expected");
    FormFiles()[cls] = TFormFile{fileName, std::string(text)};
}

void UnregisterFormFile(const std::string& fileName) {
    for (auto it = FormFiles().begin(); it != FormFiles().end(); ++it)
        if (it->second.FileName == fileName) {
            FormFiles().erase(it);
            return;
        }
}

bool HasFormFile(std::string_view className) { return FormFileOf(className) != nullptr; }

TReaderHooks& ReaderHooks() {
    static TReaderHooks hooks;
    // The translation of streamed texts redirects these steps as code hooks.
    static const velmora::win::THookPointRegistrar slots(&hooks, sizeof hooks);
    return hooks;
}

void ReadComponentFromText(TComponent* instance, std::string_view text, const std::string& fileName) {
    const TObjectNode root = Parse(text, fileName);
    TReader reader(fileName, instance, instance);
    reader.ReadRoot(root);
}

bool InitInheritedComponent(TComponent* instance, const TClassInfo& rootAncestor) {
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* c = &instance->ClassType(); c && c != &rootAncestor; c = c->Parent)
        if (FormFileOf(c->Name)) chain.insert(chain.begin(), c);
    for (const TClassInfo* c : chain) {
        const TFormFile* file = FormFileOf(c->Name);
        ReadComponentFromText(instance, file->Text, file->FileName);
    }
    return !chain.empty();
}

// ---- TReader ----

struct TReader::TCursor {
    const TValue* List;  // the list being walked, or nil for a single value
    const TValue* Single;
    size_t Index;
};

struct TReader::TFixup {
    TPersistent* Instance;
    const TPropInfo* Info;
    std::string Name;
    std::string Path;
    int Line;
};

TReader::TReader(const std::string& fileName, TComponent* root, TComponent* owner)
    : FFileName(fileName), FRootComponent(root), FOwner(owner) {
    FRoot = root;
}

TReader::~TReader() = default;

int TReader::Line() const {
    if (!FCursors.empty()) {
        const TCursor& c = FCursors.back();
        if (c.List && c.Index < c.List->Items.size()) return c.List->Items[c.Index].Line;
        if (c.Single) return c.Single->Line;
    }
    if (FNode && FPropertyIndex < FNode->Properties.size()) return FNode->Properties[FPropertyIndex].Line;
    return FNode ? FNode->Line : 0;
}

void TReader::Error(const std::string& message) const {
    throw EReadError(FFileName + "(" + std::to_string(Line()) + "): " + message);
}

const TValue& TReader::Current() const {
    if (FCursors.empty()) Error("No value to read");
    const TCursor& c = FCursors.back();
    if (c.List) {
        if (c.Index >= c.List->Items.size()) Error("List end reached");
        return c.List->Items[c.Index];
    }
    if (!c.Single || c.Index > 0) Error("No value to read");
    return *c.Single;
}

void TReader::Advance() {
    if (!FCursors.empty()) ++FCursors.back().Index;
}

TValueType TReader::NextValue() const {
    if (FCursors.empty()) return vaNull;
    const TCursor& c = FCursors.back();
    if (c.List && c.Index >= c.List->Items.size()) return vaNull;
    if (!c.List && c.Index > 0) return vaNull;
    const TValue& v = Current();
    switch (v.Kind) {
        case TValueKind::Integer: return vaInt;
        case TValueKind::Float: return vaExtended;
        case TValueKind::String: return v.Wide ? vaWString : vaString;
        case TValueKind::Ident:
            if (SameText(v.Ident, "True")) return vaTrue;
            if (SameText(v.Ident, "False")) return vaFalse;
            if (SameText(v.Ident, "nil")) return vaNil;
            return vaIdent;
        case TValueKind::Set: return vaSet;
        case TValueKind::List: return vaList;
        case TValueKind::Collection: return vaCollection;
        case TValueKind::Binary: return vaBinary;
    }
    return vaNull;
}

std::string TReader::ReadString() { return ReaderHooks().ReadString(*this); }

std::u16string TReader::ReadWideString() { return ReaderHooks().ReadWideString(*this); }

std::string TReader::DefaultReadString(TReader& reader) { return rtl::Utf16ToUtf8(DefaultReadWideString(reader)); }

std::u16string TReader::DefaultReadWideString(TReader& reader) {
    const TValue& v = reader.Current();
    if (v.Kind != TValueKind::String) reader.Error("String expected");
    reader.Advance();
    return v.Text;
}

int64_t TReader::ReadInteger() {
    const TValue& v = Current();
    if (v.Kind != TValueKind::Integer) Error("Integer expected");
    Advance();
    return v.Int;
}

double TReader::ReadFloat() {
    const TValue& v = Current();
    if (v.Kind != TValueKind::Float && v.Kind != TValueKind::Integer) Error("Number expected");
    Advance();
    return v.Kind == TValueKind::Float ? v.Float : double(v.Int);
}

bool TReader::ReadBoolean() {
    const TValue& v = Current();
    if (v.Kind != TValueKind::Ident || (!SameText(v.Ident, "True") && !SameText(v.Ident, "False")))
        Error("Boolean expected");
    Advance();
    return SameText(v.Ident, "True");
}

std::string TReader::ReadIdent() {
    const TValue& v = Current();
    if (v.Kind != TValueKind::Ident) Error("Identifier expected");
    Advance();
    return v.Ident;
}

void TReader::ReadListBegin() {
    const TValue& v = Current();
    if (v.Kind != TValueKind::List) Error("List expected");
    FCursors.push_back(TCursor{&v, nullptr, 0});
}

bool TReader::EndOfList() const {
    if (FCursors.empty() || !FCursors.back().List) return true;
    return FCursors.back().Index >= FCursors.back().List->Items.size();
}

void TReader::ReadListEnd() {
    if (FCursors.empty() || !FCursors.back().List) Error("List end without a list");
    FCursors.pop_back();
    Advance();
}

void TReader::SkipValue() { Advance(); }

void TReader::DefineProperty(const std::string& name, TReaderProc readData, TWriterProc, bool) {
    if (FDefinedFound || !SameText(name, FDefinedName) || !readData) return;
    FDefinedFound = true;
    FDefinedRead = std::move(readData);
}

void TReader::DefineBinaryProperty(const std::string& name, TStreamProc readData, TStreamProc, bool) {
    if (FDefinedFound || !SameText(name, FDefinedName) || !readData) return;
    FDefinedFound = true;
    FDefinedBinary = std::move(readData);
}

// ---- Components ----

void TReader::ReadRoot(const TObjectNode& node) {
    TComponent* root = FRootComponent;
    if (node.Kind == TObjectNode::Inline) Error("A form file cannot start with an inline object");
    root->SetLoading();
    root->SetReading(true);
    FLoaded.push_back(root);
    try {
        if (!node.Name.empty() && !SameText(root->Name(), node.Name)) {
            try {
                root->SetName(node.Name);
            } catch (const EComponentError& e) {
                FNode = &node;
                Error(e.Message());
            }
        }
        FNode = &node;
        ReaderHooks().ReadData(*this, root);
        ResolveReferences();
    } catch (...) {
        for (TComponent* c : FLoaded) c->SetReading(false);
        throw;
    }
    for (TComponent* c : FLoaded) c->SetReading(false);
    for (TComponent* c : FLoaded) c->Loaded();
}

void TReader::ReadData(TComponent* instance) { ReaderHooks().ReadData(*this, instance); }

void TReader::DefaultReadData(TReader& reader, TComponent* instance) {
    const TObjectNode* node = reader.FNode;
    for (size_t i = 0; i < node->Properties.size(); ++i) {
        reader.FNode = node;
        reader.FPropertyIndex = i;
        ReaderHooks().ReadProperty(reader, instance);
    }
    reader.FNode = node;
    reader.FPropertyIndex = node->Properties.size();
    reader.ReadChildren(instance);
    reader.FNode = node;
}

void TReader::ReadChildren(TComponent* instance) {
    const TObjectNode* node = FNode;
    for (const TObjectNode& child : node->Children) {
        FNode = &child;
        FPropertyIndex = child.Properties.size();
        TComponent* owner = FOwner;
        TComponent* component = nullptr;
        if (child.Kind == TObjectNode::Inherited) {
            component = owner ? owner->FindComponent(child.Name) : nullptr;
            if (!component) Error("Ancestor for '" + child.Name + "' not found");
            if (!component->ClassType().InheritsFrom(child.ClassName) && !SameText(component->ClassName(), child.ClassName))
                Error("Ancestor for '" + child.Name + "' is a " + component->ClassName() + ", not a " + child.ClassName);
        } else {
            const TClassInfo* cls = GetClass(child.ClassName);
            if (!cls) throw EClassNotFound(FFileName + "(" + std::to_string(child.Line) + "): Class " + child.ClassName + " not found");
            if (!cls->CreateComponent) Error("Cannot create an instance of " + child.ClassName);
            if (!child.Name.empty() && owner && owner->FindComponent(child.Name))
                Error("A component named " + child.Name + " already exists");
            component = cls->CreateComponent(owner);
            try {
                if (!child.Name.empty()) component->SetName(child.Name);
            } catch (const EComponentError& e) {
                component->Free();
                Error(e.Message());
            }
            if (child.Kind == TObjectNode::Inline) component->SetInline(true);
        }
        component->SetLoading();
        component->SetReading(true);
        FLoaded.push_back(component);
        component->SetParentComponent(instance);
        if (child.Index >= 0 && instance) instance->SetChildOrder(component, child.Index);
        // What an inline frame contains belongs to the frame.
        if (child.Kind == TObjectNode::Inline) FOwner = component;
        try {
            FNode = &child;
            ReaderHooks().ReadData(*this, component);
        } catch (...) {
            FOwner = owner;
            throw;
        }
        FOwner = owner;
    }
    FNode = node;
}

// ---- Properties ----

void TReader::ReadProperty(TPersistent* instance) { ReaderHooks().ReadProperty(*this, instance); }

void TReader::DefaultReadProperty(TReader& reader, TPersistent* instance) {
    const TPropertyNode& property = reader.FNode->Properties[reader.FPropertyIndex];
    const std::string path = (dynamic_cast<TComponent*>(instance) ? static_cast<TComponent*>(instance)->Name() : instance->ClassName()) +
                             "." + property.Name;
    auto fail = [&](const std::string& message) { reader.Error("Error reading " + path + ": " + message); };
    TPersistent* target = instance;
    std::string name = property.Name;
    // Dotted names go through the sub-objects a property holds.
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.')) {
        const std::string part = name.substr(0, dot);
        const TPropInfo* info = GetPropInfo(target->ClassType(), part);
        if (info && info->Kind == TTypeKind::Strings && SameText(name.substr(dot + 1), "Strings")) {
            TStrings* strings = info->GetStrings(*target);
            reader.FPropName = "Strings";
            reader.FCursors.push_back(TCursor{nullptr, &property.Value, 0});
            try {
                reader.ReadListBegin();
                std::vector<std::string> lines;
                while (!reader.EndOfList()) lines.push_back(reader.ReadString());
                reader.ReadListEnd();
                if (strings) {
                    strings->BeginUpdate();
                    strings->Clear();
                    for (const std::string& line : lines) strings->Add(line);
                    strings->EndUpdate();
                }
            } catch (const EReadError&) {
                reader.FCursors.clear();
                fail("Invalid property value");
            }
            reader.FCursors.clear();
            return;
        }
        if (!info || info->Kind != TTypeKind::Class || !info->GetObject) fail("Property " + part + " does not exist");
        target = info->GetObject(*target);
        if (!target) fail("Property " + part + " has no value");
        name = name.substr(dot + 1);
    }
    reader.FPropName = name;
    const TPropInfo* info = GetPropInfo(target->ClassType(), name);
    reader.FCursors.push_back(TCursor{nullptr, &property.Value, 0});
    struct TPop {
        TReader& R;
        ~TPop() { R.FCursors.clear(); }
    } pop{reader};
    if (info) {
        reader.SetPropertyValue(target, *info);
        return;
    }
    // Properties the object reads itself, such as picture data.
    reader.FDefinedName = name;
    reader.FDefinedFound = false;
    reader.FDefinedRead = nullptr;
    reader.FDefinedBinary = nullptr;
    target->DefineProperties(reader);
    if (!reader.FDefinedFound) fail("Property " + name + " does not exist");
    if (reader.FDefinedBinary) {
        if (property.Value.Kind != TValueKind::Binary) fail("Binary data expected");
        TMemoryStream stream;
        if (!property.Value.Bytes.empty())
            stream.WriteBuffer(property.Value.Bytes.data(), int64_t(property.Value.Bytes.size()));
        stream.SetPosition(0);
        TStreamProc read = std::move(reader.FDefinedBinary);
        try {
            read(stream);
        } catch (const EReadError&) {
            throw;
        } catch (const Exception& e) {
            fail(e.Message());
        }
        return;
    }
    TReaderProc read = std::move(reader.FDefinedRead);
    try {
        read(reader);
    } catch (const EReadError&) {
        throw;
    } catch (const Exception& e) {
        fail(e.Message());
    }
}

void TReader::SetPropertyValue(TPersistent* instance, const TPropInfo& info) {
    const TValue& v = Current();
    const std::string path =
        (dynamic_cast<TComponent*>(instance) ? static_cast<TComponent*>(instance)->Name() : instance->ClassName()) + "." + info.Name;
    auto invalid = [&]() { Error("Error reading " + path + ": Invalid property value"); };
    try {
        switch (info.Kind) {
            case TTypeKind::Integer: {
                int64_t value = 0;
                if (v.Kind == TValueKind::Integer) value = v.Int;
                else if (v.Kind == TValueKind::Ident && info.IdentToInt && info.IdentToInt(v.Ident, value)) {
                } else invalid();
                Advance();
                info.SetOrd(*instance, value);
                return;
            }
            case TTypeKind::Float: info.SetFloat(*instance, ReadFloat()); return;
            case TTypeKind::Boolean:
                if (v.Kind != TValueKind::Ident || (!SameText(v.Ident, "True") && !SameText(v.Ident, "False"))) invalid();
                info.SetOrd(*instance, ReadBoolean() ? 1 : 0);
                return;
            case TTypeKind::Enumeration: {
                if (v.Kind != TValueKind::Ident) invalid();
                const int value = GetEnumValue(info, v.Ident);
                if (value < 0) invalid();
                Advance();
                info.SetOrd(*instance, value);
                return;
            }
            case TTypeKind::Set: {
                if (v.Kind != TValueKind::Set) invalid();
                uint64_t bits = 0;
                for (const TValue& element : v.Items) {
                    const int value = GetEnumValue(info, element.Ident);
                    if (value < 0) invalid();
                    bits |= uint64_t(1) << unsigned(value);
                }
                Advance();
                info.SetOrd(*instance, int64_t(bits));
                return;
            }
            case TTypeKind::String:
                if (v.Kind != TValueKind::String) invalid();
                info.SetStr(*instance, ReadString());
                return;
            case TTypeKind::WideString:
                if (v.Kind != TValueKind::String) invalid();
                info.SetWide(*instance, ReadWideString());
                return;
            case TTypeKind::Class: {
                TPersistent* object = info.GetObject ? info.GetObject(*instance) : nullptr;
                auto* collection = dynamic_cast<TCollection*>(object);
                if (!collection || v.Kind != TValueKind::Collection) invalid();
                collection->BeginUpdate();
                try {
                    collection->Clear();
                    const TObjectNode* node = FNode;
                    const size_t index = FPropertyIndex;
                    for (size_t i = 0; i < v.CollectionItems.size(); ++i) {
                        TCollectionItem* item = collection->Add();
                        TObjectNode itemNode;
                        itemNode.Line = v.CollectionLines[i];
                        itemNode.Properties = v.CollectionItems[i];
                        std::vector<TCursor> saved = std::move(FCursors);
                        FCursors.clear();
                        FNode = &itemNode;
                        for (size_t p = 0; p < itemNode.Properties.size(); ++p) {
                            FPropertyIndex = p;
                            ReaderHooks().ReadProperty(*this, item);
                        }
                        FCursors = std::move(saved);
                        FNode = node;
                        FPropertyIndex = index;
                    }
                } catch (...) {
                    collection->EndUpdate();
                    throw;
                }
                collection->EndUpdate();
                Advance();
                return;
            }
            case TTypeKind::Reference:
                if (v.Kind != TValueKind::Ident) invalid();
                if (SameText(v.Ident, "nil")) {
                    info.SetReference(*instance, nullptr);
                } else {
                    FFixups.push_back(TFixup{instance, &info, v.Ident, path, v.Line});
                }
                Advance();
                return;
            case TTypeKind::Strings: invalid(); return;
            case TTypeKind::Method: {
                if (v.Kind != TValueKind::Ident) invalid();
                const std::any* method = FRootComponent ? FRootComponent->FindMethod(v.Ident) : nullptr;
                if (!method) Error("Error reading " + path + ": Method '" + v.Ident + "' not found");
                if (!info.SetMethod(*instance, *method))
                    Error("Error reading " + path + ": Method '" + v.Ident + "' has the wrong type");
                Advance();
                return;
            }
        }
    } catch (const EReadError&) {
        throw;
    } catch (const Exception& e) {
        Error("Error reading " + path + ": " + e.Message());
    }
}

void TReader::ResolveReferences() {
    for (const TFixup& f : FFixups) {
        TComponent* found = nullptr;
        const size_t dot = f.Name.find('.');
        if (dot == std::string::npos) {
            found = FRootComponent && SameText(FRootComponent->Name(), f.Name) ? FRootComponent
                    : FRootComponent                                            ? FRootComponent->FindComponent(f.Name)
                                                                                : nullptr;
            if (!found && FOwner && FOwner != FRootComponent) found = FOwner->FindComponent(f.Name);
        } else if (FRootComponent && SameText(FRootComponent->Name(), f.Name.substr(0, dot))) {
            found = FRootComponent->FindComponent(f.Name.substr(dot + 1));
        }
        if (!found || !found->ClassType().InheritsFrom(*f.Info->ObjectClass))
            throw EReadError(FFileName + "(" + std::to_string(f.Line) + "): Error reading " + f.Path + ": Component '" +
                             f.Name + "' not found");
        f.Info->SetReference(*f.Instance, found);
    }
    FFixups.clear();
}
