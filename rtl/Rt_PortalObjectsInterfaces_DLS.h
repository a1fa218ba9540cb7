/*
 * Builds the COM interfaces of this portal family from text tables: the class table names each
 * interface with its identifier, and a field or list table of matching name supplies its
 * operations. The last statement applies four adapter macros to the class table, and they hand the
 * rows to the generators of the base header. Row order becomes virtual-table order, which the
 * portal-cache library relies on, so a moved, inserted or removed row can break that library even
 * where everything here still compiles.
 */
#pragma once
// DLS, the portal's catalogue of video presentations in six languages: presentations and the
// viewers that show them, categories, topic groups and topics, presenters, chapters with their
// cue points and subtitles, and records of chapters played.
#include "rtl/Rt_PortalObjectsInterfaces_Base.h"

// The family's one table, in declaration order (an item interface before its list):
//   F(..., Name, Base, Iid)            a record of fields, VELMORA_<Name>_FIELDS
//   Q(..., Name, Iid, Record)          a query result over T<Record>
//   L(..., Name, Iid, List, Item)      a list result (none in this service)
//   C(..., Name, Iid)                  a container over VELMORA_<Name>_LISTS
#define VELMORA_DLS_CLASSES(F, Q, L, C, ...)                                                                 \
    F(__VA_ARGS__, DLS_Category, PRT_Object, "{09230871-6DDA-4A47-8FA8-35CD347104C7}")                       \
    F(__VA_ARGS__, DLS_CategoryUsage, PRT_Object, "{5BB35AA9-0F70-41A3-A50C-F7E0CDA5EA5F}")                  \
    F(__VA_ARGS__, DLS_Chapter, PRT_Object, "{9B0E18A8-CA84-434B-960B-901900E5871F}")                        \
    F(__VA_ARGS__, DLS_Cuepoint, PRT_Object, "{702766CF-9A91-44C6-865A-C50F517620CD}")                       \
    F(__VA_ARGS__, DLS_Presentation, PRT_Object, "{FF09F436-02A8-4E04-ABF8-481468A6A7FA}")                   \
    F(__VA_ARGS__, DLS_Presenter, PRT_Object, "{2769BDC8-5ACE-4442-B476-8F24D638DAAC}")                      \
    F(__VA_ARGS__, DLS_Subtitle, PRT_Object, "{C6D319BB-DEA8-4316-978D-B0102CBDF938}")                       \
    F(__VA_ARGS__, DLS_Topic, PRT_Object, "{3E7C944B-857E-4E93-B21B-934D312898E2}")                          \
    F(__VA_ARGS__, DLS_TopicGroup, PRT_Object, "{EF121A46-B770-4F67-A4B4-12DEB635E679}")                     \
    F(__VA_ARGS__, DLS_TopicUsage, PRT_Object, "{B35DEB66-C53E-4D0E-874D-EAB4FA1794FC}")                     \
    F(__VA_ARGS__, DLS_VideoPlayback, PRT_Object, "{63DE89D1-203B-410C-8159-02D7BEFCD889}")                  \
    F(__VA_ARGS__, DLS_Viewer, PRT_Object, "{84050DE9-8ABF-4082-86E6-7EFE6AF1CF41}")                         \
    Q(__VA_ARGS__, Result_GetDLS_Categories, "{1BF1A14F-9724-4D91-A607-99E113AC2A8B}", DLS_Category)         \
    Q(__VA_ARGS__, Result_GetDLS_CategoryUsages, "{D8E7DC85-3468-4852-AAFA-464A29459D31}", DLS_CategoryUsage) \
    Q(__VA_ARGS__, Result_GetDLS_Chapters, "{6FB02DFD-CC18-46B0-AB52-C5ADED06B927}", DLS_Chapter)            \
    Q(__VA_ARGS__, Result_GetDLS_Cuepoints, "{F095CCD6-9E28-4A86-BC84-53610B833943}", DLS_Cuepoint)          \
    Q(__VA_ARGS__, Result_GetDLS_Presentations, "{FF641635-7B26-4E4A-B661-94425F87E48E}", DLS_Presentation)  \
    Q(__VA_ARGS__, Result_GetDLS_Presenters, "{5EC094F8-E792-490D-AE19-5822DBDD07CC}", DLS_Presenter)        \
    Q(__VA_ARGS__, Result_GetDLS_Subtitles, "{34D50C4B-B286-4C7C-8935-A8AE6C6AB26F}", DLS_Subtitle)          \
    Q(__VA_ARGS__, Result_GetDLS_TopicGroups, "{7EEB8235-706B-44A6-AF6D-7570A16D09C1}", DLS_TopicGroup)      \
    Q(__VA_ARGS__, Result_GetDLS_Topics, "{BD1367DC-182F-4D5E-BEAD-073B247C2AA9}", DLS_Topic)                \
    Q(__VA_ARGS__, Result_GetDLS_TopicUsages, "{092C9938-4E31-4EE0-B141-8A74AF647443}", DLS_TopicUsage)      \
    Q(__VA_ARGS__, Result_GetDLS_VideoPlaybacks, "{C5AC99FD-4CDF-4AA2-97A6-4D199D27DB17}", DLS_VideoPlayback) \
    Q(__VA_ARGS__, Result_GetDLS_Viewers, "{EF7B93BD-BA7B-4052-A59C-3F055F0DA894}", DLS_Viewer)              \
    C(__VA_ARGS__, DLS_ClassInfo, "{E969BACB-5328-469B-9554-67308FE8AAB6}")                                  \
    C(__VA_ARGS__, DLS_TopicDetails, "{27073313-7332-4B6A-8947-0059294732C7}")

// Texts that exist in every language stand as six fields; most records keep the order
// EN, FR, DE, JP, CN, KR, the presenter's titles and a topic usage's overrides CN, DE, EN, FR, JP, KR.
#define VELMORA_DLS_Category_FIELDS(F, ...)  \
    F(__VA_ARGS__, String, CategoryName)     \
    F(__VA_ARGS__, Integer, Index)           \
    F(__VA_ARGS__, String, Kind)             \
    F(__VA_ARGS__, String, TitleEN)          \
    F(__VA_ARGS__, String, TitleFR)          \
    F(__VA_ARGS__, String, TitleDE)          \
    F(__VA_ARGS__, String, TitleJP)          \
    F(__VA_ARGS__, String, TitleCN)          \
    F(__VA_ARGS__, String, TitleKR)          \
    F(__VA_ARGS__, String, DescriptionEN)    \
    F(__VA_ARGS__, String, DescriptionFR)    \
    F(__VA_ARGS__, String, DescriptionDE)    \
    F(__VA_ARGS__, String, DescriptionJP)    \
    F(__VA_ARGS__, String, DescriptionCN)    \
    F(__VA_ARGS__, String, DescriptionKR)

// Ten fields give ten setters and then ten getters. Counting from zero, IUnknown takes slots 0 to
// 2, IPortalObject 3 to 6 and IPRT_Object 7 to 14, so a record's own operations begin at 15: here
// SetIndex is 16 and GetIndex 26.
#define VELMORA_DLS_CategoryUsage_FIELDS(F, ...) \
    F(__VA_ARGS__, String, AutoName)             \
    F(__VA_ARGS__, Integer, Index)               \
    F(__VA_ARGS__, String, CategoryGUID)         \
    F(__VA_ARGS__, String, PresentationGUID)     \
    F(__VA_ARGS__, String, TitleOverrideEN)      \
    F(__VA_ARGS__, String, TitleOverrideFR)      \
    F(__VA_ARGS__, String, TitleOverrideDE)      \
    F(__VA_ARGS__, String, TitleOverrideJP)      \
    F(__VA_ARGS__, String, TitleOverrideCN)      \
    F(__VA_ARGS__, String, TitleOverrideKR)

// Twenty-one fields: three single ones, then titles, slide shows and videos in six languages each.
// Even appending a row changes the layout, because the getters follow the last setter: a 22nd
// field would move GetChapterName from slot 36 to 37.
#define VELMORA_DLS_Chapter_FIELDS(F, ...) \
    F(__VA_ARGS__, String, ChapterName)    \
    F(__VA_ARGS__, Integer, Index)         \
    F(__VA_ARGS__, String, TopicGUID)      \
    F(__VA_ARGS__, String, TitleEN)        \
    F(__VA_ARGS__, String, TitleFR)        \
    F(__VA_ARGS__, String, TitleDE)        \
    F(__VA_ARGS__, String, TitleJP)        \
    F(__VA_ARGS__, String, TitleCN)        \
    F(__VA_ARGS__, String, TitleKR)        \
    F(__VA_ARGS__, String, SlideShowEN)    \
    F(__VA_ARGS__, String, SlideShowFR)    \
    F(__VA_ARGS__, String, SlideShowDE)    \
    F(__VA_ARGS__, String, SlideShowJP)    \
    F(__VA_ARGS__, String, SlideShowCN)    \
    F(__VA_ARGS__, String, SlideShowKR)    \
    F(__VA_ARGS__, String, VideoEN)        \
    F(__VA_ARGS__, String, VideoFR)        \
    F(__VA_ARGS__, String, VideoDE)        \
    F(__VA_ARGS__, String, VideoJP)        \
    F(__VA_ARGS__, String, VideoCN)        \
    F(__VA_ARGS__, String, VideoKR)

// Time comes last here but second in the subtitle table, so SetTime is slot 19 in this interface
// and 16 in that one. Double and DateTime both pass a plain double; only the Kind word marks this
// value as no date.
#define VELMORA_DLS_Cuepoint_FIELDS(F, ...) \
    F(__VA_ARGS__, String, InstanceName)    \
    F(__VA_ARGS__, String, Data)            \
    F(__VA_ARGS__, String, Mode)            \
    F(__VA_ARGS__, String, ChapterGUID)     \
    F(__VA_ARGS__, Double, Time)

// ViewerGUID, like the other GUID fields of the family, is of kind String: it travels as BSTR
// text, not as a GUID structure, and the caller frees what the getter returns.
#define VELMORA_DLS_Presentation_FIELDS(F, ...) \
    F(__VA_ARGS__, String, PresentationName)    \
    F(__VA_ARGS__, String, ViewerGUID)          \
    F(__VA_ARGS__, String, TitleEN)             \
    F(__VA_ARGS__, String, TitleFR)             \
    F(__VA_ARGS__, String, TitleDE)             \
    F(__VA_ARGS__, String, TitleJP)             \
    F(__VA_ARGS__, String, TitleCN)             \
    F(__VA_ARGS__, String, TitleKR)             \
    F(__VA_ARGS__, String, DescriptionEN)       \
    F(__VA_ARGS__, String, DescriptionFR)       \
    F(__VA_ARGS__, String, DescriptionDE)       \
    F(__VA_ARGS__, String, DescriptionJP)       \
    F(__VA_ARGS__, String, DescriptionCN)       \
    F(__VA_ARGS__, String, DescriptionKR)

// The titles start with CN, so SetTitleCN is slot 16 and SetTitleEN 18. Sorting them EN first
// would still compile, since all are BSTR, but a caller built on the present layout would then
// store its CN title as the EN one.
#define VELMORA_DLS_Presenter_FIELDS(F, ...) \
    F(__VA_ARGS__, String, PresenterName)    \
    F(__VA_ARGS__, String, TitleCN)          \
    F(__VA_ARGS__, String, TitleDE)          \
    F(__VA_ARGS__, String, TitleEN)          \
    F(__VA_ARGS__, String, TitleFR)          \
    F(__VA_ARGS__, String, TitleJP)          \
    F(__VA_ARGS__, String, TitleKR)          \
    F(__VA_ARGS__, String, Thumbnail_Big)    \
    F(__VA_ARGS__, String, Thumbnail_Small)

// Nine fields, so GetTime is slot 25: fifteen inherited operations, nine setters and one getter
// stand before it.
#define VELMORA_DLS_Subtitle_FIELDS(F, ...) \
    F(__VA_ARGS__, String, SubtitleName)    \
    F(__VA_ARGS__, Double, Time)            \
    F(__VA_ARGS__, String, ChapterGUID)     \
    F(__VA_ARGS__, String, CaptionEN)       \
    F(__VA_ARGS__, String, CaptionFR)       \
    F(__VA_ARGS__, String, CaptionDE)       \
    F(__VA_ARGS__, String, CaptionJP)       \
    F(__VA_ARGS__, String, CaptionCN)       \
    F(__VA_ARGS__, String, CaptionKR)

// PlayTime is text (minutes and seconds), never a number.
#define VELMORA_DLS_Topic_FIELDS(F, ...)    \
    F(__VA_ARGS__, String, AutoName)        \
    F(__VA_ARGS__, String, ViewerGUID)      \
    F(__VA_ARGS__, String, PresenterGUID)   \
    F(__VA_ARGS__, String, Thumbnail_Big)   \
    F(__VA_ARGS__, String, Thumbnail_Small) \
    F(__VA_ARGS__, String, PlayTime)        \
    F(__VA_ARGS__, String, TitleEN)         \
    F(__VA_ARGS__, String, TitleFR)         \
    F(__VA_ARGS__, String, TitleDE)         \
    F(__VA_ARGS__, String, TitleJP)         \
    F(__VA_ARGS__, String, TitleCN)         \
    F(__VA_ARGS__, String, TitleKR)         \
    F(__VA_ARGS__, String, DescriptionEN)   \
    F(__VA_ARGS__, String, DescriptionFR)   \
    F(__VA_ARGS__, String, DescriptionDE)   \
    F(__VA_ARGS__, String, DescriptionJP)   \
    F(__VA_ARGS__, String, DescriptionCN)   \
    F(__VA_ARGS__, String, DescriptionKR)

// Index comes before the name here and after it in the category table. Both have fifteen fields,
// yet slot 15 takes an int32_t in this interface and a BSTR in IDLS_Category, so equal counts do
// not mean equal layouts.
#define VELMORA_DLS_TopicGroup_FIELDS(F, ...) \
    F(__VA_ARGS__, Integer, Index)            \
    F(__VA_ARGS__, String, TopicGroupName)    \
    F(__VA_ARGS__, String, CategoryGUID)      \
    F(__VA_ARGS__, String, TitleEN)           \
    F(__VA_ARGS__, String, TitleFR)           \
    F(__VA_ARGS__, String, TitleDE)           \
    F(__VA_ARGS__, String, TitleJP)           \
    F(__VA_ARGS__, String, TitleCN)           \
    F(__VA_ARGS__, String, TitleKR)           \
    F(__VA_ARGS__, String, DescriptionEN)     \
    F(__VA_ARGS__, String, DescriptionFR)     \
    F(__VA_ARGS__, String, DescriptionDE)     \
    F(__VA_ARGS__, String, DescriptionJP)     \
    F(__VA_ARGS__, String, DescriptionCN)     \
    F(__VA_ARGS__, String, DescriptionKR)

// Ten fields like a category usage, but Index closes the table: SetIndex is slot 24 and GetIndex
// 34, against 16 and 26 there.
#define VELMORA_DLS_TopicUsage_FIELDS(F, ...) \
    F(__VA_ARGS__, String, InstanceName)      \
    F(__VA_ARGS__, String, TitleOverrideCN)   \
    F(__VA_ARGS__, String, TitleOverrideDE)   \
    F(__VA_ARGS__, String, TitleOverrideEN)   \
    F(__VA_ARGS__, String, TitleOverrideFR)   \
    F(__VA_ARGS__, String, TitleOverrideJP)   \
    F(__VA_ARGS__, String, TitleOverrideKR)   \
    F(__VA_ARGS__, String, TopicGroupGUID)    \
    F(__VA_ARGS__, String, TopicGUID)         \
    F(__VA_ARGS__, Integer, Index)

// The five GUID fields share one type, so only their order keeps them apart: SetChapterGUID is
// slot 15 and SetContactGUID 16. The two positions are plain numbers, not date-times.
#define VELMORA_DLS_VideoPlayback_FIELDS(F, ...) \
    F(__VA_ARGS__, String, ChapterGUID)          \
    F(__VA_ARGS__, String, ContactGUID)          \
    F(__VA_ARGS__, String, SessionGUID)          \
    F(__VA_ARGS__, String, LanguageGUID)         \
    F(__VA_ARGS__, String, PresentationGUID)     \
    F(__VA_ARGS__, Double, StartPosition)        \
    F(__VA_ARGS__, Double, StopPosition)         \
    F(__VA_ARGS__, String, Kind)

// Each height stands before its width. All six sizes are int32_t, so a swapped pair compiles and
// exchanges the values for callers built on this layout, where SetHeight is slot 20 and SetWidth
// 21.
#define VELMORA_DLS_Viewer_FIELDS(F, ...)      \
    F(__VA_ARGS__, String, InstanceName)       \
    F(__VA_ARGS__, Integer, AltDesktopHeight)  \
    F(__VA_ARGS__, Integer, AltDesktopWidth)   \
    F(__VA_ARGS__, Integer, AltHeight)         \
    F(__VA_ARGS__, Integer, AltWidth)          \
    F(__VA_ARGS__, Integer, Height)            \
    F(__VA_ARGS__, Integer, Width)

// Twelve lists, one for each record kind of the family, give sixty operations. The inherited ones
// end at slot 10, so counts take 11 to 22, items 23 to 34, clears 35 to 46, adds 47 to 58 and
// deletes 59 to 70. A list added at the end would move every block after the first.
#define VELMORA_DLS_ClassInfo_LISTS(X, ...)             \
    X(__VA_ARGS__, Presentations, DLS_Presentation)     \
    X(__VA_ARGS__, CategoryUsages, DLS_CategoryUsage)   \
    X(__VA_ARGS__, Categories, DLS_Category)            \
    X(__VA_ARGS__, Topics, DLS_Topic)                   \
    X(__VA_ARGS__, Presenters, DLS_Presenter)           \
    X(__VA_ARGS__, Viewers, DLS_Viewer)                 \
    X(__VA_ARGS__, TopicUsages, DLS_TopicUsage)         \
    X(__VA_ARGS__, TopicGroups, DLS_TopicGroup)         \
    X(__VA_ARGS__, Chapters, DLS_Chapter)               \
    X(__VA_ARGS__, Cuepoints, DLS_Cuepoint)             \
    X(__VA_ARGS__, Subtitles, DLS_Subtitle)             \
    X(__VA_ARGS__, VideoPlaybacks, DLS_VideoPlayback)

// One list gives five operations, at slots 11 to 15. IDLS_ClassInfo has operations of the same
// names at other places, GetTopicsCount at 14 and GetTopicsItem at 26.
#define VELMORA_DLS_TopicDetails_LISTS(X, ...) X(__VA_ARGS__, Topics, DLS_Topic)

// P takes the pass-through argument that opens each row and drops it. Name is pasted as text:
// DLS_Topic yields IDLS_Topic, IID_IDLS_Topic and the use of VELMORA_DLS_Topic_FIELDS, so a
// misspelt name does not compile.
#define VELMORA_DLS_FIELDS_INTERFACE(P, Name, Base, Iid) VELMORA_PORTAL_RECORD_INTERFACE(Name, Base, Iid)
// The row gives the identifier before the record and the generator takes it last, so the two
// change places here.
#define VELMORA_DLS_QUERY_INTERFACE(P, Name, Iid, Record) VELMORA_PORTAL_QUERY_INTERFACE(Name, Record, Iid)
// List is dropped because the operations of IPortalListResult have fixed names, such as GetCount;
// only the item type varies.
#define VELMORA_DLS_LIST_INTERFACE(P, Name, Iid, List, Item) VELMORA_PORTAL_LIST_INTERFACE(Name, Item, Iid)
#define VELMORA_DLS_CONTAINER_INTERFACE(P, Name, Iid) VELMORA_PORTAL_CONTAINER_INTERFACE(Name, Iid)

// Declares twelve records, twelve query results and two containers, each with its IID constant. It
// must follow the field and list tables, which are expanded here, and the record rows must precede
// the results and containers that name their interfaces. The underscore fills the pass-through
// place, so each row has the arguments its adapter expects.
VELMORA_DLS_CLASSES(VELMORA_DLS_FIELDS_INTERFACE, VELMORA_DLS_QUERY_INTERFACE, VELMORA_DLS_LIST_INTERFACE,
                    VELMORA_DLS_CONTAINER_INTERFACE, _)
