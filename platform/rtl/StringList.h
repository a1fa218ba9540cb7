#pragma once
// String lists with the runtime's behaviour: an abstract TStrings whose operations descendants
// override one by one, and TStringList, the stored list (sorting, duplicates rule, objects,
// change notifications). Every string carries an untyped object pointer that the list never
// owns: a descendant that keeps owned objects frees them in its Delete and Clear.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TStream;
class TStrings;
class TStringList;

enum TDuplicates { dupIgnore, dupAccept, dupError };

using TStringsNotifyEvent = std::function<void(TStrings* sender)>;
// Compares the items at two indexes: negative, zero or positive.
using TStringListSortCompare = std::function<int(TStringList& list, int index1, int index2)>;

class TStrings {
public:
    TStrings() = default;
    virtual ~TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    // The primitives a descendant provides.
    virtual int GetCount() const = 0;
    virtual std::string Get(int index) const = 0;
    virtual void Put(int index, const std::string& s);
    virtual void* GetObject(int index) const;
    virtual void PutObject(int index, void* object);
    virtual void Insert(int index, const std::string& s) = 0;
    virtual void InsertObject(int index, const std::string& s, void* object);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    // The result is the index the string went to.
    virtual int Add(const std::string& s);
    virtual int AddObject(const std::string& s, void* object);
    void Append(const std::string& s) { Add(s); }
    virtual void AddStrings(const TStrings& strings);
    // Replaces strings and objects with those of source; the list keeps its own settings.
    virtual void Assign(const TStrings& source);
    virtual void Exchange(int index1, int index2);
    virtual void Move(int curIndex, int newIndex);
    virtual int IndexOf(const std::string& s) const;
    virtual int IndexOfName(const std::string& name) const;
    virtual int IndexOfObject(const void* object) const;
    // Same count and the same strings compared exactly.
    bool Equals(const TStrings& other) const;

    int Count() const { return GetCount(); }
    std::string operator[](int index) const { return Get(index); }
    std::string Strings(int index) const { return Get(index); }
    void* Objects(int index) const { return GetObject(index); }

    virtual int GetCapacity() const { return GetCount(); }
    virtual void SetCapacity(int) {}

    // Every line followed by LineBreak (CR LF unless changed). Reading splits at CR LF, LF or CR.
    std::string Text() const;
    virtual void SetText(std::string_view text);
    std::string CommaText() const;
    void SetCommaText(std::string_view text);
    std::string DelimitedText() const;
    void SetDelimitedText(std::string_view text);

    // Name=value lines. Names(i) is empty for a line without the separator.
    std::string Names(int index) const;
    std::string Values(const std::string& name) const;
    // An empty value deletes the line; otherwise the line is replaced or added.
    void SetValue(const std::string& name, const std::string& value);
    std::string ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const std::string& value);

    char Delimiter() const { return FDelimiter; }
    void SetDelimiter(char c) { FDelimiter = c; }
    char QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(char c) { FQuoteChar = c; }
    char NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(char c) { FNameValueSeparator = c; }
    // When set, only the delimiter separates items; blanks are ordinary characters.
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool value) { FStrictDelimiter = value; }
    const std::string& LineBreak() const { return FLineBreak; }
    void SetLineBreak(std::string lineBreak) { FLineBreak = std::move(lineBreak); }

    // UTF-8 text; a byte order mark is skipped (a UTF-16 one converts the text to UTF-8).
    virtual void LoadFromStream(TStream& stream);
    virtual void SaveToStream(TStream& stream) const;
    virtual void LoadFromFile(const std::string& fileName);
    // Replaces the file through a temporary file: a failed save leaves the old file as it was.
    virtual void SaveToFile(const std::string& fileName) const;

    // Nested; notifications are held back until the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

protected:
    // Called with true when the first BeginUpdate starts and false when the last EndUpdate ends.
    virtual void SetUpdateState(bool updating) {}
    // AnsiCompareText: case-insensitive.
    virtual int CompareStrings(const std::string& s1, const std::string& s2) const;
    // Raises EStringListError with message, "%d" replaced by data.
    [[noreturn]] static void Error(const char* message, int data);

private:
    std::string FormatDelimited(char delimiter, char quoteChar) const;
    void ParseDelimited(std::string_view text, char delimiter, char quoteChar);

    int FUpdateCount = 0;
    char FDelimiter = ',';
    char FQuoteChar = '"';
    char FNameValueSeparator = '=';
    bool FStrictDelimiter = false;
    std::string FLineBreak = "\r\n";
};

// Holds a list in its update state for a scope: one notification when the scope ends.
class TStringsUpdate {
public:
    explicit TStringsUpdate(TStrings& strings) : FStrings(strings) { FStrings.BeginUpdate(); }
    // The notification may raise, as any change of the list may.
    ~TStringsUpdate() noexcept(false) { FStrings.EndUpdate(); }
    TStringsUpdate(const TStringsUpdate&) = delete;
    TStringsUpdate& operator=(const TStringsUpdate&) = delete;

private:
    TStrings& FStrings;
};

class TStringList : public TStrings {
public:
    TStringList() = default;

    int GetCount() const override { return static_cast<int>(FList.size()); }
    std::string Get(int index) const override;
    void Put(int index, const std::string& s) override;
    void* GetObject(int index) const override;
    void PutObject(int index, void* object) override;
    int Add(const std::string& s) override;
    // On a sorted list the string goes to its place; an equal string already there follows
    // Duplicates: dupIgnore answers the existing index, dupError raises EStringListError.
    int AddObject(const std::string& s, void* object) override;
    void Insert(int index, const std::string& s) override;
    void InsertObject(int index, const std::string& s, void* object) override;
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int index1, int index2) override;
    void Move(int curIndex, int newIndex) override;
    int IndexOf(const std::string& s) const override;
    int GetCapacity() const override { return static_cast<int>(FList.capacity()); }
    void SetCapacity(int newCapacity) override;

    // Binary search, meaningful on a sorted list: true when found; index is the match (the first
    // one unless dupAccept) or the place the string would be inserted.
    virtual bool Find(const std::string& s, int& index) const;
    virtual void Sort();
    // Sorts an unsorted list; a sorted one is left as it is.
    virtual void CustomSort(const TStringListSortCompare& compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates value) { FDuplicates = value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);

    TStringsNotifyEvent OnChange;
    TStringsNotifyEvent OnChanging;

protected:
    virtual void Changed();
    virtual void Changing();
    void SetUpdateState(bool updating) override;
    // Every insertion, Add included, ends here.
    virtual void InsertItem(int index, const std::string& s, void* object);
    // AnsiCompareText, or AnsiCompareStr when CaseSensitive (case decides only between texts
    // that are otherwise equal, lower case first).
    int CompareStrings(const std::string& s1, const std::string& s2) const override;

private:
    struct TStringItem {
        std::string FString;
        void* FObject = nullptr;
    };
    void CheckIndex(int index) const;

    std::vector<TStringItem> FList;
    TDuplicates FDuplicates = dupIgnore;
    bool FSorted = false;
    bool FCaseSensitive = false;
};
