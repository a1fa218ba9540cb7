// Writing and reading cache-list files: 100,000 four-field file-cache records and 10,000
// sixteen-field records, against expat alone parsing the same bytes, each also at a quarter of
// the records to show the growth; the refusal of lists holding one 32 MiB attribute value or one
// element of 150,000 attributes (a tag longer than the reader's markup bound; the lists are
// windows-1252 with characters beyond ASCII after the tag), each against the reading of as many
// bytes of element text, and against expat alone reading the whole (given it as UTF-8, converted
// before); a windows-1252 list of 100,000 records gone through without keeping them; and lists
// with 100,000 unknown elements beside the list's element or beside its records, against 100,000
// records. After the runs it prints the ratios and fails (exit 1) when a
// target is missed, judged by the best of three repetitions: reading at most 2.5 times the bare
// expat parse, writing at 150 MB/s or more, four times the records costing no more than about
// four times the time, each refused shape refused in at most a tenth of what expat alone takes to
// read it, with the reader holding at most 2 MiB besides the text (its own blocks and its
// parser's), the list gone through with the reader holding at most 2 MiB, and each crowded list
// read in at most twice the time of the records. A shape read
// where it should be refused, or refused where it should be read, is the benchmark's error.
#include "bench/BenchClock.h"
#include "bench/BenchVerdict.h"
#include "platform/rtl/CodePages.h"
#include "rtl/XmlParsers.h"
#include "rtl/XmlParsers_Outline.h"
#include "rtl/Rt_Portal_CacheLists.h"
#include "src/documents/FileCacheRecords.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <malloc.h>

#include <algorithm>
#include <new>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace velmora;

// The blocks this program takes through operator new while a reader's run is counted, for the most
// held at once: what the reader holds of its own (its copies of the text, its elements, the list),
// besides its parser. Other runs pay a test of the flag alone.
namespace {
// Out of line: the compiler would otherwise see a block of operator new handed to free.
struct THeap {
    static inline bool Counting = false;
    static inline ptrdiff_t Held = 0, Peak = 0;
    [[gnu::noinline]] static void* Took(void* block) {
        if (!block) throw std::bad_alloc();
        if (Counting) {
            Held += ptrdiff_t(malloc_usable_size(block));
            Peak = std::max(Peak, Held);
        }
        return block;
    }
    [[gnu::noinline]] static void Gave(void* block) {
        if (!block) return;
        if (Counting) Held -= ptrdiff_t(malloc_usable_size(block));
        std::free(block);
    }
};
}  // namespace

void* operator new(size_t size) { return THeap::Took(std::malloc(size ? size : 1)); }
void* operator new[](size_t size) { return THeap::Took(std::malloc(size ? size : 1)); }
void operator delete(void* block) noexcept { THeap::Gave(block); }
void operator delete[](void* block) noexcept { THeap::Gave(block); }
void operator delete(void* block, size_t) noexcept { THeap::Gave(block); }
void operator delete[](void* block, size_t) noexcept { THeap::Gave(block); }

namespace {

// A record of sixteen fields of every kind a portal record has.
struct TWideRecord : TSerializable {
    static const TSerializableClass& StaticClass() {
        return SerializableClass<TWideRecord, TSerializable>("TWideRecord");
    }
    const TSerializableClass& ClassType() const override { return StaticClass(); }
    std::string GUID, OwnerGUID, Name, Description, Comment, Path;
    int32_t Index = 0, Revision = 0, Flags = 0;
    double Price = 0, Quantity = 0;
    TDateTime Created = 0, Modified = 0, Refreshed = 0;
    uint8_t Released = 0, Locked = 0;

    template <class TSerializeString, class TSerializeInt, class TSerializeDouble, class TSerializeDate,
              class TSerializeBool>
    void Fields(TSerializeString str, TSerializeInt num, TSerializeDouble dbl, TSerializeDate date, TSerializeBool flag) {
        str("GUID xsi:type=\"xsd:string\"", GUID);
        str("OwnerGUID xsi:type=\"xsd:string\"", OwnerGUID);
        date("LastModifiedDate xsi:type=\"xsd:dateTime\"", Modified);
        date("LastRefreshed xsi:type=\"xsd:dateTime\"", Refreshed);
        str("Name xsi:type=\"xsd:string\"", Name);
        str("Description xsi:type=\"xsd:string\"", Description);
        num("Index xsi:type=\"xsd:int\"", Index);
        num("RevisionNumber xsi:type=\"xsd:int\"", Revision);
        dbl("Price xsi:type=\"xsd:double\"", Price);
        dbl("Quantity xsi:type=\"xsd:double\"", Quantity);
        date("CreatedDate xsi:type=\"xsd:dateTime\"", Created);
        flag("Released xsi:type=\"xsd:boolean\"", Released);
        flag("Locked xsi:type=\"xsd:boolean\"", Locked);
        num("Flags xsi:type=\"xsd:int\"", Flags);
        str("Comment xsi:type=\"xsd:string\"", Comment);
        str("LocalPath xsi:type=\"xsd:string\"", Path);
    }
    void WriteTo(TSerializer& s) override {
        Fields([&](auto n, auto& v) { s.WriteString(n, v); }, [&](auto n, auto& v) { s.WriteInteger(n, v); },
               [&](auto n, auto& v) { s.WriteDouble(n, v); }, [&](auto n, auto& v) { s.WriteDateTime(n, v); },
               [&](auto n, auto& v) { s.WriteBoolean(n, v); });
    }
    void ReadFrom(TSerializer& s) override {
        Fields([&](auto n, auto& v) { s.ReadString(n, v); }, [&](auto n, auto& v) { s.ReadInteger(n, v); },
               [&](auto n, auto& v) { s.ReadDouble(n, v); }, [&](auto n, auto& v) { s.ReadDateTime(n, v); },
               [&](auto n, auto& v) { s.ReadBoolean(n, v); });
    }
};

struct TWideRecords : TSerializableList {
    static const TSerializableClass& StaticClass() {
        return SerializableClass<TWideRecords, TSerializableList>("TWideRecords");
    }
    const TSerializableClass& ClassType() const override { return StaticClass(); }
    TWideRecords() : TSerializableList(&TWideRecord::StaticClass(), true) {}
    void WriteTo(TSerializer& s) override { s.WriteList("Records xsi:type=\"WideRecords\"", this); }
    void ReadFrom(TSerializer& s) override { s.ReadList("Records xsi:type=\"WideRecords\"", this); }
};

std::string Guid(int i) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-1D2C-4B3A-9F8E-%012X}", unsigned(i) * 2654435761u, unsigned(i));
    return text;
}

TSerializablePtr<TSerializableList> MakeNarrow(int count) {
    TSerializablePtr<TSerializableList> list(CreateSerializable<TWorkspaceFileCacheRecords>());
    auto& records = static_cast<TWorkspaceFileCacheRecords&>(*list);
    for (int i = 0; i < count; ++i) {
        records.AddNew();
        TFileCacheRecord* r = records.GetRecord(i);
        r->DocumentRevisionGUID = Guid(i);
        r->LastModifiedLocal = 40000 + i * 0.001234;
        r->LastDownloadLocal = i % 3 ? 40100 + i * 0.000777 : 0;
        r->FilePath = "/srv/KorvexFileCache/Cache/Main Workspace/Boards & Parts/Rev " + std::to_string(i) +
                      "/Caf\xC3\xA9 board [" + std::to_string(i % 26) + "].PcbDoc";
    }
    return list;
}

TSerializablePtr<TSerializableList> MakeWide(int count) {
    TSerializablePtr<TSerializableList> list(CreateSerializable<TWideRecords>());
    for (int i = 0; i < count; ++i) {
        list->AddNew();
        auto* r = static_cast<TWideRecord*>(list->GetItem(i));
        r->GUID = Guid(i);
        r->OwnerGUID = Guid(i / 7);
        r->Name = "CMP-" + std::to_string(10000 + i);
        r->Description = "Resistor, thick film, 0603, 10k <1%> & 100 mW";
        r->Comment = i % 5 ? "" : "checked by \"QA\"";
        r->Path = "/srv/Library/Resistors/R" + std::to_string(i) + ".SchLib";
        r->Index = i;
        r->Revision = i % 9;
        r->Flags = i * 31;
        r->Price = 0.0125 * (i % 400);
        r->Quantity = 1000 + i;
        r->Created = 39000 + i * 0.01;
        r->Modified = 39500 + i * 0.02;
        r->Refreshed = 0;
        r->Released = uint8_t(i % 2);
        r->Locked = i % 7 ? 0 : 255;
    }
    return list;
}

struct TData {
    TSerializablePtr<TSerializableList> List;
    std::string Text;
    std::string Utf8;  // the text in UTF-8, for expat to read as fast as it can
};

// Lists and their texts, built once per size.
TData& Data(bool wide, int count) {
    static std::map<std::pair<bool, int>, TData> cache;
    TData& data = cache[{wide, count}];
    if (!data.List) {
        data.List = wide ? MakeWide(count) : MakeNarrow(count);
        data.Text = CacheListText(*data.List);
    }
    return data;
}

TSerializablePtr<TSerializableList> EmptyLike(bool wide) {
    if (wide) return TSerializablePtr<TSerializableList>(CreateSerializable<TWideRecords>());
    return TSerializablePtr<TSerializableList>(CreateSerializable<TWorkspaceFileCacheRecords>());
}

int XMLCALL Windows1252(void*, const XML_Char*, XML_Encoding* info) {
    for (int b = 0; b < 256; ++b) info->map[b] = int(rtl::Cp1252ToUnicode(uint8_t(b)));
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

using velmora::bench::ThreadSeconds;

// Runs one operation per iteration and keeps, besides the usual times, the least processor
// time any single run took ("best_s"): other work on the machine only ever adds to it.
template <class TOperation>
void Measure(benchmark::State& state, const TData& data, TOperation operation) {
    operation();  // warms the allocator up, untimed
    double best = 1e9;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        operation();
        best = std::min(best, ThreadSeconds() - start);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.Text.size()));
    state.counters["bytes"] = double(data.Text.size());
    state.counters["best_s"] = best;
}

void BM_Write(benchmark::State& state) {
    TData& data = Data(state.range(0), int(bench::ArgumentSize(state, 1)));
    Measure(state, data, [&] { benchmark::DoNotOptimize(CacheListText(*data.List)); });
}

void BM_Read(benchmark::State& state) {
    TData& data = Data(state.range(0), int(bench::ArgumentSize(state, 1)));
    Measure(state, data, [&] {
        auto list = EmptyLike(state.range(0));
        ReadCacheListText(data.Text, *list);
        if (list->Count() != data.List->Count()) state.SkipWithError("the list did not read back");
    });
}

void BM_Expat(benchmark::State& state) {
    TData& data = Data(state.range(0), int(bench::ArgumentSize(state, 1)));
    Measure(state, data, [&] {
        // Fed in pieces, the way it parses fastest.
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUnknownEncodingHandler(parser, Windows1252, nullptr);
        const std::string& text = data.Text;
        for (size_t offset = 0; offset < text.size(); offset += 65536) {
            const size_t length = std::min<size_t>(65536, text.size() - offset);
            if (XML_Parse(parser, text.data() + offset, int(length), offset + length == text.size()) != XML_STATUS_OK)
                state.SkipWithError("expat refused the text");
        }
        XML_ParserFree(parser);
    });
}

// A list whose first record holds an element of a hostile shape (one long attribute value, or
// many attributes), and the same list with as many bytes of text in that element instead; and a
// list with many unknown elements beside its element, or beside its records field within it.
enum TShape {
    LongAttribute,
    LongAttributeAsText,
    ManyAttributes,
    ManyAttributesAsText,
    ElementsBesideTheList,
    ElementsBesideTheRecords
};
// The unknown elements beside the list or its records.
int CrowdingElements() { return int(bench::Size(100000, 1000)); }

std::string ShapedElement(TShape shape) {
    std::string element = "<Note";
    if (shape == LongAttribute || shape == LongAttributeAsText) {
        element += " value=\"";
        // Past the reader's markup bound in a short run too (a quarter of a MiB).
        const size_t length = size_t(bench::Size(int64_t(32) << 20, int64_t(256) << 10));
        while (element.size() < length) element += "Boards and Parts, Rev 12 ";
        element += "\"";
    } else {
        for (int i = 0; i < bench::Size(150000, 15000); ++i) element += " a" + std::to_string(i) + "=\"" + std::to_string(i % 97) + "\"";
    }
    element += " />";
    if (shape == LongAttribute || shape == ManyAttributes) return element;
    // As many bytes as the text of an element.
    constexpr std::string_view Open = "<Note>", Close = "</Note>";
    std::string text(Open);
    while (text.size() < element.size() - Close.size()) text += "Boards and Parts, Rev 12 ";
    text.resize(element.size() - Close.size());
    return text + std::string(Close);
}

TData& ShapedData(TShape shape) {
    static std::map<TShape, TData> cache;
    TData& data = cache[shape];
    if (!data.List) {
        data.List = MakeNarrow(4);
        data.Text = CacheListText(*data.List);
        if (shape == ElementsBesideTheList || shape == ElementsBesideTheRecords) {
            std::string crowd;
            for (int i = 0; i < CrowdingElements(); ++i) crowd += "<x/>";
            const char* before = shape == ElementsBesideTheList ? "<TWorkspaceFileCacheRecords" : "<Records";
            data.Text.insert(data.Text.find(before), crowd);
        } else {
            data.Text.insert(data.Text.find("<FilePath>"), ShapedElement(shape));
        }
        data.Utf8 = rtl::Cp1252ToUtf8(data.Text);
    }
    return data;
}

// The hostile shapes hold a tag longer than the reader's markup bound (the 150,000 attributes are
// some 2 MB of tag): it refuses them as it reads, before expat has built the tag, and before it has
// handed on (or converted) the text past it. The rest it reads.
bool Refused(TShape shape) { return shape == LongAttribute || shape == ManyAttributes; }

// The reader on a shape: read, or refused, as the shape is to be. Counters: the most its parser
// held at once ("parser_bytes"), and the most the reader held at once, its own blocks and its
// parser's ("reader_bytes").
void ReaderOnShape(benchmark::State& state) {
    const TShape shape = TShape(state.range(0));
    TData& data = ShapedData(shape);
    std::string outcome;
    size_t ownPeak = 0;
    ResetXMLReaderParserPeak();
    Measure(state, data, [&] {
        THeap::Held = THeap::Peak = 0;
        THeap::Counting = true;
        {
            auto list = EmptyLike(false);
            try {
                ReadCacheListText(data.Text, *list);
                outcome = list->Count() == data.List->Count() ? "read" : "read without all its records";
            } catch (const EPortalServiceError& e) {
                outcome = "refused: " + e.Message();
            }
        }
        THeap::Counting = false;
        ownPeak = std::max(ownPeak, size_t(THeap::Peak));
    });
    state.counters["parser_bytes"] = double(XMLReaderParserPeak());
    state.counters["reader_bytes"] = double(ownPeak + XMLReaderParserPeak());
    const std::string expected = Refused(shape) ? "refused: " : "read";
    const bool asExpected = outcome.compare(0, expected.size(), expected) == 0 &&
                            (!Refused(shape) || outcome.find(XmlTooLongText("a tag")) != std::string::npos);
    if (!asExpected) state.SkipWithError(("expected " + expected + ", was " + outcome).c_str());
}

// The refusal of a hostile shape, and the reading of the others.
void BM_RefuseShape(benchmark::State& state) { ReaderOnShape(state); }
void BM_ReadShape(benchmark::State& state) { ReaderOnShape(state); }

// Expat's blocks counted, for the most it holds at once; each block carries its size before it.
struct TExpatMemory {
    static constexpr size_t Header = alignof(std::max_align_t);
    static inline size_t Held = 0, Peak = 0;
    static void* Malloc(size_t size) { return Resized(nullptr, size); }
    static void* Realloc(void* block, size_t size) { return Resized(block, size); }
    static void Free(void* block) {
        if (!block) return;
        char* start = static_cast<char*>(block) - Header;
        Held -= *reinterpret_cast<size_t*>(start);
        std::free(start);
    }
    static void* Resized(void* block, size_t size) {
        char* start = block ? static_cast<char*>(block) - Header : nullptr;
        const size_t old = start ? *reinterpret_cast<size_t*>(start) : 0;
        char* moved = static_cast<char*>(std::realloc(start, size + Header));
        if (!moved) return nullptr;
        *reinterpret_cast<size_t*>(moved) = size;
        Held = Held - old + size;
        Peak = std::max(Peak, Held);
        return moved + Header;
    }
};

// Expat alone on the same text, as fast as it reads it: in UTF-8 (converted before), in one
// call (fed in pieces, the version in use reads a long token again from its start at every piece).
void BM_ExpatShape(benchmark::State& state) {
    TData& data = ShapedData(TShape(state.range(0)));
    const XML_Memory_Handling_Suite memory{TExpatMemory::Malloc, TExpatMemory::Realloc, TExpatMemory::Free};
    TExpatMemory::Peak = 0;
    Measure(state, data, [&] {
        XML_Parser parser = XML_ParserCreate_MM("UTF-8", &memory, nullptr);
        if (XML_Parse(parser, data.Utf8.data(), int(data.Utf8.size()), XML_TRUE) != XML_STATUS_OK)
            state.SkipWithError("expat refused the text");
        XML_ParserFree(parser);
    });
    state.counters["parser_bytes"] = double(TExpatMemory::Peak);
}
// The reader going through a whole windows-1252 list without keeping what it reads (as velmora-xml
// goes through a file): every record's path holds a character beyond ASCII, so the text reaches
// the parser as a UTF-8 copy from its first record on. Counter: the most the reader held at once,
// its own blocks and its parser's ("reader_bytes"), against the text's size ("bytes").
void BM_GoThroughWindows1252(benchmark::State& state) {
    TData& data = Data(false, int(bench::ArgumentSize(state)));
    size_t ownPeak = 0;
    ResetXMLReaderParserPeak();
    Measure(state, data, [&] {
        THeap::Held = THeap::Peak = 0;
        THeap::Counting = true;
        {
            TXMLOutlineReader reader(data.Text, MaxTypedDocumentNodes, MaxTypedDocumentAttributes, TXMLMarkup::Bounded);
            reader.ReadToEnd();
        }
        THeap::Counting = false;
        ownPeak = std::max(ownPeak, size_t(THeap::Peak));
    });
    state.counters["reader_bytes"] = double(ownPeak + XMLReaderParserPeak());
}
VELMORA_BENCHMARK(BM_GoThroughWindows1252)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(velmora::bench::MinTime<500>)
    ->Repetitions(3);

// Each shape and its bytes as element text, read by expat alone; the reader refuses the shapes
// and reads the texts.
void Timed(benchmark::internal::Benchmark* b) {
    velmora::bench::MinTime<500>(b);
    b->Unit(benchmark::kMillisecond)->Repetitions(3);
}
VELMORA_BENCHMARK(BM_ExpatShape)
    ->Arg(LongAttribute)
    ->Arg(LongAttributeAsText)
    ->Arg(ManyAttributes)
    ->Arg(ManyAttributesAsText)
    ->Apply(Timed);
VELMORA_BENCHMARK(BM_RefuseShape)->Arg(LongAttribute)->Arg(ManyAttributes)->Apply(Timed);
VELMORA_BENCHMARK(BM_ReadShape)->Arg(LongAttributeAsText)->Arg(ManyAttributesAsText)->Apply(Timed);
// The crowded lists, judged against reading as many records.
VELMORA_BENCHMARK(BM_ReadShape)
    ->Arg(ElementsBesideTheList)
    ->Arg(ElementsBesideTheRecords)
    ->Unit(benchmark::kMillisecond)
    ->Apply(velmora::bench::MinTime<500>)
    ->Repetitions(3);

// {wide, records}: the full sizes and a quarter of each.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({0, 100000})->Args({0, 25000})->Args({1, 10000})->Args({1, 2500});
    velmora::bench::MinTime<500>(b);
    b->Unit(benchmark::kMillisecond)->Repetitions(3);
}
VELMORA_BENCHMARK(BM_Write)->Apply(Sizes);
VELMORA_BENCHMARK(BM_Read)->Apply(Sizes);
VELMORA_BENCHMARK(BM_Expat)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    // Steady state: memory freed by one run is reused by the next rather than handed back to
    // the system and faulted in again, which on a virtual machine costs more than the work
    // measured here (tens of microseconds a page) and is the machine's, not the code's.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return velmora::bench::RunAndJudge(argc, argv, [](const auto& runs, auto& verdict) {
        for (const auto& [wide, count, quarter] : {std::tuple{0, 100000, 25000}, std::tuple{1, 10000, 2500}}) {
            const std::string args = "/" + std::to_string(wide) + "/" + std::to_string(count);
            const std::string quarterArgs = "/" + std::to_string(wide) + "/" + std::to_string(quarter);
            const std::string label = wide ? "16-field records: " : "4-field records: ";
            verdict.AtMost(label + "read / bare expat", runs.Seconds("BM_Read" + args) / runs.Seconds("BM_Expat" + args), 2.5);
            verdict.AtLeast(label + "write MB/s",
                            runs.Counter("BM_Write" + args, "bytes") / runs.Seconds("BM_Write" + args) / 1e6, 150);
            // Allocation and cache effects bend the line a little; a quadratic path gives 16.
            verdict.AtMost(label + "4x records, write time x",
                           runs.Seconds("BM_Write" + args) / runs.Seconds("BM_Write" + quarterArgs), 6);
            verdict.AtMost(label + "4x records, read time x",
                           runs.Seconds("BM_Read" + args) / runs.Seconds("BM_Read" + quarterArgs), 6);
        }
        // Each refused shape against expat alone reading it whole, in time and in what the reader
        // held: the refusal comes once the tag passes the bound, before the reader has read (or
        // handed on, or converted) much of the text, and it holds a few times the bound at most.
        // Reading the whole tag first (or building its attributes, or converting the whole text)
        // would take about expat's time and far more memory.
        auto name = [](const char* benchmark, TShape which) { return std::string(benchmark) + "/" + std::to_string(int(which)); };
        auto refuse = [&](TShape which) { return runs.Seconds(name("BM_RefuseShape", which)); };
        auto read = [&](TShape which) { return runs.Seconds(name("BM_ReadShape", which)); };
        auto expat = [&](TShape which) { return runs.Seconds(name("BM_ExpatShape", which)); };
        auto held = [&](const char* benchmark, TShape which, const char* counter) {
            return runs.Counter(name(benchmark, which), counter);
        };
        for (const auto& [label, shape, asText] : {std::tuple{"one 32 MiB attribute value", LongAttribute, LongAttributeAsText},
                                                   std::tuple{"150,000 attributes", ManyAttributes, ManyAttributesAsText}}) {
            std::printf("%s: refused in %.3g ms, the reader holding %.0f KiB (its parser %.0f KiB); as element "
                        "text read in %.3g ms; bare expat %.3g ms holding %.0f KiB\n",
                        label, refuse(shape) * 1e3, held("BM_RefuseShape", shape, "reader_bytes") / 1024,
                        held("BM_RefuseShape", shape, "parser_bytes") / 1024, read(asText) * 1e3, expat(shape) * 1e3,
                        held("BM_ExpatShape", shape, "parser_bytes") / 1024);
            verdict.AtMost(std::string(label) + ": refusal / bare expat reading it, time", refuse(shape) / expat(shape), 0.1);
            verdict.AtMost(std::string(label) + ": refusal, reader KiB", held("BM_RefuseShape", shape, "reader_bytes") / 1024,
                           2048);
        }
        // The UTF-8 copy of a windows-1252 text goes as the parser reads it: the reader holds about a
        // piece of it, never the whole (kept whole, and grown by doubling, it held twice the text).
        {
            const std::string through = "BM_GoThroughWindows1252/100000";
            std::printf("a windows-1252 list of %.0f MB gone through, the reader holding %.0f KiB\n",
                        runs.Counter(through, "bytes") / 1e6, runs.Counter(through, "reader_bytes") / 1024);
            verdict.AtMost("a windows-1252 list gone through, reader KiB", runs.Counter(through, "reader_bytes") / 1024, 2048);
        }
        // Unknown elements among the list's own are passed over once each: as many of them as records
        // read in no more than about the records' time (a look-up over all read so far at each start
        // made it hundreds of times that).
        for (const auto& [label, shape] : {std::pair{"100,000 elements beside the list", ElementsBesideTheList},
                                           std::pair{"100,000 elements beside its records", ElementsBesideTheRecords}})
            verdict.AtMost(std::string(label) + " / 100,000 records, read time x",
                           read(shape) / runs.Seconds("BM_Read/0/100000"), 2);
    });
}
