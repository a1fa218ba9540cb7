// Graphics in general, the registry of graphic classes by file extension, and pictures.
#include "platform/rtl/Streams.h"
#include "platform/vcl/Graphics.h"

#include <algorithm>
#include <cctype>

namespace {

// Ties one extension to a graphic class. A class that handles several extensions has an entry for
// each.
struct TFileFormat {
    std::string Extension;  // lower case, no dot
    std::string Description;
    TGraphicClass Class;
};

// Normalises extensions and class names for comparison: ".BMP" and "bmp" both give "bmp". Only one
// leading dot is removed.
std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters because tolower is undefined for negative values other than EOF, which a
    // plain char can hold.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (!out.empty() && out[0] == '.') out.erase(0, 1);
    return out;
}

std::vector<TFileFormat>& Formats() {
    // Built on first use, so registrations made during static initialisation in other sources find
    // the list ready, with bitmaps already in it.
    static std::vector<TFileFormat> formats = {{"bmp", "Bitmaps", TBitmap::GraphicClassOf()}};
    return formats;
}

std::string ExtensionOf(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a directory, so "dir.d/file" has no extension, while
    // "dir.d/file.Bmp" gives "bmp".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return Lower(fileName.substr(dot + 1));
}

}  // namespace

const TClassInfo TGraphic::Class = ClassInfoOf<TGraphic>("TGraphic", &TPersistent::Class);
const TClassInfo TPicture::Class = ClassInfoOf<TPicture>("TPicture", &TPersistent::Class);

void TGraphic::DefineProperties(TFiler& filer) {
    filer.DefineBinaryProperty(
        "Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, !Empty());
}

void TPicture::DefineProperties(TFiler& filer) {
    // The condition is whether a graphic exists, not whether it has content, so an empty graphic
    // still has its class stored.
    filer.DefineBinaryProperty(
        "Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, FGraphic != nullptr);
}

void TGraphic::SetTransparent(bool value) {
    if (value == FTransparent) return;
    FTransparent = value;
    Changed();
}

// Setting true goes through Changed and notifies the listener, while clearing the flag is silent.
void TGraphic::SetModified(bool value) {
    if (value)
        Changed();
    else
        FModified = false;
}

void TGraphic::Changed() {
    // Set before the handler runs, so the handler already sees the graphic as modified.
    FModified = true;
    if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& fileName) {
    // The image is produced in memory first, so a failure while encoding it happens before the
    // target file is touched.
    TMemoryStream stream;
    SaveToStream(stream);
    stream.SaveToFile(fileName);
}

void TGraphic::LoadFromClipboardFormat(WORD, HANDLE, HPALETTE) {
    throw EInvalidGraphicOperation("Clipboard does not support " + ClassName());
}

void TGraphic::SaveToClipboardFormat(WORD&, HANDLE&, HPALETTE&) {
    throw EInvalidGraphicOperation("Clipboard does not support " + ClassName());
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

// Passes on a change of the held graphic with the picture itself as the sender.
void TPicture::Changed(TObject*) {
    if (OnChange) OnChange(this);
}

// Stores a copy, so the caller keeps its own graphic. The copy is complete before the old graphic
// is released, which makes it possible to pass the one this picture already holds.
void TPicture::SetGraphic(const TGraphic* graphic) {
    std::unique_ptr<TGraphic> copy;
    if (graphic) {
        copy.reset(graphic->GraphicClass()->Create());
        copy->Assign(graphic);
        // Attached after Assign, so that filling the copy does not notify and listeners get the
        // single call at the end.
        copy->OnChange = [this](TObject* s) { Changed(s); };
    }
    FGraphic = std::move(copy);
    Changed(this);
}

void TPicture::Assign(const TPersistent* source) {
    if (!source) {
        SetGraphic(nullptr);
    } else if (auto* p = dynamic_cast<const TPicture*>(source)) {
        SetGraphic(p->Graphic());
    } else if (auto* g = dynamic_cast<const TGraphic*>(source)) {
        SetGraphic(g);
    } else {
        TPersistent::Assign(source);
    }
}

// Does not return null: a missing graphic or one of another class is replaced by an empty bitmap,
// and its content is lost rather than converted. The picture keeps ownership of the result.
TBitmap* TPicture::Bitmap() {
    if (auto* b = dynamic_cast<TBitmap*>(FGraphic.get())) return b;
    FGraphic = std::make_unique<TBitmap>();
    FGraphic->OnChange = [this](TObject* s) { Changed(s); };
    Changed(this);
    return static_cast<TBitmap*>(FGraphic.get());
}

int TPicture::Width() const { return FGraphic ? FGraphic->Width() : 0; }
int TPicture::Height() const { return FGraphic ? FGraphic->Height() : 0; }

void TPicture::LoadFromFile(const std::string& fileName) {
    const std::string ext = ExtensionOf(fileName);
    // The extension alone selects the class; the file's content is not examined.
    TGraphicClass cls = FindFileFormat(ext);
    if (!cls) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
    std::unique_ptr<TGraphic> g(cls->Create());
    g->LoadFromFile(fileName);
    g->OnChange = [this](TObject* s) { Changed(s); };
    // Reached only after a successful load, so an unknown extension or a bad file leaves the
    // previous graphic in place.
    FGraphic = std::move(g);
    Changed(this);
}

void TPicture::SaveToFile(const std::string& fileName) {
    if (FGraphic) FGraphic->SaveToFile(fileName);
}

// Expects a length byte, the class name and then the graphic's own data. For "TBitmap" that is the
// byte 7, seven characters and the bitmap block. The old graphic is replaced only once all of it
// has been read.
void TPicture::ReadData(TStream& stream) {
    uint8_t length = 0;
    stream.ReadBuffer(&length, 1);
    std::string name(length, '\0');
    if (length) stream.ReadBuffer(name.data(), length);
    TGraphicClass cls = FindClassName(name);
    if (!cls) throw EInvalidGraphic("Unknown picture class " + name);
    std::unique_ptr<TGraphic> g(cls->Create());
    g->ReadData(stream);
    g->OnChange = [this](TObject* s) { Changed(s); };
    FGraphic = std::move(g);
    Changed(this);
}

void TPicture::WriteData(TStream& stream) {
    const std::string name = FGraphic ? FGraphic->GraphicClass()->Name : "";
    // The length must fit in one byte, so a longer name is cut to 255 characters.
    const uint8_t length = uint8_t(std::min<size_t>(name.size(), 255));
    stream.WriteBuffer(&length, 1);
    stream.WriteBuffer(name.data(), length);
    if (FGraphic) FGraphic->WriteData(stream);
}

void TPicture::RegisterFileFormat(std::string_view extension, std::string_view description, TGraphicClass cls) {
    auto& formats = Formats();
    const std::string ext = Lower(extension);
    // A later registration of an extension takes precedence, as the newest one is found first.
    formats.insert(formats.begin(), TFileFormat{ext, std::string(description), cls});
}

// Removes every extension registered for the class. An older entry for the same extension, hidden
// until now, is found again afterwards.
void TPicture::UnregisterGraphicClass(TGraphicClass cls) {
    auto& formats = Formats();
    formats.erase(std::remove_if(formats.begin(), formats.end(), [cls](const TFileFormat& f) { return f.Class == cls; }),
                  formats.end());
}

// Accepts the extension in either case and with or without its dot, and returns null when none is
// registered.
TGraphicClass TPicture::FindFileFormat(std::string_view extension) {
    const std::string ext = Lower(extension);
    for (const TFileFormat& f : Formats())
        if (f.Extension == ext) return f.Class;
    return nullptr;
}

// Only classes in the format list can be found, so a graphic class must be registered before a
// stored picture that uses it is read.
TGraphicClass TPicture::FindClassName(std::string_view className) {
    std::string wanted = Lower(className);
    for (const TFileFormat& f : Formats())
        if (Lower(f.Class->Name) == wanted) return f.Class;
    return nullptr;
}

// An unknown extension gives an empty string.
std::string TPicture::FileFormatDescription(std::string_view extension) {
    const std::string ext = Lower(extension);
    for (const TFileFormat& f : Formats())
        if (f.Extension == ext) return f.Description;
    return {};
}
