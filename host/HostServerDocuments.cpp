/*
 * Opens documents in the host's SCH and PCB servers on a script's word, so that code asking the
 * host for its open documents finds some. A document line is checked word by word, then turned
 * into a document object with its views and appended to one list, which the count, index and file
 * name lookups read until it is cleared. Which optional interfaces a document answers is fixed
 * when it is opened. The follow-link command leaves that list alone: it builds a short-lived form
 * around one hyperlink label and clicks it. A command found in neither case goes on to the
 * loaded-document commands.
 */
#include "host/HostServerDocuments.h"

#include "host/HostCommandTable.h"
#include "host/HostDocuments.h"
#include "host/HostLoadedDocuments.h"
#include "host/HostLog.h"
#include "host/HostScript.h"
#include "host/HostSiblings.h"
#include "platform/com/InterfacedObject.h"
#include "platform/com/WideString.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/Forms.h"

#include <functional>
#include <map>

namespace {

using TDocumentWords = std::vector<std::string>;

// None means the document denies having INavigationTarget at all. Unhandled and Handled both offer
// it and differ only in the number Navigate reports.
enum class TTarget { None, Unhandled, Handled };

// A document with the interfaces the script asked for; the others it does not answer.
class THostServerDocument : public TImplements<THostDocument, INamedView, INavigationTarget> {
public:
    THostServerDocument(std::string FileName, std::string Kind, std::string AddressName, TTarget Target)
        : TImplements(std::move(FileName), std::move(Kind)), FAddressName(std::move(AddressName)), FTarget(Target) {}

    // INamedView: the name is its address; an address matches it ignoring case.
    HRESULT GetAddressName(BSTR* Name) override {
        // The string is detached from its wrapper, so by COM's rule for out strings the caller
        // owns it and must free it.
        if (!Name) return E_POINTER;
        *Name = WideString(FAddressName).Detach();
        return S_OK;
    }
    HRESULT NamedViewReserved04() override { return E_NOTIMPL; }
    HRESULT MatchesAddress(BSTR Address, bool* Matches) override {
        if (!Matches) return E_POINTER;
        *Matches = SameText(WideString::FromBSTR(Address).ToUtf8(), FAddressName);
        return S_OK;
    }

    // INavigationTarget: the document goes to the address as the script said it would.
    HRESULT Navigate(BSTR Address, int32_t* Handled) override {
        // The outcome travels in Handled while the call itself succeeds either way: a document
        // opened with "target unhandled" sets 0, logs "-> 0" and still returns S_OK.
        if (!Handled) return E_POINTER;
        *Handled = FTarget == TTarget::Handled ? 1 : 0;
        HostLog().Write("document Navigate " + Quoted(FileName()) + " " + Quoted(WideString::FromBSTR(Address).ToUtf8()) +
                        " -> " + std::to_string(*Handled));
        return S_OK;
    }

protected:
    // The class inherits both optional interfaces whatever the script said, so they have to be
    // withheld here. A document opened with just "named X" answers INamedView and refuses
    // INavigationTarget. A refusal also nulls the out pointer, as COM requires; other requests
    // take the inherited path.
    HRESULT QueryInterfaceImpl(const GUID& iid, void** obj) override {
        if ((iid == INamedView::IID && FAddressName.empty()) || (iid == INavigationTarget::IID && FTarget == TTarget::None)) {
            if (obj) *obj = nullptr;
            return E_NOINTERFACE;
        }
        return TImplements::QueryInterfaceImpl(iid, obj);
    }

private:
    // Empty means no address was given, and then INamedView is refused.
    std::string FAddressName;
    TTarget FTarget;
};

// A view that takes the focus when the module asks it to.
class THostFocusableView : public TImplements<THostDocumentView, IFocusableView> {
public:
    using TImplements::TImplements;

    // The numbered methods are there to complete the interface and answer E_NOTIMPL; TakeFocus
    // alone has an effect, a line in the log.
    HRESULT FocusableReserved03() override { return E_NOTIMPL; }
    HRESULT FocusableReserved04() override { return E_NOTIMPL; }
    HRESULT FocusableReserved05() override { return E_NOTIMPL; }
    HRESULT FocusableReserved06() override { return E_NOTIMPL; }
    HRESULT FocusableReserved07() override { return E_NOTIMPL; }
    HRESULT FocusableReserved08() override { return E_NOTIMPL; }
    HRESULT FocusableReserved09() override { return E_NOTIMPL; }
    HRESULT FocusableReserved10() override { return E_NOTIMPL; }
    HRESULT FocusableReserved11() override { return E_NOTIMPL; }
    HRESULT FocusableReserved12() override { return E_NOTIMPL; }
    HRESULT FocusableReserved13() override { return E_NOTIMPL; }
    HRESULT FocusableReserved14() override { return E_NOTIMPL; }
    HRESULT TakeFocus() override {
        // A view without a document logs an empty file name instead of dereferencing null.
        HostLog().Write("document view TakeFocus " + Quoted(Document() ? Document()->FileName() : std::string()) + " " +
                        Quoted(Name()));
        return S_OK;
    }
};

// Server holds the canonical spelling from ServerName. The ComPtr keeps the document alive for as
// long as its entry is in the list.
struct TOpenDocument {
    std::string Server;
    ComPtr<THostServerDocument> Document;
};

// One list for the whole process, created at the first call. Its order is the order of opening,
// which HostServerDocumentAt relies on for its indexes.
std::vector<TOpenDocument>& OpenDocuments() {
    static std::vector<TOpenDocument> documents;
    return documents;
}

// The server's canonical name ("SCH", "PCB"), or "" for a name the host has no server of.
std::string ServerName(const std::string& name) {
    // Case is ignored but the table's spelling is returned, so "sch" is stored and logged as
    // "SCH".
    for (const char* server : {"SCH", "PCB"})
        if (SameText(name, server)) return server;
    return {};
}

// "document SERVER FILE [view NAME [parameters PAIRS]]... [named ADDRESS] [target handled|unhandled] [focusable]"
bool OpenDocument(const TDocumentWords& a, std::string& error) {
    // The server and the file are read without a size check, so at least two words must arrive
    // here.
    const std::string server = ServerName(a[0]);
    if (server.empty()) {
        error = "the host has no server " + a[0] + " (SCH or PCB)";
        return false;
    }
    struct TViewSpec {
        std::string Name, Parameters;
    };
    std::vector<TViewSpec> views;
    std::string addressName;
    TTarget target = TTarget::None;
    bool focusable = false;
    // Options start after the server and the file, and one with a value steps over it with ++i. In
    // "SCH a.sch view Main parameters X=1 focusable", view at 2 takes word 3, parameters at 4
    // takes word 5 and applies to Main, and focusable is word 6. A missing value, parameters
    // before any view, or an empty address matches no branch and ends in the error. When named or
    // target is repeated, the last one wins.
    for (size_t i = 2; i < a.size(); ++i) {
        const std::string& option = a[i];
        const bool hasValue = i + 1 < a.size();
        if (option == "view" && hasValue) {
            views.push_back({a[++i], {}});
        } else if (option == "parameters" && hasValue && !views.empty()) {
            views.back().Parameters = a[++i];
        } else if (option == "named" && hasValue && !a[i + 1].empty()) {
            addressName = a[++i];
        } else if (option == "target" && hasValue && (a[i + 1] == "handled" || a[i + 1] == "unhandled")) {
            target = a[++i] == "handled" ? TTarget::Handled : TTarget::Unhandled;
        } else if (option == "focusable") {
            focusable = true;
        } else {
            error = "unexpected " + Quoted(option) +
                    " (view NAME [parameters PAIRS], named ADDRESS, target handled|unhandled, focusable)";
            return false;
        }
    }
    // Every word has been accepted by now. A refused line has returned already, with no server
    // started and no document added.
    if (views.empty()) views.push_back({"Editor", {}});

    // A document opens in its server, which the host starts first.
    SetSiblingLoaded(server, true);
    // The document is made before its views because each view is constructed with a pointer to it;
    // SetViews then hands it the finished list.
    auto document = MakeInterfaced<THostServerDocument>(a[1], server, addressName, target);
    std::vector<ComPtr<THostDocumentView>> made;
    for (const TViewSpec& view : views) {
        if (focusable) made.push_back(MakeInterfaced<THostFocusableView>(document.Get(), view.Name, view.Parameters));
        else made.push_back(MakeInterfaced<THostDocumentView>(document.Get(), view.Name, view.Parameters));
    }
    document->SetViews(std::move(made));
    OpenDocuments().push_back({server, document});
    // The count includes the default view, so a line that names none logs views=1.
    std::string description = "host opens document " + Quoted(a[1]) + " in " + server + " views=" +
                              std::to_string(views.size());
    if (!addressName.empty()) description += " named " + Quoted(addressName);
    if (target != TTarget::None) description += target == TTarget::Handled ? " target handled" : " target unhandled";
    if (focusable) description += " focusable";
    HostLog().Write(description);
    return true;
}

// The form the host shows a link in: the module's hyperlink label, read from a form text so that
// the class comes from the module while it is loaded.
class THostLinkForm : public TForm {
public:
    using TForm::TForm;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
// The form text in FollowLink names its root object's class with this same string; keep the two
// alike.
const TClassInfo THostLinkForm::Class = ClassInfoOf<THostLinkForm>("THostLinkForm", &TForm::Class);

// Quotes a value for form text, where a quote inside a string is written twice: a'b becomes
// 'a''b'. Without the doubling, an address holding a quote would end its string early.
std::string FormText(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return quoted + "'";
}

bool FollowLink(const TDocumentWords& a, std::string& error) {
    const bool newWindow = a.size() > 1;
    if (newWindow && a[1] != "new-window") {
        error = "expected new-window: " + a[1];
        return false;
    }
    // The form text refers to the label by class name, so a missing registration is reported as a
    // script error before any form is made.
    if (!GetClass("TXPLabel")) {
        error = "the module's hyperlink label (TXPLabel) is not registered";
        return false;
    }
    // The style is an enumeration name and stays bare, while the address is a string and goes
    // through FormText.
    const std::string text = "object HostLinkForm: THostLinkForm\n"
                             "  Caption = 'Link'\n"
                             "  object Link: TXPLabel\n"
                             "    Caption = 'Link'\n"
                             "    LinkStyle = " +
                             std::string(newWindow ? "xlsNavigateInNewWindow" : "xlsNavigate") +
                             "\n"
                             "    LinkAddress = " +
                             FormText(a[0]) +
                             "\n"
                             "  end\n"
                             "end\n";
    HostLog().Write("host follows link " + Quoted(a[0]) + (newWindow ? " in a new window" : ""));
    THostLinkForm* form = Create<THostLinkForm>(nullptr, TCustomForm::TNew{});
    // A std::exception from the read, the lookup or the click ends up in the log, not in error, so
    // the command still counts as done and the script continues.
    try {
        ReadComponentFromText(form, text, "HostLinkForm.dfm");
        TControl* link = form->Find<TControl>("Link");
        if (!link) throw Exception("the link form has no label");
        link->Click();
    } catch (const std::exception& e) {
        // What the module's navigation let through reaches the user as the host's message.
        HostLog().Write(std::string("host link raised: ") + e.what());
    }
    // The form was created without an owner, so it is freed by hand. The catch above lets this run
    // after a failed click too.
    form->Free();
    return true;
}

// Both the dispatch and the help text are drawn from this table, so a command added here appears
// in both.
const THostCommand DocumentCommands[] = {
    {"document", "SCH|PCB FILE [view NAME [parameters PAIRS]]... [named ADDRESS] [target handled|unhandled] [focusable]",
     "opens FILE as a document of the host's server (started first) with its views (one \"Editor\" when none is "
     "named); named: it answers INamedView with that address; target: INavigationTarget, answering handled or not; "
     "focusable: its views answer IFocusableView",
     2, 64, false, OpenDocument},
    {"follow-link", "ADDRESS [new-window]",
     "clicks a hyperlink label of the module's control library with that address (style xlsNavigate, or "
     "xlsNavigateInNewWindow): the module navigates to it",
     1, 2, true, FollowLink},
};

}  // namespace

// Uses the same server comparison as HostServerDocumentAt, so indexes from 0 to this count less
// one are valid there.
int HostServerDocumentCount(const std::string& Server) {
    int count = 0;
    for (const TOpenDocument& open : OpenDocuments()) count += SameText(open.Server, Server) ? 1 : 0;
    return count;
}

// Index drops only on entries of the wanted server, since && skips the decrement for others. With
// SCH, PCB, SCH open and index 1, the first SCH lowers it to 0, PCB leaves it, and the third entry
// is returned. Past the end the result is empty.
ComPtr<IServerDocument> HostServerDocumentAt(const std::string& Server, int Index) {
    for (const TOpenDocument& open : OpenDocuments())
        if (SameText(open.Server, Server) && Index-- == 0) return ComPtr<IServerDocument>(open.Document.Get());
    return {};
}

// File names are compared exactly, case included, unlike server names. When a file was opened
// twice, the earlier document is the one found.
ComPtr<IServerDocumentView> HostServerDocumentView(const std::string& FileName) {
    for (const TOpenDocument& open : OpenDocuments())
        if (open.Document->FileName() == FileName) return ComPtr<IServerDocumentView>(open.Document->View());
    return {};
}

// A null document and a failed call both give an empty string, so callers can't tell them apart
// from an empty name.
std::string HostDocumentFileName(IServerDocument* Document) {
    WideString name;
    if (!Document || FAILED(Document->GetFileName(name.Put()))) return {};
    return name.ToUtf8();
}

// Drops the list's references; a document that someone else still holds lives on until released,
// but the lookups no longer find it.
void CloseHostServerDocuments() { OpenDocuments().clear(); }

// An empty Error after a false result means the command is not in this table, and only then do the
// loaded-document commands get the line. With a reason set, the command was recognised and failed,
// so it stops here.
bool ExecuteDocumentCommand(THostScript& Script, const std::vector<std::string>& Words, std::string& Error) {
    if (RunHostCommand(DocumentCommands, Script, Words, Error)) return true;
    if (!Error.empty()) return false;
    return ExecuteLoadedDocumentCommand(Script, Words, Error);
}

std::string DocumentCommandHelp() { return HostCommandHelp(DocumentCommands) + LoadedDocumentCommandHelp(); }
