#pragma once
// The roots of the form toolkit's classes: objects with a class name, persistent objects that
// copy themselves with Assign, and the notification event.
#include <functional>

class TObject {
public:
    virtual ~TObject() = default;
    virtual const char* ClassName() const { return "TObject"; }
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TPersistent : public TObject {
public:
    const char* ClassName() const override { return "TPersistent"; }
    // Copies source into this object. When this class does not know the source, the source is
    // asked to copy itself over (AssignTo); when neither knows the other EConvertError says
    // "Cannot assign a <source class> to a <this class>" ("nil" for no source).
    virtual void Assign(const TPersistent* source);

protected:
    virtual void AssignTo(TPersistent* dest) const;
};
