/*
 * Turns the text of a sheet file into title keys and objects, and serves them through COM
 * interfaces. ReadSheetText loads the file, ParseHostSheetContent sorts its lines, and
 * ReadHostSheet wraps the result in a THostSheet, whose iterators hand out one item reference at a
 * time. Iterators and references hold copies, so they stay valid after the sheet is released.
 * Nothing reads the file again for an open sheet: its content is fixed when it is made.
 */
#include "host/HostSheets.h"

#include "host/HostFiles.h"
#include "host/HostLog.h"
#include "platform/com/InterfacedObject.h"
#include "platform/com/WideString.h"
#include "platform/rtl/FileUtils.h"
#include "rtl/RT_HostLibraryDocuments.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace {

// The whole text has to be one number that fits: "-5" passes, while "", " 5", "+5" and "5x" fail.
// Value may be written even on failure ("5x" leaves 5), so callers use it only after true.
bool WholeNumber(const std::string& Text, int32_t& Value) {
    const char* end = Text.data() + Text.size();
    auto [at, error] = std::from_chars(Text.data(), end, Value);
    return error == std::errc() && at == end && !Text.empty();
}

class THostItemReference : public TImplements<TInterfacedObject, ISch_ItemReference> {
public:
    explicit THostItemReference(THostSheetObject Object) : FObject(std::move(Object)) {}
    HRESULT GetReferenceKind(int32_t* Kind) override {
        if (!Kind) return E_POINTER;
        *Kind = FObject.ReferenceKind;
        return S_OK;
    }
    HRESULT GetReference1(BSTR* Text) override { return Hand(FObject.Reference1, Text); }
    HRESULT GetReference2(BSTR* Text) override { return Hand(FObject.Reference2, Text); }

private:
    // Detach gives the new string away, so the caller owns it and has to free it.
    static HRESULT Hand(const std::string& Value, BSTR* Text) {
        if (!Text) return E_POINTER;
        *Text = WideString(Value).Detach();
        return S_OK;
    }
    THostSheetObject FObject;
};

class THostSheetIterator : public TImplements<TInterfacedObject, ISch_Iterator> {
public:
    explicit THostSheetIterator(std::vector<THostSheetObject> Objects) : FObjects(std::move(Objects)) {}
    // The sheets of the stand-in have no nested objects: every depth walks the same objects.
    HRESULT SetState_IterationDepth(int32_t) override { return S_OK; }
    // Calls add up: an object passes when its kind was named in one of them. A count of 0 adds
    // nothing, and the array may then be null.
    HRESULT AddFilter_ObjectSet(int32_t Count, const int32_t* Kinds) override {
        if (Count < 0 || (Count > 0 && !Kinds)) return E_INVALIDARG;
        FKinds.insert(FKinds.end(), Kinds, Kinds + Count);
        return S_OK;
    }
    HRESULT FirstSchObject(IUnknown** Object) override {
        FNext = 0;
        return NextSchObject(Object);
    }
    // The end of the walk is S_OK with a nil object, so callers test the pointer and not the
    // result. With kinds 1, 2, 1 and a filter of 1, the first call gives the first object, the
    // second skips one and gives the third, and the next gives nil.
    HRESULT NextSchObject(IUnknown** Object) override {
        if (!Object) return E_POINTER;
        *Object = nullptr;
        while (FNext < FObjects.size()) {
            const THostSheetObject& object = FObjects[FNext++];
            // With no filter set, every object passes.
            if (!FKinds.empty() && std::find(FKinds.begin(), FKinds.end(), object.Kind) == FKinds.end()) continue;
            *Object = static_cast<ISch_ItemReference*>(MakeInterfaced<THostItemReference>(object).Detach());
            break;
        }
        return S_OK;
    }

private:
    std::vector<THostSheetObject> FObjects;
    std::vector<int32_t> FKinds;
    size_t FNext = 0;
};

class THostSheet : public TImplements<TInterfacedObject, ISch_Document, IHostSheetContent, ISchSheetDocument> {
public:
    THostSheet(std::string Path, THostSheetContent Content) : FPath(std::move(Path)), FContent(std::move(Content)) {}
    // Hands out a pointer into this object without adding a reference, so it is valid only while
    // the caller keeps the sheet alive.
    HRESULT GetContent(const THostSheetContent** Content) override {
        if (!Content) return E_POINTER;
        *Content = &FContent;
        return S_OK;
    }
    HRESULT SchIterator_Create(ISch_Iterator** Iterator) override {
        if (!Iterator) return E_POINTER;
        *Iterator = MakeInterfaced<THostSheetIterator>(FContent.Objects).Detach();
        HostLog().Write("server SCH SchIterator_Create " + Quoted(FPath));
        return S_OK;
    }
    HRESULT SchIterator_Destroy(ISch_Iterator** Iterator) override {
        if (!Iterator) return E_POINTER;
        // The caller's pointer is cleared along with the release, so destroying the same variable
        // twice does nothing the second time.
        if (*Iterator) {
            (*Iterator)->Release();
            *Iterator = nullptr;
            HostLog().Write("server SCH SchIterator_Destroy " + Quoted(FPath));
        }
        return S_OK;
    }

    HRESULT UpdateFromDItems(bool UpdateComponents, bool UpdateDeviceSheetSymbols) override {
        const std::string flags = std::string(UpdateComponents ? "True" : "False") + " " +
                                  (UpdateDeviceSheetSymbols ? "True" : "False");
        HostLog().Write("server SCH UpdateFromDItems " + Quoted(FPath) + " " + flags);
        // Appends to the file and leaves FContent as it was. The note starts with ';', which the
        // parser skips when it stands first on a line.
        std::ofstream out(FPath, std::ios::binary | std::ios::app);
        out << "; updated from D-Items " << flags << "\n";
        return out ? S_OK : E_FAIL;
    }

private:
    std::string FPath;
    THostSheetContent FContent;
};

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A title block line: true when it names one of the keys.
bool ReadTitleLine(const std::string& line, THostSheetContent& content) {
    const size_t equals = line.find('=');
    // A '|' marks an object row, so "1|2|a=b|c" stays an object although it contains '='.
    if (equals == std::string::npos || line.find('|') != std::string::npos) return false;
    const std::string key = Trimmed(line.substr(0, equals));
    for (const char* known : HostSheetTitleKeys) {
        if (key != known) continue;
        // A repeated key overwrites the earlier value, so the last one in the file counts and the
        // block holds each key once.
        for (auto& entry : content.TitleBlock)
            if (entry.first == key) {
                entry.second = Trimmed(line.substr(equals + 1));
                return true;
            }
        content.TitleBlock.emplace_back(key, Trimmed(line.substr(equals + 1)));
        return true;
    }
    // An unknown key is left to the object parser, which finds one field instead of four and
    // reports the line as skipped.
    return false;
}

// The text of a sheet file; false with Why: "no such file", or why the file is refused (a FIFO,
// a device or a folder, or larger than a sheet ever is), so the editor never blocks on one.
bool ReadSheetText(const std::string& Path, std::string& Text, std::string& Why) {
    struct stat info {};
    if (::stat(Path.c_str(), &info) != 0) {
        Why = "no such file";
        return false;
    }
    // These load failures become a reason in Why, so callers need only test the result.
    try {
        Text = LoadRegularFile(Path, MaxHostSheetFileSize);
        return true;
    } catch (const Exception& e) {
        Why = e.Message();
    } catch (const std::bad_alloc&) {
        Why = "not enough memory";
    }
    return false;
}

}  // namespace

std::vector<THostSheetObject> ParseHostSheet(const std::string& Text, std::vector<int>* Skipped) {
    return ParseHostSheetContent(Text, Skipped).Objects;
}

THostSheetContent ParseHostSheetContent(const std::string& Text, std::vector<int>* Skipped) {
    THostSheetContent content;
    std::vector<THostSheetObject>& objects = content.Objects;
    std::istringstream lines(Text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counts before any line is passed over, so the numbers in Skipped are the file's own,
        // starting at 1.
        ++number;
        // getline leaves the '\r' of a Windows line ending, which would otherwise become part of
        // the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The blank test comes first because front() needs a line that is not empty. A ';' after
        // leading spaces does not make a comment.
        if (line.find_first_not_of(" \t") == std::string::npos || line.front() == ';') continue;
        if (ReadTitleLine(line, content)) continue;
        std::vector<std::string> fields;
        size_t start = 0;
        // Empty fields are kept, so "1|2||" gives four fields, the last two empty, and is a valid
        // object.
        while (true) {
            const size_t bar = line.find('|', start);
            fields.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        THostSheetObject object;
        // The count is tested before the fields are indexed. The numbers are not trimmed, so "1
        // |2|a|b" is skipped.
        if (fields.size() != 4 || !WholeNumber(fields[0], object.Kind) || !WholeNumber(fields[1], object.ReferenceKind)) {
            if (Skipped) Skipped->push_back(number);
            continue;
        }
        object.Reference1 = fields[2];
        object.Reference2 = fields[3];
        objects.push_back(std::move(object));
    }
    // The block lists its keys in their fixed order, whatever order the file gave them in.
    auto rank = [](const std::string& key) {
        int i = 0;
        for (const char* known : HostSheetTitleKeys) {
            if (key == known) return i;
            ++i;
        }
        return i;
    };
    std::stable_sort(content.TitleBlock.begin(), content.TitleBlock.end(),
                     [&](const auto& a, const auto& b) { return rank(a.first) < rank(b.first); });
    return content;
}

bool IsHostSheetFile(const std::string& Path) {
    std::string text, why;
    if (!ReadSheetText(Path, text, why)) return false;
    if (text.find('\0') != std::string::npos) return false;
    std::vector<int> skipped;
    const THostSheetContent content = ParseHostSheetContent(text, &skipped);
    // A file with nothing in it, or only comments, counts as a sheet. Otherwise one readable
    // object or title key is enough: three lines of prose give three skipped lines and no content,
    // hence false.
    return skipped.empty() || !content.Objects.empty() || !content.TitleBlock.empty();
}

ComPtr<ISch_Document> ReadHostSheet(const std::string& Path) {
    std::string text, why;
    if (!ReadSheetText(Path, text, why)) {
        HostLog().Write("server SCH GetSchematicDocumentByPath " + Quoted(Path) + " -> " + why);
        return {};
    }
    std::vector<int> skipped;
    THostSheetContent content = ParseHostSheetContent(text, &skipped);
    // The counts are taken here because the content is moved into the sheet below.
    std::string note = std::to_string(content.Objects.size()) + " objects";
    if (!content.TitleBlock.empty()) note += ", " + std::to_string(content.TitleBlock.size()) + " title keys";
    for (int line : skipped) note += ", line " + std::to_string(line) + " skipped";
    HostLog().Write("server SCH GetSchematicDocumentByPath " + Quoted(Path) + " -> " + note);
    // The temporary lives until the end of the statement, so the returned pointer takes its own
    // hold before the first one is let go.
    return ComPtr<ISch_Document>(static_cast<ISch_Document*>(MakeInterfaced<THostSheet>(Path, std::move(content)).Get()));
}
