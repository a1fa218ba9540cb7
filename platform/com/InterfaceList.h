#pragma once
// A list of counted interface references that may be shared through an interface: the context
// lists of portal requests and the record lists of lookups travel as IInterfaceList.
// Every operation takes the list's lock; Lock/Unlock hold it across several operations.
// Index errors raise EListError as the runtime's lists do.
#include "platform/com/InterfacedObject.h"

#include <mutex>
#include <vector>

struct IInterfaceList : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{285DEA8A-B865-11D1-AAA7-00C04FB17A72}");
    virtual ComPtr<IUnknown> Get(int index) = 0;
    virtual int GetCapacity() = 0;
    virtual int GetCount() = 0;
    virtual void Put(int index, IUnknown* item) = 0;
    virtual void SetCapacity(int newCapacity) = 0;
    virtual void SetCount(int newCount) = 0;
    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    virtual void Exchange(int index1, int index2) = 0;
    virtual ComPtr<IUnknown> First() = 0;
    virtual int IndexOf(IUnknown* item) = 0;
    virtual int Add(IUnknown* item) = 0;
    virtual void Insert(int index, IUnknown* item) = 0;
    virtual ComPtr<IUnknown> Last() = 0;
    virtual int Remove(IUnknown* item) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};
inline constexpr GUID IID_IInterfaceList = IInterfaceList::IID;

class TInterfaceList : public TImplements<TInterfacedObject, IInterfaceList> {
public:
    TInterfaceList() = default;
    ~TInterfaceList() override;

    ComPtr<IUnknown> Get(int index) override;
    int GetCapacity() override;
    int GetCount() override;
    void Put(int index, IUnknown* item) override;
    void SetCapacity(int newCapacity) override;
    // Grows with nil items, shrinks dropping the references beyond the new count.
    void SetCount(int newCount) override;
    void Clear() override;
    void Delete(int index) override;
    void Exchange(int index1, int index2) override;
    // Item 0 / the last item; an empty list raises EListError as Get does.
    ComPtr<IUnknown> First() override;
    // Compares the pointers as given (no QueryInterface), as the runtime's list does.
    int IndexOf(IUnknown* item) override;
    int Add(IUnknown* item) override;
    void Insert(int index, IUnknown* item) override;
    ComPtr<IUnknown> Last() override;
    // The index the item had, or -1 when it was not in the list.
    int Remove(IUnknown* item) override;
    void Lock() override;
    void Unlock() override;

    int Count() { return GetCount(); }
    ComPtr<IUnknown> Items(int index) { return Get(index); }

private:
    std::recursive_mutex FLock;
    std::vector<ComPtr<IUnknown>> FList;
};

// A new empty list behind its interface.
ComPtr<IInterfaceList> NewInterfaceList();
