#pragma once
// Text form files: the layout of forms, frames and data modules in the form toolkit's text
// syntax ("object Name: TClass", properties, nested objects, "end"), compiled into the program
// and read into the component that is being constructed.
//
// Registration: every form file registers its text under its file name; the class it describes
// is the one named by its first object line. Reading: InitInheritedComponent reads the files of
// the instance's class and of its ancestors (up to rootAncestor, exclusive) that have one, the
// oldest first, so a form derived from another form takes its ancestor's layout and then its
// own changes ("inherited Name: TClass" objects change components the ancestor made).
//
// Values: integers (decimal or $hex), floats, strings ('text', '' for a quote, #13 character
// codes, joined with +), identifiers (True, clBtnFace, alClient), sets [a, b], lists ( ... ),
// collections < item ... end >, and binary data { hex }. Event properties name a method the
// root component published; component references name a component of the root.
#include "platform/vcl/Classes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStream;
struct TPropInfo;

// Registers a form file (the text is copied). A second file for the same class replaces the first.
void RegisterFormFile(const std::string& fileName, std::string_view text);
void UnregisterFormFile(const std::string& fileName);
bool HasFormFile(std::string_view className);

// Reads every form file of instance's class chain below rootAncestor; false when none exists.
// Errors raise EParserError (syntax), EClassNotFound (unknown class) or EReadError (properties),
// their messages starting with "<file>(<line>): ".
bool InitInheritedComponent(TComponent* instance, const TClassInfo& rootAncestor);
// Reads one form file's text into instance (which becomes the root); the same errors.
void ReadComponentFromText(TComponent* instance, std::string_view text, const std::string& fileName);

// Registers a form file from a static initialiser of the unit that owns it.
struct TFormFileRegistrar {
    TFormFileRegistrar(const char* fileName, std::string_view text) { RegisterFormFile(fileName, text); }
};

namespace velmora::vcl::dfm {
struct TValue;
struct TObjectNode;
}  // namespace velmora::vcl::dfm

enum TValueType { vaNull, vaList, vaInt, vaExtended, vaString, vaIdent, vaFalse, vaTrue, vaBinary, vaSet, vaWString, vaNil, vaCollection };

// The reader of one form file. Its steps ReadString, ReadWideString, ReadData and ReadProperty
// run through process-wide hook points (ReaderHooks), so the translation of streamed texts can
// take them over; the Default* functions are the reader's own steps.
class TReader : public TFiler {
public:
    TReader(const std::string& fileName, TComponent* root, TComponent* owner);
    ~TReader() override;

    const std::string& FileName() const { return FFileName; }
    int Line() const;
    // The component that owns what is read (nil when reading into a component of nobody).
    TComponent* Owner() const { return FOwner; }
    TComponent* RootComponent() const { return FRootComponent; }
    // The name of the property whose value is being read (the last part of a dotted name).
    const std::string& PropName() const { return FPropName; }

    // Values at the read position.
    TValueType NextValue() const;
    std::string ReadString();
    std::u16string ReadWideString();
    int64_t ReadInteger();
    double ReadFloat();
    bool ReadBoolean();
    std::string ReadIdent();
    void ReadListBegin();
    bool EndOfList() const;
    void ReadListEnd();
    void SkipValue();

    // One component's properties and children, one property.
    void ReadData(TComponent* instance);
    void ReadProperty(TPersistent* instance);

    void DefineProperty(const std::string& name, TReaderProc readData, TWriterProc writeData, bool hasData) override;
    void DefineBinaryProperty(const std::string& name, TStreamProc readData, TStreamProc writeData,
                              bool hasData) override;

    // The reader's own steps (the hook points start with these).
    static std::string DefaultReadString(TReader& reader);
    static std::u16string DefaultReadWideString(TReader& reader);
    static void DefaultReadData(TReader& reader, TComponent* instance);
    static void DefaultReadProperty(TReader& reader, TPersistent* instance);

    // Used by the form-file units.
    void ReadRoot(const velmora::vcl::dfm::TObjectNode& node);
    [[noreturn]] void Error(const std::string& message) const;

private:
    struct TCursor;
    const velmora::vcl::dfm::TValue& Current() const;
    void Advance();
    void ReadChildren(TComponent* instance);
    void SetPropertyValue(TPersistent* instance, const TPropInfo& info);
    void ResolveReferences();

    std::string FFileName;
    TComponent* FRootComponent;
    TComponent* FOwner;
    std::string FPropName;
    std::vector<TCursor> FCursors;
    const velmora::vcl::dfm::TObjectNode* FNode = nullptr;
    size_t FPropertyIndex = 0;
    std::vector<TComponent*> FLoaded;
    struct TFixup;
    std::vector<TFixup> FFixups;
    // Defined properties announced by the instance being read.
    std::string FDefinedName;
    TReaderProc FDefinedRead;
    TStreamProc FDefinedBinary;
    bool FDefinedFound = false;
};

// The hook points of the reader's steps.
struct TReaderHooks {
    std::string (*ReadString)(TReader& reader) = &TReader::DefaultReadString;
    std::u16string (*ReadWideString)(TReader& reader) = &TReader::DefaultReadWideString;
    void (*ReadData)(TReader& reader, TComponent* instance) = &TReader::DefaultReadData;
    void (*ReadProperty)(TReader& reader, TPersistent* instance) = &TReader::DefaultReadProperty;
};
TReaderHooks& ReaderHooks();
