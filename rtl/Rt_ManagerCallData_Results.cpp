/*
 * Judges portal results and prepares their error texts for display. The checks for both list types
 * share templates that look at the result's success, then its record count, then the first record,
 * each step guarding the next. Error texts are gathered from the first record or the result
 * itself, and wrapped line by line before they are shown.
 */
#include "rtl/Rt_ManagerCallData.h"

#include "platform/rtl/SysUtils.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/SystemSerialiser.h"

namespace {

template <class I>
bool Succeeded(I* Result) {
    return ReportsSuccess(Result);
}

template <class I>
std::string MessageOf(I* Result) {
    WideString message;
    // A nil result gives an empty message, which AppendErrorOf takes as nothing to add.
    if (Result) OleCheck(Result->GetMessage(message.Put()));
    return message.ToUtf8();
}

template <class IList>
int32_t CountOf(IList* Result) {
    int32_t count = 0;
    OleCheck(Result->GetCount(&count));
    return count;
}

template <class IList>
ComPtr<typename IList::TRecordInterface> FirstRecord(IList* Result) {
    ComPtr<typename IList::TRecordInterface> record;
    OleCheck(Result->GetRecord(0, record.Put()));
    return record;
}

template <class IList>
bool HasRecords(IList* Result) {
    // The order matters: ReportsSuccess turns down a nil result before CountOf would call through
    // it.
    return Succeeded(Result) && CountOf(Result) > 0;
}

template <class IList>
bool FirstRecordSucceeded(IList* Result) {
    if (!HasRecords(Result)) return false;
    ComPtr<typename IList::TRecordInterface> first = FirstRecord(Result);
    // Also false for a nil record, which keeps the GetGUID call below from going through a nil
    // pointer.
    if (!Succeeded(first.Get())) return false;
    WideString guid;
    OleCheck(first->GetGUID(guid.Put()));
    return !guid.IsEmpty();
}

template <class IList>
void AppendErrorOf(std::string& Text, IList* Result) {
    if (!Result) return;
    std::string message;
    // Once there are records, the result's own success and message are not consulted, only the
    // first record's.
    if (CountOf(Result) == 0) {
        if (!Succeeded(Result)) message = MessageOf(Result);
    } else {
        ComPtr<typename IList::TRecordInterface> first = FirstRecord(Result);
        if (!Succeeded(first.Get())) message = MessageOf(first.Get());
    }
    if (message.empty()) return;
    if (!Text.empty()) Text += "\r\n";
    Text += message;
}

bool IsBreakChar(char16_t C) { return C == u' ' || C == u'-' || C == u'\t'; }

// One line without line breaks, broken into pieces of at most Width characters.
void WrapLine(std::u16string_view Line, size_t Width, std::u16string& Out) {
    // With Width 5, "aaa bbb ccc" is cut at 4 and then at 8, giving "aaa ", "bbb " and "ccc". The
    // break character stays at the end of its piece, while further blanks and tabs after it are
    // dropped.
    size_t pos = 0;
    while (Line.size() - pos > Width) {
        // The last place to break within the width; else the first one beyond it.
        size_t cut = std::u16string_view::npos;
        // Runs from pos + Width - 1 down to pos; the decrement inside the test keeps the unsigned
        // index from wrapping when pos is 0.
        for (size_t i = pos + Width; i-- > pos;)
            if (IsBreakChar(Line[i])) {
                cut = i + 1;
                break;
            }
        if (cut == std::u16string_view::npos) {
            for (size_t i = pos + Width; i < Line.size(); ++i)
                if (IsBreakChar(Line[i])) {
                    cut = i + 1;
                    break;
                }
        }
        // A cut at the very end would leave an empty last line, so the rest is appended whole
        // below.
        if (cut == std::u16string_view::npos || cut >= Line.size()) break;
        Out.append(Line.substr(pos, cut - pos));
        Out.append(u"\r\n");
        pos = cut;
        while (pos < Line.size() && (Line[pos] == u' ' || Line[pos] == u'\t')) ++pos;
    }
    Out.append(Line.substr(pos));
}

}  // namespace

bool ReportsSuccess(IPRT_Result* Result) {
    if (!Result) return false;
    TPortalBoolean success = 0;
    OleCheck(Result->GetSuccess(&success));
    // The unset value is nonzero too, so a test against 0 alone would count it as success.
    return success != 0 && success != velmora::NullBoolean;
}

bool AddUpdateSucceeded(IResult_AddUpdateList* Result) { return FirstRecordSucceeded(Result); }
bool DeleteSucceeded(IResult_DeleteRecords* Result) { return FirstRecordSucceeded(Result); }
bool ResultHasRecords(IResult_AddUpdateList* Result) { return HasRecords(Result); }
bool ResultHasRecords2(IResult_DeleteRecords* Result) { return HasRecords(Result); }

// Unlike the checks above, it answers empty on a failing call instead of raising, and doesn't look
// at whether the result or record succeeded.
std::string FirstRecordGUID(IResult_AddUpdateList* Result) {
    int32_t count = 0;
    if (!Result || FAILED(Result->GetCount(&count)) || count < 1) return {};
    ComPtr<IResult_AddUpdate> record;
    WideString guid;
    if (FAILED(Result->GetRecord(0, record.Put())) || !record || FAILED(record->GetGUID(guid.Put()))) return {};
    return guid.ToUtf8();
}

bool SucceededOrDeleted(IPRT_Result* Result) {
    if (!Result) return false;
    // The message is fetched only when the result doesn't report success.
    return Succeeded(Result) || SameText(MessageOf(Result), "entity is deleted");
}

void AppendResultError(std::string& Text, IResult_AddUpdateList* Result) { AppendErrorOf(Text, Result); }
void AppendResultError2(std::string& Text, IResult_DeleteRecords* Result) { AppendErrorOf(Text, Result); }

std::string WrapErrorText(const std::string& Text, int Width) {
    // Also keeps a negative width from becoming a huge one in the size_t cast below.
    if (Width <= 0) return Text;
    // The width counts UTF-16 units, not UTF-8 bytes. Cuts fall only after a blank, hyphen or tab,
    // so no surrogate pair is split.
    const WideString wide(Text);
    const std::u16string_view text = wide.View();
    std::u16string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) end = text.size();
        // A CR before the LF belongs to the break, which stays as it was.
        size_t lineEnd = end > start && end < text.size() && text[end - 1] == u'\r' ? end - 1 : end;
        WrapLine(text.substr(start, lineEnd - start), size_t(Width), out);
        if (end == text.size()) break;
        // Copies the break as found: in "a\r\nb" end is 2 and lineEnd is 1, so both characters are
        // taken; a lone LF stays alone.
        out.append(text.substr(lineEnd, end + 1 - lineEnd));
        start = end + 1;
    }
    return WideString(out).ToUtf8();
}

void ShowWrappedError(const std::string& Text, const std::string& Caption, int Width) {
    if (Width <= 0) return;
    ShowErrorMessage(WrapErrorText(Text, Width), Caption);
}
