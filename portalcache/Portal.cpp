// The portal: the session of the signed-in user, and the contacts query.
#include "portalcache/PortalCaches.h"
#include "portalcache/PortalRequests.h"

namespace velmora::portalcache {

namespace {

// Puts the session of TPortalLibrary behind the portal interface: signing in and out, the user's
// name and contact, and the store's path. The state lives in that one library object, so this
// class declares no fields. Session methods do their work inside SafeCallBoundary, handing it the
// out parameter where there is one, while the contacts query goes to SubmitFetch.
class TPortal : public TLibraryObject<IPortal> {
public:

    HRESULT SignIn(BSTR UserName, TPortalBoolean* SignedIn) override {
        // A false from SignIn becomes 0 in SignedIn and is not thrown, so a caller must look at
        // the value as well as the HRESULT.
        return SafeCallBoundary(
            [&] { *SignedIn = TPortalLibrary::Instance().SignIn(WideString::FromBSTR(UserName).View()) ? 1 : 0; },
            SignedIn);
    }
    HRESULT SignOut() override {
        return SafeCallBoundary([&] { TPortalLibrary::Instance().SignOut(); });
    }
    HRESULT GetUserName(BSTR* UserName) override {
        // Detach takes the string out of the temporary WideString, which would otherwise free it
        // at the end of the statement; the caller owns it from then on.
        return SafeCallBoundary([&] { *UserName = WideString(TPortalLibrary::Instance().UserName()).Detach(); },
                                UserName);
    }
    HRESULT GetStorePath(BSTR* Path) override {
        return SafeCallBoundary(
            [&] {
                // No open store is no error here: the null pointer gives an empty path.
                TPortalStore* store = TPortalLibrary::Instance().Store();
                *Path = WideString(store ? store->Path() : std::string()).Detach();
            },
            Path);
    }
// Position is pasted as text and never read as a number, so 08 and 09 are allowed although they
// are no valid octal literals.
#define VELMORA_PORTAL_RESERVED(Position) \
    HRESULT Reserved##Position() override { return E_NOTIMPL; }
    // The numbers fit places counted from 0 with IUnknown's three methods first: SignIn is 3,
    // GetStorePath 6, so the reserved ones begin at 07. IsSignedIn takes 19, GetCurrentContactGUID
    // 27 and QueryContacts 33.
    VELMORA_PORTAL_RESERVED(07)
    VELMORA_PORTAL_RESERVED(08)
    VELMORA_PORTAL_RESERVED(09)
    VELMORA_PORTAL_RESERVED(10)
    VELMORA_PORTAL_RESERVED(11)
    VELMORA_PORTAL_RESERVED(12)
    VELMORA_PORTAL_RESERVED(13)
    VELMORA_PORTAL_RESERVED(14)
    VELMORA_PORTAL_RESERVED(15)
    VELMORA_PORTAL_RESERVED(16)
    VELMORA_PORTAL_RESERVED(17)
    VELMORA_PORTAL_RESERVED(18)
    HRESULT IsSignedIn(int32_t* SignedIn) override {
        return SafeCallBoundary([&] { *SignedIn = TPortalLibrary::Instance().IsSignedIn() ? 1 : 0; }, SignedIn);
    }
    VELMORA_PORTAL_RESERVED(20)
    VELMORA_PORTAL_RESERVED(21)
    VELMORA_PORTAL_RESERVED(22)
    VELMORA_PORTAL_RESERVED(23)
    VELMORA_PORTAL_RESERVED(24)
    VELMORA_PORTAL_RESERVED(25)
    VELMORA_PORTAL_RESERVED(26)
    HRESULT GetCurrentContactGUID(BSTR* ContactGUID) override {
        return SafeCallBoundary([&] { *ContactGUID = WideString(TPortalLibrary::Instance().ContactGUID()).Detach(); },
                                ContactGUID);
    }
    VELMORA_PORTAL_RESERVED(28)
    VELMORA_PORTAL_RESERVED(29)
    VELMORA_PORTAL_RESERVED(30)
    VELMORA_PORTAL_RESERVED(31)
    VELMORA_PORTAL_RESERVED(32)
    HRESULT QueryContacts(TPortalBoolean Wait, BSTR Condition, TPortalCallbackOf<IResult_GetPRT_Contacts> Callback,
                          void* Owner, IInterfaceList* CallData) override {
        // The namespace must be written out, since the plain name would find this method itself.
        // The condition is copied into a string of its own, so the request does not lean on the
        // caller's BSTR.
        return SubmitFetch<IResult_GetPRT_Contacts>(
            Wait, portalcache::QueryContacts(std::u16string(WideString::FromBSTR(Condition).View())), Callback, Owner,
            CallData);
    }
};

}  // namespace

IPortal* PortalObject() {
    static TPortal portal;
    return &portal;
}

}  // namespace velmora::portalcache
