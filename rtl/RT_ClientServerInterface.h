/*
 * Declares the binary interfaces through which the host and its server modules call each other,
 * and the functions that reach the host's client from this module. Calls from the host arrive at
 * IServerModule, which answers documents, views and command objects; calls to the host start at
 * the process-wide IClient, whose getters hand out services for options, callbacks, addresses and
 * accounts. A method is found by its position in the table and not by its name, so order and
 * signatures are the contract. Results travel through out pointers, while the HRESULT tells
 * whether the call worked.
 */
#pragma once
// The host contract: the interfaces the host and its server modules hand each other.
// Slot N of an interface is the N-th entry of its method table, QueryInterface, AddRef and
// Release being slots 0 to 2; the comments give each method's slot. Methods whose meaning
// only the host knows keep a neutral name (Reserved..) so that the slots after them stay put.
// Strings cross as BSTR: a callee copies what it is given, an out string belongs to the caller.
#include "platform/com/ComPtr.h"
#include "platform/com/Unknown.h"
#include "platform/com/WideString.h"

#include <cstdint>

// Announced ahead because the interfaces name each other in their signatures, some before their
// definition: IServerModule answers an IServerDocument that is defined further down. For a pointer
// parameter the incomplete type is enough.
struct IServerModule;
struct IServerView;
struct IServerDocument;
struct IServerDocumentView;
struct IUserInterfaceService;
struct ICallbackService;
struct IOptionsManager;
struct IAddressParser;
struct IPortalAccountService;
struct IDocumentOptionsView;
struct IOptionsPage;
struct ICommandLauncher;
struct IProcessControl;

// ---------------------------------------------------------------------------------------------
// What the module hands to the host.

struct IProcessControl : IUnknown {
    // The identifier QueryInterface is asked with. It is as fixed as the slots: with one digit
    // changed the other side no longer finds the interface, even though the methods still agree.
    static constexpr GUID IID = velmora::com::MakeGuid("{BAF46BDA-19A1-4848-BFAC-2BEC078C8911}");
    // The value leaves through a pointer because the return value is taken by the HRESULT; the
    // getters below follow the same form.
    virtual HRESULT GetProcessDepth(int32_t* Depth) = 0;                   // 3
    // Decrement stands before Increment in the table. Both have the same signature, so putting
    // them into the more natural order would compile and make each call reach the opposite method.
    virtual HRESULT DecrementProcessDepth(int32_t Value1, int32_t Value2) = 0;  // 4
    virtual HRESULT IncrementProcessDepth(int32_t Value1, int32_t Value2) = 0;  // 5
    virtual HRESULT SetProcessDepth(int32_t Depth) = 0;                    // 6
};

// Handed out by IServerModule::GetCommandLauncher. Commands are named by a plain char pointer and
// not by a BSTR, so a name needs no SysAllocString or SysFreeString. The parameters of
// LaunchCommand are intptr_t, wide enough to carry either a pointer or a number.
struct ICommandLauncher : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{B3F5F50A-C728-462B-8C35-0AF07AEFE6D5}");
    // Parameters and Context are the host's values, passed to the command unchanged.
    virtual HRESULT LaunchCommand(const char* Name, intptr_t Parameters, intptr_t Reserved,
                                  intptr_t Context) = 0;  // 3
    // Five results follow the two inputs: three of 32 bits, then two one-byte booleans. The widths
    // matter, since a caller that offered an int32_t for Out4 would get only one of its bytes
    // written.
    virtual HRESULT GetCommandState(const char* Name, int32_t A, int32_t B, int32_t* Out1, int32_t* Out2,
                                    int32_t* Out3, bool* Out4, bool* Out5) = 0;  // 4
};

// The counterpart of IExternalForm, which receives it in SetHolder. One window handle goes out
// through slot 3 and another comes in through slot 4, hence HWND* in the first and HWND by value
// in the second.
struct IExternalFormHolder : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{4BAA917E-1FFF-4381-9A43-24952D1796B1}");
    virtual HRESULT GetHandle(HWND* Handle) = 0;       // 3
    virtual HRESULT SetDialogHandle(HWND Handle) = 0;  // 4
};

// Base of IServerView and IDocumentOptionsView. Its own methods fill slots 3 to 13, which is why
// both derived interfaces go on at slot 14; a method added here would move every slot they add.
struct IExternalForm : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{85961389-4EF1-4825-837C-ACB084EAD26D}");
    // AttachToHolder takes no argument, so the holder it is to use has to be given here
    // beforehand.
    virtual HRESULT SetHolder(IExternalFormHolder* Holder) = 0;                                // 3
    virtual HRESULT AttachToHolder() = 0;                                                      // 4
    virtual HRESULT Detach() = 0;                                                              // 5
    // Position and size, not the four edges of a RECT: a form reaching from 10, 20 to 110, 70
    // answers 10, 20, 100, 50. SetBounds takes the four values in the same order, so bounds read
    // here can be handed back unchanged.
    virtual HRESULT GetBounds(int32_t* Left, int32_t* Top, int32_t* Width, int32_t* Height) = 0;  // 6
    virtual HRESULT GetCaption(BSTR* Caption) = 0;                                             // 7
    virtual HRESULT GetHandle(HWND* Handle) = 0;                                               // 8
    virtual HRESULT Hide() = 0;                                                                // 9
    virtual HRESULT SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) = 0;   // 10
    virtual HRESULT SetFocus() = 0;                                                            // 11
    virtual HRESULT Show() = 0;                                                                // 12
    virtual HRESULT FocusFirstControl() = 0;                                                   // 13
};

// Extends the table of IExternalForm, so a view pointer serves wherever a form is expected. The
// identifier is its own, though: an implementer has to answer QueryInterface for IExternalForm as
// well as for this one.
struct IServerView : IExternalForm {
    static constexpr GUID IID = velmora::com::MakeGuid("{E41CD335-2DA9-45DA-84BB-7A2065F0E107}");
    virtual HRESULT GetViewCode(int32_t* Code) = 0;                  // 14
    virtual HRESULT GetViewName(BSTR* Name) = 0;                     // 15
    virtual HRESULT GetViewTitle(BSTR* Title) = 0;                   // 16
    // ViewNotifyA, ViewNotifyB and ViewNotifyC share one signature, so the compiler cannot notice
    // when they are mixed up. They are not consecutive either: GetViewTitleFor takes slot 19
    // between B and C.
    virtual HRESULT ViewNotifyA(int32_t Value) = 0;                  // 17
    virtual HRESULT ViewNotifyB(int32_t Value) = 0;                  // 18
    virtual HRESULT GetViewTitleFor(int32_t Value, BSTR* Title) = 0;  // 19
    virtual HRESULT ViewNotifyC(int32_t Value) = 0;                  // 20
};

// A table of its own, derived from IUnknown and not from IServerView, so it is reached by
// QueryInterface. A view that takes no part in dragging can answer E_NOINTERFACE and still be a
// complete view.
struct IServerViewDragFeedback : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{A5CD292C-1BC2-415F-8E8D-3135940B1263}");
    // The object arrives typed as IUnknown only; its table is the one IHostDragFeedback describes,
    // where slot 8 sets the cursor.
    virtual HRESULT DragOver(IUnknown* Feedback) = 0;                                            // 3
    virtual HRESULT Drop(IUnknown* Data) = 0;                                                    // 4
    virtual HRESULT DragEnter(int32_t Value) = 0;                                                // 5
    virtual HRESULT DragLeave(int32_t Value) = 0;                                                // 6
    // The decision goes into Accept, and the HRESULT only says whether the question could be
    // answered. A refusal is therefore S_OK with Accept false; a failure code would raise in a
    // caller that uses OleCheck.
    virtual HRESULT AcceptsDrop(int32_t Value1, int32_t Value2, int32_t Value3, bool* Accept) = 0;  // 7
};

// The host's drag-feedback object, handed to a view while something is dragged over it: slot 8
// takes the cursor to show. A view reaches it by slot (the host names no interface for it).
struct IHostDragFeedback : IUnknown {
    // Serves this side only. As the host names no interface for the object, a QueryInterface with
    // this identifier cannot be expected to succeed there.
    static constexpr GUID IID = velmora::com::MakeGuid("{3C5E1F7A-58B2-4D63-9E0C-7A1B2D4F6E80}");
    // Five placeholders for slots 3 to 7. They are there to be counted, not called: with the three
    // methods of IUnknown they bring SetDragCursor to slot 8.
    virtual HRESULT FeedbackReserved03() = 0;            // 3
    virtual HRESULT FeedbackReserved04() = 0;            // 4
    virtual HRESULT FeedbackReserved05() = 0;            // 5
    virtual HRESULT FeedbackReserved06() = 0;            // 6
    virtual HRESULT FeedbackReserved07() = 0;            // 7
    virtual HRESULT SetDragCursor(HCURSOR Cursor) = 0;  // 8
};
inline constexpr GUID IID_IHostDragFeedback = IHostDragFeedback::IID;

// Shares slots 3 to 13 with IServerView through IExternalForm and parts from it at slot 14, which
// takes a BSTR here but fills an int32_t there. A pointer to one must therefore not be cast to the
// other; QueryInterface tells which of them an object offers.
struct IDocumentOptionsView : IExternalForm {
    static constexpr GUID IID = velmora::com::MakeGuid("{7786EE64-CE9F-4D1B-8CFB-69D04D529848}");
    virtual HRESULT OptionsCallA(BSTR Text) = 0;                   // 14
    // A C++ bool of one byte, neither the 32-bit BOOL nor the 16-bit VARIANT_BOOL common in COM
    // interfaces. The variable behind the pointer has to be of that type.
    virtual HRESULT OptionsCallB(bool* Flag) = 0;                  // 15
    virtual HRESULT OptionsCallC() = 0;                            // 16
    virtual HRESULT OptionsCallD() = 0;                            // 17
    virtual HRESULT OptionsCallE(bool* Flag) = 0;                  // 18
    virtual HRESULT OptionsCallF() = 0;                            // 19
    virtual HRESULT OptionsCallG() = 0;                            // 20
    virtual HRESULT OptionsCallH(BSTR Text1, BSTR Text2) = 0;      // 21
    // The result comes as IUnknown, so its use starts with a QueryInterface. By the COM rule for
    // out pointers it carries a reference that the caller releases.
    virtual HRESULT OptionsCallI(BSTR Text, IUnknown** Value) = 0;  // 22
};

// The object that IServerOptionsPages::CreateOptionsPage answers. The four actions without
// parameters are not consecutive: A and B are slots 5 and 6, C and D are slots 8 and 9, with
// PageQueryValue between them at slot 7.
struct IOptionsPage : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{A3485CBA-742A-4E23-A4FC-DDE1923F7069}");
    virtual HRESULT PageQueryFlag(bool* Flag) = 0;       // 3
    virtual HRESULT PageSetFlag(bool Flag) = 0;          // 4
    virtual HRESULT PageActionA() = 0;                   // 5
    virtual HRESULT PageActionB() = 0;                   // 6
    virtual HRESULT PageQueryValue(int32_t* Value) = 0;  // 7
    virtual HRESULT PageActionC() = 0;                   // 8
    virtual HRESULT PageActionD() = 0;                   // 9
};

// Registered through ICallbackService::RegisterCallback, whose cookie comes back as the argument.
// One object registered several times can thus tell its registrations apart.
struct IServerPanelCallback : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{5B4D5A6D-FA00-4B8D-A515-D5EE859192DC}");
    virtual HRESULT Callback(DWORD Cookie) = 0;  // 3
};

// Turns a page name into a page object. The new page is answered with a reference for the caller,
// so an implementer that also keeps the page needs a reference of its own.
struct IServerOptionsPages : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{37898B64-0BA4-498D-8C2F-9355A98BAA40}");
    virtual HRESULT CreateOptionsPage(BSTR Name, IOptionsPage** Page) = 0;  // 3
    virtual HRESULT OptionsPagesReservedA() = 0;                            // 4
    virtual HRESULT OptionsPagesReservedB() = 0;                            // 5
};

// Needed at this point because IServerModule::GetClient answers the type, while its definition
// follows among the host's interfaces.
struct IClient;

// The object through which the host drives the module; on this side SetServerModule records it.
// Documents and views are each walked by a count and an index, at slots 9 and 10 and at slots 14
// and 15, so a list that changes between the two calls makes the count stale.
struct IServerModule : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{CF7702C4-5044-49E3-BE46-37B9F8FB8203}");
    virtual HRESULT Idle() = 0;                                                              // 3
    virtual HRESULT ReceiveNotification(IUnknown* Notification) = 0;                         // 4
    // Kind comes before Path. Both are BSTR, so exchanged arguments would compile unnoticed;
    // CreateDocument and IClient::OpenDocument keep the same order.
    virtual HRESULT OpenDocument(BSTR Kind, BSTR Path, IServerDocument** Document) = 0;      // 5
    // For a document that the module created, PrepareToDestroy has to be called on it before the
    // module lets it go.
    virtual HRESULT DestroyDocument(IServerDocument* Document) = 0;                          // 6
    // The host's way to the client held by the module. Code inside the module uses the free
    // function GetClient, which answers null instead of an HRESULT when there is none.
    virtual HRESULT GetClient(IClient** Client) = 0;                                         // 7
    virtual HRESULT GetCommandLauncher(ICommandLauncher** Launcher) = 0;                     // 8
    virtual HRESULT GetDocumentCount(int32_t* Count) = 0;                                    // 9
    virtual HRESULT GetDocument(int32_t Index, IServerDocument** Document) = 0;              // 10
    virtual HRESULT GetModuleHandle(HINSTANCE* Handle) = 0;                                  // 11
    virtual HRESULT GetModuleName(BSTR* Name) = 0;                                           // 12
    virtual HRESULT GetProcessControl(IProcessControl** Control) = 0;                        // 13
    virtual HRESULT GetViewCount(int32_t* Count) = 0;                                        // 14
    virtual HRESULT GetView(int32_t Index, IServerView** View) = 0;                          // 15
    virtual HRESULT CreateDocumentOptionsView(BSTR Kind, IDocumentOptionsView** View) = 0;   // 16
    // Reserved in name but, unlike the placeholders without parameters, complete in signature. An
    // implementer can and should fill Result, with null if nothing else, because a caller would
    // otherwise read an undefined pointer.
    virtual HRESULT ReservedCreateA(int32_t Value, IUnknown** Result) = 0;                   // 17
    virtual HRESULT ReservedCreateB(int32_t Value1, int32_t Value2, IUnknown** Result) = 0;  // 18
    // Here too the taking away stands before the adding, slot 19 before slot 20. With the same
    // parameter in both, an exchange would compile and do the opposite of what was asked.
    virtual HRESULT RemoveView(IServerView* View) = 0;                                       // 19
    virtual HRESULT AddView(IServerView* View) = 0;                                          // 20
    // Flag stands between Path and the out pointer, which sets this signature apart from that of
    // OpenDocument at slot 5.
    virtual HRESULT CreateDocument(BSTR Kind, BSTR Path, bool Flag, IServerDocument** Document) = 0;  // 21
};

// ---------------------------------------------------------------------------------------------
// What the host hands to the module.

// A host document.
struct IServerDocument : IUnknown {
    // Only slots 12, 13, 14, 22 and 30 carry a real signature; the other entries up to slot 42
    // hold their places.
    static constexpr GUID IID = velmora::com::MakeGuid("{AFC2251E-CC50-4C65-B58F-4C87F5F19584}");
    // Nine placeholders for slots 3 to 11. Dropping or adding one would move GetViewCount off slot
    // 12, and every method after it, without any compile error to show it.
    virtual HRESULT DocumentReserved03() = 0;                                      // 3
    virtual HRESULT DocumentReserved04() = 0;                                      // 4
    virtual HRESULT DocumentReserved05() = 0;                                      // 5
    virtual HRESULT DocumentReserved06() = 0;                                      // 6
    virtual HRESULT DocumentReserved07() = 0;                                      // 7
    virtual HRESULT DocumentReserved08() = 0;                                      // 8
    virtual HRESULT DocumentReserved09() = 0;                                      // 9
    virtual HRESULT DocumentReserved10() = 0;                                      // 10
    virtual HRESULT DocumentReserved11() = 0;                                      // 11
    // The count that goes with GetView, which lies apart from it at slot 22.
    virtual HRESULT GetViewCount(int32_t* Count) = 0;                              // 12
    virtual HRESULT GetFileName(BSTR* FileName) = 0;                               // 13
    // How many users in the host hold the document besides the caller; 0 when nobody else does.
    virtual HRESULT GetUseCount(int32_t* Count) = 0;                               // 14
    virtual HRESULT DocumentReserved15() = 0;                                      // 15
    virtual HRESULT DocumentReserved16() = 0;                                      // 16
    virtual HRESULT DocumentReserved17() = 0;                                      // 17
    virtual HRESULT DocumentReserved18() = 0;                                      // 18
    virtual HRESULT DocumentReserved19() = 0;                                      // 19
    virtual HRESULT DocumentReserved20() = 0;                                      // 20
    virtual HRESULT DocumentReserved21() = 0;                                      // 21
    // Answers the host's IServerDocumentView, not the IServerView that the module hands out. The
    // two tables are easily confused: the view name is at slot 15 in both, but slot 16 is the
    // title there and the parameters here.
    virtual HRESULT GetView(int32_t Index, IServerDocumentView** View) = 0;        // 22
    virtual HRESULT DocumentReserved23() = 0;                                      // 23
    virtual HRESULT DocumentReserved24() = 0;                                      // 24
    virtual HRESULT DocumentReserved25() = 0;                                      // 25
    virtual HRESULT DocumentReserved26() = 0;                                      // 26
    virtual HRESULT DocumentReserved27() = 0;                                      // 27
    virtual HRESULT DocumentReserved28() = 0;                                      // 28
    virtual HRESULT DocumentReserved29() = 0;                                      // 29
    // Called before a server module drops a document it created.
    virtual HRESULT PrepareToDestroy() = 0;                                        // 30
    // No named method follows, yet these entries matter to whoever implements the interface: a
    // caller that uses one of these slots would otherwise read past the end of the table.
    virtual HRESULT DocumentReserved31() = 0;                                      // 31
    virtual HRESULT DocumentReserved32() = 0;                                      // 32
    virtual HRESULT DocumentReserved33() = 0;                                      // 33
    virtual HRESULT DocumentReserved34() = 0;                                      // 34
    virtual HRESULT DocumentReserved35() = 0;                                      // 35
    virtual HRESULT DocumentReserved36() = 0;                                      // 36
    virtual HRESULT DocumentReserved37() = 0;                                      // 37
    virtual HRESULT DocumentReserved38() = 0;                                      // 38
    virtual HRESULT DocumentReserved39() = 0;                                      // 39
    virtual HRESULT DocumentReserved40() = 0;                                      // 40
    virtual HRESULT DocumentReserved41() = 0;                                      // 41
    virtual HRESULT DocumentReserved42() = 0;                                      // 42
};

// A view of a host document. The host never asks the module to query it by identifier;
// this one is ours so the interface can be asked for like every other.
struct IServerDocumentView : IUnknown {
    // Derives directly from IUnknown, so the form methods of IExternalForm are not available on
    // such a view. Slots 15, 16, 21 and 23 are the ones with a meaning given here.
    static constexpr GUID IID = velmora::com::MakeGuid("{B8F2AF9A-3244-47DF-9FB0-924AAAEF0199}");
    // Twelve placeholders for slots 3 to 14, which bring GetViewName to slot 15.
    virtual HRESULT ViewReserved03() = 0;                  // 3
    virtual HRESULT ViewReserved04() = 0;                  // 4
    virtual HRESULT ViewReserved05() = 0;                  // 5
    virtual HRESULT ViewReserved06() = 0;                  // 6
    virtual HRESULT ViewReserved07() = 0;                  // 7
    virtual HRESULT ViewReserved08() = 0;                  // 8
    virtual HRESULT ViewReserved09() = 0;                  // 9
    virtual HRESULT ViewReserved10() = 0;                  // 10
    virtual HRESULT ViewReserved11() = 0;                  // 11
    virtual HRESULT ViewReserved12() = 0;                  // 12
    virtual HRESULT ViewReserved13() = 0;                  // 13
    virtual HRESULT ViewReserved14() = 0;                  // 14
    virtual HRESULT GetViewName(BSTR* Name) = 0;           // 15
    // Pairs of name, "=" and value separated by "|".
    virtual HRESULT GetViewParameters(BSTR* Parameters) = 0;  // 16
    virtual HRESULT ViewReserved17() = 0;                  // 17
    virtual HRESULT ViewReserved18() = 0;                  // 18
    virtual HRESULT ViewReserved19() = 0;                  // 19
    virtual HRESULT ViewReserved20() = 0;                  // 20
    // A document typed as IUnknown: the caller queries it for IServerDocument before it can ask
    // for a file name or a view.
    virtual HRESULT GetDocument(IUnknown** Document) = 0;  // 21
    virtual HRESULT ViewReserved22() = 0;                  // 22
    // Called by a command launcher after it ran a command.
    virtual HRESULT CommandCompleted() = 0;                // 23
    virtual HRESULT ViewReserved24() = 0;                  // 24
    virtual HRESULT ViewReserved25() = 0;                  // 25
};

// Obtained from IClient::GetAddressParser. The methods with a signature sit at slots 7, 8 and 10,
// so the single placeholder at slot 9 must not be overlooked when the list is edited.
struct IAddressParser : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{A5A616C7-9B57-42AB-9E35-E3C1074E9DD7}");
    virtual HRESULT ParserReserved03() = 0;                                                   // 3
    virtual HRESULT ParserReserved04() = 0;                                                   // 4
    virtual HRESULT ParserReserved05() = 0;                                                   // 5
    virtual HRESULT ParserReserved06() = 0;                                                   // 6
    // One call answers three strings, and each of them is the caller's to free. An empty part may
    // be a null BSTR, which SysFreeString accepts.
    virtual HRESULT SplitAddress(BSTR Address, BSTR* Protocol, BSTR* Path, BSTR* Rest) = 0;   // 7
    // Address is in-out here, unlike in the two neighbours that take it by value. The callee may
    // replace the text, so the caller passes a variable of its own and afterwards frees what it
    // then holds. Handled is a 32-bit flag and is best tested for being non-zero.
    virtual HRESULT OpenAddress(IUnknown* Origin, BSTR* Address, IUnknown** Object, int32_t* Handled) = 0;  // 8
    virtual HRESULT ParserReserved09() = 0;                                                   // 9
    // Takes the address by value and answers a second string, so the caller ends up with two texts
    // to free.
    virtual HRESULT NormaliseAddress(BSTR Address, BSTR* Normalised) = 0;                     // 10
};

// The host's translation manager (ClientAPI_GetTranslationManager): texts of the module's forms
// by context and key, under the section of the form or frame being read.
struct ITranslationManager : IUnknown {
    // Holds state between calls: SetSection at slot 4 chooses the section under which Translate at
    // slot 3 then looks. It has to be called before the texts of a form are read, and again when
    // the reader moves to another form or frame.
    static constexpr GUID IID = velmora::com::MakeGuid("{5B0E2C61-8D4F-4A7B-9C3E-71D2A8F40E19}");
    // Found tells a missing entry from one whose text is empty. Text alone cannot show that, since
    // a null BSTR and an empty one mean the same string.
    virtual HRESULT Translate(BSTR Context, BSTR Key, BSTR* Text, int32_t* Found) = 0;  // 3
    virtual HRESULT SetSection(BSTR Name) = 0;                                          // 4
    virtual HRESULT GetActive(int32_t* Active) = 0;                                     // 5
};

// Ties a view to addresses, as a separate table reached by QueryInterface. An object that does not
// offer it simply has no address name to be found by.
struct INamedView : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{E9822C7C-165E-4346-BA0A-E51D92080C77}");
    virtual HRESULT GetAddressName(BSTR* Name) = 0;                 // 3
    virtual HRESULT NamedViewReserved04() = 0;                      // 4
    // Leaves the comparison to the view instead of having the caller compare the texts from
    // GetAddressName. The answer is a one-byte bool, not the int32_t flag that
    // INavigationTarget::Navigate uses.
    virtual HRESULT MatchesAddress(BSTR Address, bool* Matches) = 0;  // 5
};

struct INavigationTarget : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{82D46D14-F808-45CC-AB41-B860278A1AAE}");
    // A target that does not know the address answers Handled 0 together with a successful
    // HRESULT, so that the caller can go on to the next one. A failure code is for a navigation
    // that went wrong.
    virtual HRESULT Navigate(BSTR Address, int32_t* Handled) = 0;  // 3
};

// One method is of use here: twelve placeholders for slots 3 to 14 lead up to TakeFocus at slot
// 15.
struct IFocusableView : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{B3D04C3E-CDA5-4C91-AEFA-965D08F47B2F}");
    virtual HRESULT FocusableReserved03() = 0;  // 3
    virtual HRESULT FocusableReserved04() = 0;  // 4
    virtual HRESULT FocusableReserved05() = 0;  // 5
    virtual HRESULT FocusableReserved06() = 0;  // 6
    virtual HRESULT FocusableReserved07() = 0;  // 7
    virtual HRESULT FocusableReserved08() = 0;  // 8
    virtual HRESULT FocusableReserved09() = 0;  // 9
    virtual HRESULT FocusableReserved10() = 0;  // 10
    virtual HRESULT FocusableReserved11() = 0;  // 11
    virtual HRESULT FocusableReserved12() = 0;  // 12
    virtual HRESULT FocusableReserved13() = 0;  // 13
    virtual HRESULT FocusableReserved14() = 0;  // 14
    virtual HRESULT TakeFocus() = 0;            // 15
};

// Runs the host's processes by "Server:Process" name. The client answers it.
struct IProcessLauncher : IUnknown {
    // IClient has no named getter for this interface. GetProcessLauncher queries the client object
    // for it each time RunHostProcess or RunHostProcessWithResults is called.
    static constexpr GUID IID = velmora::com::MakeGuid("{8452C443-703F-4881-B7AC-C33550794AA6}");
    // The parameter text is const, so nothing can come back through it; a process that answers
    // values is run through slot 4. Both raise or report through the HRESULT only whether the run
    // worked.
    virtual HRESULT RunProcess(const char* Process, const char* Parameters, int32_t Size, IUnknown* Context) = 0;  // 3
    // The process may write result pairs into Buffer, never more than Capacity bytes.
    virtual HRESULT RunProcessWithResults(const char* Process, char* Buffer, int32_t Capacity,
                                          IUnknown* Context) = 0;  // 4
};

// A notification that consists of a code alone. It reaches the module as a bare IUnknown, so a
// successful QueryInterface for this identifier is what tells its kind.
struct ISystemNotification : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{B307F273-F4D7-4CA8-8118-C4A50255A271}");
    virtual HRESULT GetCode(int32_t* Code) = 0;  // 3
};

// Starts like ISystemNotification with the code at slot 3 but does not derive from it. A receiver
// has to query for this very interface before it calls slot 4, which the other table does not
// have.
struct IDocumentNotification : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{85857F06-B665-4EA4-915E-752F027C32B2}");
    virtual HRESULT GetCode(int32_t* Code) = 0;                    // 3
    // The document comes with a reference that the receiver releases when it is done with the
    // notification.
    virtual HRESULT GetDocument(IServerDocument** Document) = 0;  // 4
};

// Status texts, progress and shortcut keys of the host.
struct IUserInterfaceService : IUnknown {
    // Obtained from IClient::GetUserInterfaceService. The calls with arguments are HandleShortcut
    // at slot 5 and SendStatus at slot 12.
    static constexpr GUID IID = velmora::com::MakeGuid("{C5E8BEEA-D8DF-40E0-B3F6-3F6B78204781}");
    virtual HRESULT ShortcutHandled() = 0;                                                    // 3
    virtual HRESULT UIReserved04() = 0;                                                       // 4
    // The modifiers follow the key in the order Alt, Shift, Ctrl. All four are int32_t, so an
    // exchanged order compiles and shows up only as the wrong shortcut. Handled tells the caller
    // whether the key still needs its own treatment.
    virtual HRESULT HandleShortcut(int32_t Key, int32_t Alt, int32_t Shift, int32_t Ctrl, int32_t* Handled) = 0;  // 5
    virtual HRESULT UIReserved06() = 0;                                                       // 6
    virtual HRESULT UIReserved07() = 0;                                                       // 7
    virtual HRESULT UIReserved08() = 0;                                                       // 8
    virtual HRESULT UIReserved09() = 0;                                                       // 9
    virtual HRESULT UIReserved10() = 0;                                                       // 10
    virtual HRESULT UIReserved11() = 0;                                                       // 11
    virtual HRESULT SendStatus(int32_t Code, BSTR Text) = 0;                                  // 12
};

// Timed callbacks of panels: the host calls IServerPanelCallback::Callback with the cookie
// each time the interval elapses while the callback's state is running (1).
struct ICallbackService : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{9DE278D3-9B63-4C0F-B9E1-BFB0AF2589B4}");
    // State is the state to begin with, so 1 lets the calls start with the registration. Cookie
    // identifies the registration in the three methods below and has to be kept until
    // UnregisterCallback.
    virtual HRESULT RegisterCallback(IServerPanelCallback* Callback, int32_t Interval, int32_t State,
                                     DWORD* Cookie) = 0;                        // 3
    // Ends the registration for good. A panel that goes away calls it first, since the host would
    // otherwise keep calling while the state is running.
    virtual HRESULT UnregisterCallback(DWORD Cookie) = 0;                       // 4
    virtual HRESULT GetCallbackState(DWORD Cookie, int32_t* Running) = 0;       // 5
    // Stops and restarts the timed calls while the registration and its cookie stay valid, which
    // spares registering anew.
    virtual HRESULT SetCallbackState(DWORD Cookie, int32_t State) = 0;          // 6
};

// Booleans are stored as -1 (True) and 0 (False).
struct IOptionsReader : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{F8BA2CA5-4B63-4813-908D-29D944C1A310}");
    // Default is what Value takes when nothing is stored. Because True is kept as -1, the result
    // has to be compared with 0; a comparison with 1 would miss it.
    virtual HRESULT ReadOptionBoolean(BSTR Section, BSTR Key, int32_t Default, int32_t* Value) = 0;  // 3
    virtual HRESULT ReadOptionDouble(BSTR Section, BSTR Key, double Default, double* Value) = 0;     // 4
    virtual HRESULT ReadOptionInteger(BSTR Section, BSTR Key, int32_t Default, int32_t* Value) = 0;  // 5
    // Default stays the caller's string and Value is a separate one to be freed, even when both
    // have the same text.
    virtual HRESULT ReadOptionString(BSTR Section, BSTR Key, BSTR Default, BSTR* Value) = 0;         // 6
};

// Does not mirror the order of IOptionsReader. There Boolean comes first and Double second; here
// slot 3 clears a section, Double follows at slot 4 and Boolean at slot 5.
struct IOptionsWriter : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{39D11FFC-6F23-48BA-95A6-93614D8141A8}");
    // Belongs before the writes when a section is replaced; called after them it would take the
    // new values away as well.
    virtual HRESULT ClearOptionSection(BSTR Section) = 0;                          // 3
    virtual HRESULT WriteOptionDouble(BSTR Section, BSTR Key, double Value) = 0;   // 4
    // True has to be passed as -1. A bool converted to int32_t gives 1, so callers choose the
    // value themselves, as in Value ? -1 : 0.
    virtual HRESULT WriteOptionBoolean(BSTR Section, BSTR Key, int32_t Value) = 0;  // 5
    virtual HRESULT WriteOptionInteger(BSTR Section, BSTR Key, int32_t Value) = 0;  // 6
    virtual HRESULT WriteOptionString(BSTR Section, BSTR Key, BSTR Value) = 0;     // 7
};

// Options storage per server name. FileName (may be empty) names an older file of the server's
// options: a reader reads it while the host stores nothing for the server, and OptionsExist
// answers whether either holds anything.
struct IOptionsManager : IUnknown {
    // Obtained from IClient::GetOptionsManager. Options are addressed in three steps: the server
    // name here, then section and key in each call on the reader or writer.
    static constexpr GUID IID = velmora::com::MakeGuid("{0A7227AC-1570-4FEF-B4EE-78E8AA242F3D}");
    virtual HRESULT GetOptionsReader(BSTR ServerName, BSTR FileName, IOptionsReader** Reader) = 0;  // 3
    // Takes no FileName, because the older file is only read. Once something has been written the
    // host holds options for the server, and by the rule above a reader no longer turns to that
    // file.
    virtual HRESULT GetOptionsWriter(BSTR ServerName, IOptionsWriter** Writer) = 0;                 // 4
    virtual HRESULT OptionsExist(BSTR ServerName, BSTR FileName, int32_t* Exists) = 0;              // 5
};

// Sign-in and sign-out of the host's portal account.
struct IPortalAccountService : IUnknown {
    // Obtained from IClient::GetPortalAccountService; the session changes themselves are reported
    // through IPortalSessionNotification.
    static constexpr GUID IID = velmora::com::MakeGuid("{9B99BF0C-8179-4EB5-B3DF-A39F5982D5F0}");
    // Answers no account state, only an HRESULT. Whether a user is signed in is asked with
    // GetSignedIn at slot 6 or learned from the session notification with code 0.
    virtual HRESULT SignIn(int32_t Value1, int32_t Value2, bool Flag) = 0;  // 3
    virtual HRESULT SignOut(int32_t* Result) = 0;                           // 4
    virtual HRESULT AccountReserved05() = 0;                                // 5
    virtual HRESULT GetSignedIn(bool* SignedIn) = 0;                        // 6
};

// A portal event of the host, handed to the notification handlers: 0 the user signed in, 1 the
// user signed out, 5 a portal cache became available (the service: "FIN", "PRT" or "ULB").
struct IPortalSessionNotification : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{D802A993-1DE1-4737-8E44-0FFF7A2FCE81}");
    // Ask for this first: only code 5 comes with a service name.
    virtual HRESULT GetCode(int32_t* Code) = 0;         // 3
    // The service of a cache-available event; empty for the other events.
    virtual HRESULT GetServiceName(BSTR* Name) = 0;     // 4
};

// The host's client interface: 73 methods after those of IUnknown.
struct IClient : IUnknown {
    // The root from which the other host services are reached. Its slots run from 3 to 75, and 75
    // - 3 + 1 gives the 73 methods; the process-wide instance is the one GetClient answers.
    static constexpr GUID IID = velmora::com::MakeGuid("{4C11EF71-6297-4E2B-90D1-7F5F1A9E2ADE}");
    // The reserved entries have no parameters, since they are placeholders and not meant to be
    // called. The number in each name equals the slot in the comment beside it, so a lost or
    // doubled line shows up when the two are read together.
    virtual HRESULT ClientReserved03() = 0;                                                  // 3
    virtual HRESULT ClientReserved04() = 0;                                                  // 4
    virtual HRESULT CloseDocument(IServerDocument* Document) = 0;                            // 5
    virtual HRESULT ClientReserved06() = 0;                                                  // 6
    virtual HRESULT ClientReserved07() = 0;                                                  // 7
    virtual HRESULT ClientReserved08() = 0;                                                  // 8
    // Not the handle that GetHostMainWindow uses, which comes from GetMainWindowHandle at slot 15.
    // Both fill an HWND, so taking the wrong one compiles.
    virtual HRESULT GetApplicationHandle(HWND* Handle) = 0;                                  // 9
    virtual HRESULT ClientReserved10() = 0;                                                  // 10
    // The count that goes with GetServerModule at slot 18. A module whose name is known is fetched
    // directly through slot 19.
    virtual HRESULT GetServerModuleCount(int32_t* Count) = 0;                                // 11
    virtual HRESULT ClientReserved12() = 0;                                                  // 12
    virtual HRESULT GetCurrentView(IServerDocumentView** View) = 0;                          // 13
    // Answers an IUnknown, whereas OpenDocument gives an IServerDocument; the object has to be
    // queried before it can be used as a document.
    virtual HRESULT GetDocumentByPath(BSTR Path, IUnknown** Object) = 0;                     // 14
    virtual HRESULT GetMainWindowHandle(HWND* Handle) = 0;                                   // 15
    virtual HRESULT ClientReserved16() = 0;                                                  // 16
    // The service getters at slots 17, 49, 54, 56 and 66 have the same form: the pointer they fill
    // carries a reference, which the caller releases or leaves to a ComPtr.
    virtual HRESULT GetUserInterfaceService(IUserInterfaceService** Service) = 0;            // 17
    virtual HRESULT GetServerModule(int32_t Index, IServerModule** Module) = 0;              // 18
    virtual HRESULT GetServerModuleByName(BSTR Name, IServerModule** Module) = 0;            // 19
    virtual HRESULT ClientReserved20() = 0;                                                  // 20
    virtual HRESULT ClientReserved21() = 0;                                                  // 21
    virtual HRESULT ClientReserved22() = 0;                                                  // 22
    virtual HRESULT ClientReserved23() = 0;                                                  // 23
    virtual HRESULT ClientReserved24() = 0;                                                  // 24
    virtual HRESULT ClientReserved25() = 0;                                                  // 25
    virtual HRESULT ClientReserved26() = 0;                                                  // 26
    // Fills a one-byte bool, while GetNotificationsSuppressed at slot 46 fills an int32_t. The
    // variable must match the declaration, since a four-byte write into a bool would overrun it.
    virtual HRESULT GetIsShuttingDown(bool* Flag) = 0;                                       // 27
    virtual HRESULT ClientReserved28() = 0;                                                  // 28
    // Has the signature of IServerModule::OpenDocument but sits at slot 29 instead of 5. The two
    // tables are unrelated, so a pointer to one can never stand in for the other.
    virtual HRESULT OpenDocument(BSTR Kind, BSTR Path, IServerDocument** Document) = 0;      // 29
    virtual HRESULT StartServer(BSTR Name, IUnknown** Result) = 0;                           // 30
    virtual HRESULT ClientReserved31() = 0;                                                  // 31
    // Supplies the Kind that OpenDocument wants as its first argument, which makes it the step
    // before when only a path is known.
    virtual HRESULT GetDocumentKindFromPath(BSTR Path, BSTR* Kind) = 0;                      // 32
    virtual HRESULT ClientReserved33() = 0;                                                  // 33
    virtual HRESULT ClientReserved34() = 0;                                                  // 34
    virtual HRESULT ClientReserved35() = 0;                                                  // 35
    // Takes the module's own IServerView, in contrast to GetCurrentView, which answers the host's
    // IServerDocumentView.
    virtual HRESULT RegisterPanelView(IServerView* View) = 0;                                // 36
    virtual HRESULT ClientReserved37() = 0;                                                  // 37
    // Works on a document that the caller already holds, for instance the one OpenDocument
    // answered; opening and showing are separate calls.
    virtual HRESULT ShowDocument(IServerDocument* Document) = 0;                             // 38
    virtual HRESULT ClientReserved39() = 0;                                                  // 39
    virtual HRESULT ClientReserved40() = 0;                                                  // 40
    virtual HRESULT ClientReserved41() = 0;                                                  // 41
    virtual HRESULT ClientReserved42() = 0;                                                  // 42
    virtual HRESULT ClientReserved43() = 0;                                                  // 43
    virtual HRESULT ClientReserved44() = 0;                                                  // 44
    virtual HRESULT ClientReserved45() = 0;                                                  // 45
    virtual HRESULT GetNotificationsSuppressed(int32_t* Value) = 0;                          // 46
    virtual HRESULT GetHelpFileForTopic(BSTR Topic, BSTR* HelpFile) = 0;                     // 47
    // UseIt is to be looked at first, as it tells whether the font applies. Name is a string for
    // the caller to free, while the remaining results are plain numbers.
    virtual HRESULT GetDefaultFont(int32_t Reserved, bool* UseIt, BSTR* Name, int32_t* Size, int32_t* Style,
                                   COLORREF* Colour, int32_t* Charset) = 0;                  // 48
    virtual HRESULT GetAddressParser(IAddressParser** Parser) = 0;                           // 49
    // The parameter is an IUnknown, from which the host gets to IHostNotificationHandler.
    // Different interface pointers of one object may differ in value, so it is best to pass
    // RemoveNotificationHandler the very pointer that was added here.
    virtual HRESULT AddNotificationHandler(IUnknown* Handler) = 0;                           // 50
    virtual HRESULT RemoveNotificationHandler(IUnknown* Handler) = 0;                        // 51
    virtual HRESULT ClientReserved52() = 0;                                                  // 52
    virtual HRESULT ClientReserved53() = 0;                                                  // 53
    virtual HRESULT GetCallbackService(ICallbackService** Service) = 0;                      // 54
    virtual HRESULT ClientReserved55() = 0;                                                  // 55
    virtual HRESULT GetOptionsManager(IOptionsManager** Manager) = 0;                        // 56
    virtual HRESULT ClientReserved57() = 0;                                                  // 57
    virtual HRESULT ClientReserved58() = 0;                                                  // 58
    virtual HRESULT GetDocumentKindImageName(BSTR Kind, bool Flag, BSTR* Name) = 0;          // 59
    virtual HRESULT ClientReserved60() = 0;                                                  // 60
    virtual HRESULT ClientReserved61() = 0;                                                  // 61
    virtual HRESULT ClientReserved62() = 0;                                                  // 62
    virtual HRESULT ClientReserved63() = 0;                                                  // 63
    virtual HRESULT ClientReserved64() = 0;                                                  // 64
    virtual HRESULT ClientReserved65() = 0;                                                  // 65
    virtual HRESULT GetPortalAccountService(IPortalAccountService** Service) = 0;            // 66
    // Nine placeholders complete the table up to slot 75. An implementer of IClient has to supply
    // them, as the class would otherwise stay abstract.
    virtual HRESULT ClientReserved67() = 0;                                                  // 67
    virtual HRESULT ClientReserved68() = 0;                                                  // 68
    virtual HRESULT ClientReserved69() = 0;                                                  // 69
    virtual HRESULT ClientReserved70() = 0;                                                  // 70
    virtual HRESULT ClientReserved71() = 0;                                                  // 71
    virtual HRESULT ClientReserved72() = 0;                                                  // 72
    virtual HRESULT ClientReserved73() = 0;                                                  // 73
    virtual HRESULT ClientReserved74() = 0;                                                  // 74
    virtual HRESULT ClientReserved75() = 0;                                                  // 75
};

// Only pointers to projects appear here, so the name is enough; code that calls a project's
// methods includes the header named beside it.
struct IWorkspaceProject;  // RT_WorkspaceProjects.h

// The interface of the host's workspace manager, from the export "GetWorkspace" of "Halvane.DLL".
struct IHostWorkspace : IUnknown {
    // Not a service of IClient: it is fetched by calling the export of type TGetWorkspaceProc in a
    // separate library. A client can therefore exist while no workspace is to be had.
    static constexpr GUID IID = velmora::com::MakeGuid("{D37DB496-8D48-4B1E-B02A-826841A6C66A}");
    // The project with the focus; nil when none has it.
    virtual HRESULT GetFocusedProject(IWorkspaceProject** Project) = 0;          // 3
    // Count and index at slots 4 and 5 walk the projects. GetFocusedProject gives one directly but
    // can succeed with null, so its pointer has to be tested besides the HRESULT.
    virtual HRESULT GetProjectCount(int32_t* Count) = 0;                         // 4
    virtual HRESULT GetProject(int32_t Index, IWorkspaceProject** Project) = 0;  // 5
    // Placeholders for slots 6 to 48, which bring DocumentChanged to slot 49.
    virtual HRESULT WorkspaceReserved06() = 0;  // 6
    virtual HRESULT WorkspaceReserved07() = 0;  // 7
    virtual HRESULT WorkspaceReserved08() = 0;  // 8
    virtual HRESULT WorkspaceReserved09() = 0;  // 9
    virtual HRESULT WorkspaceReserved10() = 0;  // 10
    virtual HRESULT WorkspaceReserved11() = 0;  // 11
    virtual HRESULT WorkspaceReserved12() = 0;  // 12
    virtual HRESULT WorkspaceReserved13() = 0;  // 13
    virtual HRESULT WorkspaceReserved14() = 0;  // 14
    virtual HRESULT WorkspaceReserved15() = 0;  // 15
    virtual HRESULT WorkspaceReserved16() = 0;  // 16
    virtual HRESULT WorkspaceReserved17() = 0;  // 17
    virtual HRESULT WorkspaceReserved18() = 0;  // 18
    virtual HRESULT WorkspaceReserved19() = 0;  // 19
    virtual HRESULT WorkspaceReserved20() = 0;  // 20
    virtual HRESULT WorkspaceReserved21() = 0;  // 21
    virtual HRESULT WorkspaceReserved22() = 0;  // 22
    virtual HRESULT WorkspaceReserved23() = 0;  // 23
    virtual HRESULT WorkspaceReserved24() = 0;  // 24
    virtual HRESULT WorkspaceReserved25() = 0;  // 25
    virtual HRESULT WorkspaceReserved26() = 0;  // 26
    virtual HRESULT WorkspaceReserved27() = 0;  // 27
    virtual HRESULT WorkspaceReserved28() = 0;  // 28
    virtual HRESULT WorkspaceReserved29() = 0;  // 29
    virtual HRESULT WorkspaceReserved30() = 0;  // 30
    virtual HRESULT WorkspaceReserved31() = 0;  // 31
    virtual HRESULT WorkspaceReserved32() = 0;  // 32
    virtual HRESULT WorkspaceReserved33() = 0;  // 33
    virtual HRESULT WorkspaceReserved34() = 0;  // 34
    virtual HRESULT WorkspaceReserved35() = 0;  // 35
    virtual HRESULT WorkspaceReserved36() = 0;  // 36
    virtual HRESULT WorkspaceReserved37() = 0;  // 37
    virtual HRESULT WorkspaceReserved38() = 0;  // 38
    virtual HRESULT WorkspaceReserved39() = 0;  // 39
    virtual HRESULT WorkspaceReserved40() = 0;  // 40
    virtual HRESULT WorkspaceReserved41() = 0;  // 41
    virtual HRESULT WorkspaceReserved42() = 0;  // 42
    virtual HRESULT WorkspaceReserved43() = 0;  // 43
    virtual HRESULT WorkspaceReserved44() = 0;  // 44
    virtual HRESULT WorkspaceReserved45() = 0;  // 45
    virtual HRESULT WorkspaceReserved46() = 0;  // 46
    virtual HRESULT WorkspaceReserved47() = 0;  // 47
    virtual HRESULT WorkspaceReserved48() = 0;  // 48
    // Told about a document the host opened or changed; the object it answers is not used.
    virtual HRESULT DocumentChanged(BSTR FileName, IUnknown** Result) = 0;  // 49
    // The host's file chooser, captioned Caption and starting at *FileName (in-out: the chosen
    // file on return, the text as it was when nothing was chosen). Chosen is non-zero when the
    // user confirmed a file. Callers pass the flags 0, 0 and 1.
    virtual HRESULT ChooseFile(BSTR Caption, BSTR* FileName, int32_t Flag1, int32_t Flag2, int32_t Flag3,
                               int32_t* Chosen) = 0;  // 50
    // Three entries between ChooseFile at slot 50 and GetHandlerAddress at slot 54; closing the
    // gap would send a request for a handler to slot 51.
    virtual HRESULT WorkspaceReserved51() = 0;  // 51
    virtual HRESULT WorkspaceReserved52() = 0;  // 52
    virtual HRESULT WorkspaceReserved53() = 0;  // 53
    // The address of a host handler by name ("PickATask"); empty when there is none.
    virtual HRESULT GetHandlerAddress(BSTR Name, BSTR* Address) = 0;  // 54
    // Slots 55 to 60 end the table without a named method after them.
    virtual HRESULT WorkspaceReserved55() = 0;  // 55
    virtual HRESULT WorkspaceReserved56() = 0;  // 56
    virtual HRESULT WorkspaceReserved57() = 0;  // 57
    virtual HRESULT WorkspaceReserved58() = 0;  // 58
    virtual HRESULT WorkspaceReserved59() = 0;  // 59
    virtual HRESULT WorkspaceReserved60() = 0;  // 60
};

// A receiver of the host's notification objects, registered with IClient::AddNotificationHandler.
struct IHostNotificationHandler : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{4A034642-D79F-4203-B159-9B53757CEEB6}");
    // The object comes untyped. A receiver queries it for ISystemNotification,
    // IDocumentNotification or IPortalSessionNotification and ignores what it does not know. All
    // three have GetCode at slot 3, but the codes are to be read by the interface that gave them.
    virtual HRESULT HandleNotification(IUnknown* Notification) = 0;  // 3
};

// The export of "Halvane.DLL" that answers the workspace manager.
using TGetWorkspaceProc = HRESULT (*)(IHostWorkspace** Workspace);

// Second names for the identifiers, for calls in the usual COM style such as
// QueryInterface(IID_IProcessLauncher, ...). Each is taken from its struct, so the digits are
// written once only, and inline keeps a single definition across all sources that include the
// header.
inline constexpr GUID IID_IProcessControl = IProcessControl::IID;
inline constexpr GUID IID_ICommandLauncher = ICommandLauncher::IID;
inline constexpr GUID IID_IExternalFormHolder = IExternalFormHolder::IID;
inline constexpr GUID IID_IExternalForm = IExternalForm::IID;
inline constexpr GUID IID_IServerView = IServerView::IID;
inline constexpr GUID IID_IServerViewDragFeedback = IServerViewDragFeedback::IID;
inline constexpr GUID IID_IDocumentOptionsView = IDocumentOptionsView::IID;
inline constexpr GUID IID_IOptionsPage = IOptionsPage::IID;
inline constexpr GUID IID_IServerPanelCallback = IServerPanelCallback::IID;
inline constexpr GUID IID_IServerOptionsPages = IServerOptionsPages::IID;
inline constexpr GUID IID_IServerModule = IServerModule::IID;
inline constexpr GUID IID_IServerDocument = IServerDocument::IID;
inline constexpr GUID IID_IServerDocumentView = IServerDocumentView::IID;
inline constexpr GUID IID_IAddressParser = IAddressParser::IID;
inline constexpr GUID IID_INamedView = INamedView::IID;
inline constexpr GUID IID_INavigationTarget = INavigationTarget::IID;
inline constexpr GUID IID_IFocusableView = IFocusableView::IID;
inline constexpr GUID IID_IProcessLauncher = IProcessLauncher::IID;
inline constexpr GUID IID_ISystemNotification = ISystemNotification::IID;
inline constexpr GUID IID_IDocumentNotification = IDocumentNotification::IID;
inline constexpr GUID IID_IUserInterfaceService = IUserInterfaceService::IID;
inline constexpr GUID IID_ICallbackService = ICallbackService::IID;
inline constexpr GUID IID_IOptionsReader = IOptionsReader::IID;
inline constexpr GUID IID_IOptionsWriter = IOptionsWriter::IID;
inline constexpr GUID IID_IOptionsManager = IOptionsManager::IID;
inline constexpr GUID IID_IPortalAccountService = IPortalAccountService::IID;
inline constexpr GUID IID_IPortalSessionNotification = IPortalSessionNotification::IID;
inline constexpr GUID IID_IClient = IClient::IID;
inline constexpr GUID IID_IHostWorkspace = IHostWorkspace::IID;
inline constexpr GUID IID_IHostNotificationHandler = IHostNotificationHandler::IID;

// ---------------------------------------------------------------------------------------------
// The module's side: the process-wide client and server module (plain pointers: the host
// outlives the module, and the module clears its own entry when it goes).

// The host's client, nil without a host. The first step of every call into the host.
ComPtr<IClient> GetClient();
// Null is allowed and means that there is no host: RunHostProcess then does nothing and
// GetHostMainWindow answers null.
void SetClient(IClient* Client);
// The module's own server module while one exists.
ComPtr<IServerModule> GetServerModule();
// Replaces the entry without looking at the one before. To give an entry up, a module uses
// ClearServerModule, which compares first and so leaves a successor in place.
void SetServerModule(IServerModule* Module);
// Clears the process-wide module when it is Module (a module going away clears only itself).
void ClearServerModule(IServerModule* Module);
// The host's main window, 0 without a client.
HWND GetHostMainWindow();

// Runs the host process "Server:Process" through the host's process launcher; nothing without a
// client. A failing host call raises.
void RunHostProcess(const char* Process, const char* Parameters, int32_t Size, IUnknown* Context = nullptr);
// The same with a writable buffer of Capacity bytes into which the process may write results.
void RunHostProcessWithResults(const char* Process, char* Buffer, int32_t Capacity, IUnknown* Context = nullptr);
