#pragma once
// The recent and favourite query expressions of the host's filter panel, each with a description
// and the highlight options that go with it. Read from the host's options of the module's server
// when the server module is created, written back when it goes; an older text-file format and an
// example file are read when nothing is stored.
//
// Stored form, section Kind + " " + ServerName + " Filter Expressions" ("Recent Velmora Filter
// Expressions"): "NewFileFormat" = "True", Kind + "ExpressionCount" (the "(All)" entry counted),
// and for each stored entry n: Kind + "Expression" + n (encoded: "|" doubled, then each line break
// a single "|"), Kind + "Description" + n and Kind + "HighlightParams" + n
// ("Select=..|Zoom=..|Clear=..|Mask=..", each "True" or "False").
#include "platform/rtl/StringList.h"
#include "platform/vcl/Sets.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct IOptionsReader;

enum THighlightFlag { hfMask, hfZoom, hfSelect };  // bit values 1, 2 and 4
using THighlightFlags = TSet<THighlightFlag>;
inline const THighlightFlags AllHighlightFlags = {hfMask, hfZoom, hfSelect};

class TRecentExpression {
public:
    std::string Expression;
    std::string Description;
    bool IsAllEntry = false;  // the fixed first entry of the recent list
    bool ClearExisting = false;
    THighlightFlags HighlightFlags;
};

// Strings are the expressions (compared case-sensitively); each object is the entry, owned here.
class TRecentExpressionList : public TStringList {
public:
    static constexpr int MaxEntries = 100;
    using TChangeHandler = std::function<void(TRecentExpressionList* Sender)>;

    // A list is made in two steps, so that the kind's own operations take part: construction,
    // then Initialize (which Create does).
    template <class TList>
    static std::unique_ptr<TList> Create() {
        auto list = std::make_unique<TList>();
        list->Initialize();
        return list;
    }
    TRecentExpressionList();
    // An initialized list writes itself to the host's options first.
    ~TRecentExpressionList() override;

    // The kind's operations.
    virtual std::string GetKindName() const { return "Recent"; }
    // Reads the example file.
    virtual void LoadDefaults();
    // The "(All)" entry.
    virtual void AddInitialItems();
    // The "(All)" entry is not stored.
    virtual int GetFirstStoredIndex() const { return 1; }

    // The initial items, the server name of the module, then what the host stores (or the older
    // file, or the defaults).
    void Initialize();

    // Nothing for an empty expression; a full list takes no new entry.
    void AddExpression(const std::string& Expression, const std::string& Description, bool ClearExisting,
                       THighlightFlags HighlightFlags);
    // Nil outside 0 to Count - 1.
    TRecentExpression* GetExpression(int Index) const;
    void Clear() override;
    void Delete(int Index) override;
    // Moves the entry (text and object) and tells the change handlers.
    void Move(int CurrentIndex, int NewIndex) override;

    void LoadFrom(const std::string& FileName);
    void ReadStored(IOptionsReader* Reader);
    void ReadLegacyFile(const std::string& FileName);
    void SaveToOptions();
    // Stores an initialized list once; the list is then not stored again when it goes.
    void Finish();

    const std::string& ServerName() const { return FServerName; }
    void SetServerName(const std::string& Name) { FServerName = Name; }
    // Kind + " " + ServerName + " Filter Expressions".
    std::string SectionName() const;
    // The user preference folder + "/" + ServerName + Kind + "Filters.Txt".
    std::string LegacyFileName() const;

    std::vector<TChangeHandler> ChangeHandlers;

private:
    std::string KindName() const;

    bool FInitialized = false;
    // Taken at initialization, so that the base's destructor stores the list as the kind it was.
    std::string FKindName;
    int FFirstStoredIndex = 1;
    std::string FServerName;
};

class TFavoriteExpressionList : public TRecentExpressionList {
public:
    std::string GetKindName() const override { return "Favorite"; }
    void LoadDefaults() override {}
    void AddInitialItems() override {}
    int GetFirstStoredIndex() const override { return 0; }
};

// An expression as stored, and back: the one the exact inverse of the other.
std::string EncodeExpression(std::string_view Expression);
std::string DecodeExpression(std::string_view Stored);

// The process-wide lists while the server module lives; nil otherwise.
TRecentExpressionList* RecentExpressions();
TRecentExpressionList* FavoriteExpressions();

namespace velmora {
// The server module's hooks: the creation hook makes both lists, the destruction hook frees them
// (which stores them). Installed by the module's start-up list.
void CreateFilterExpressionLists();
void FreeFilterExpressionLists();
}  // namespace velmora
