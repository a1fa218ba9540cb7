#pragma once
// The host's options storage: one INI file per server name under the options folder, read and
// written through IOptionsReader and IOptionsWriter. A reader may be asked for another file by
// name: it reads the server's own options once there are any, else the named file (the server's
// older options). Booleans are stored as integers (-1 True, 0 False); numbers use "." as decimal
// point.
#include "platform/com/InterfacedObject.h"
#include "rtl/RT_ClientServerInterface.h"

#include <memory>
#include <string>

class TCustomIniFile;
class TIniFile;

class THostOptionsReader : public TImplements<TInterfacedObject, IOptionsReader> {
public:
    explicit THostOptionsReader(std::string FileName);
    const std::string& FileName() const { return FFileName; }

    HRESULT ReadOptionBoolean(BSTR Section, BSTR Key, int32_t Default, int32_t* Value) override;
    HRESULT ReadOptionDouble(BSTR Section, BSTR Key, double Default, double* Value) override;
    HRESULT ReadOptionInteger(BSTR Section, BSTR Key, int32_t Default, int32_t* Value) override;
    HRESULT ReadOptionString(BSTR Section, BSTR Key, BSTR Default, BSTR* Value) override;

protected:
    ~THostOptionsReader() override;

private:
    std::string FFileName;
    std::unique_ptr<TCustomIniFile> FFile;
};

// A writer's changes are written together, once, when the writer is released (a failure then is
// logged), and only when they leave the file other than it was: a value written as it stands, or
// a section cleared and written again as it was, writes nothing. The first change checks that the
// file can be written, so a file that cannot be fails the call that meets it.
class THostOptionsWriter : public TImplements<TInterfacedObject, IOptionsWriter> {
public:
    THostOptionsWriter(std::string ServerName, std::string FileName);

    HRESULT ClearOptionSection(BSTR Section) override;
    HRESULT WriteOptionDouble(BSTR Section, BSTR Key, double Value) override;
    HRESULT WriteOptionBoolean(BSTR Section, BSTR Key, int32_t Value) override;
    HRESULT WriteOptionInteger(BSTR Section, BSTR Key, int32_t Value) override;
    HRESULT WriteOptionString(BSTR Section, BSTR Key, BSTR Value) override;

protected:
    ~THostOptionsWriter() override;

private:
    // Stores one value and logs it ("option <server> [section] key=value").
    HRESULT Write(BSTR Section, BSTR Key, const std::string& value);
    // After a change: the first one of the writer checks that the file can be written.
    void Changed();

    std::string FServerName;
    std::unique_ptr<TIniFile> FFile;
    bool FChecked = false;
};

class THostOptionsManager : public TImplements<TInterfacedObject, IOptionsManager> {
public:
    HRESULT GetOptionsReader(BSTR ServerName, BSTR FileName, IOptionsReader** Reader) override;
    HRESULT GetOptionsWriter(BSTR ServerName, IOptionsWriter** Writer) override;
    HRESULT OptionsExist(BSTR ServerName, BSTR FileName, int32_t* Exists) override;

    // The options file of a server: the options folder, the server name and ".ini". A server
    // name that is not a plain file name has no options file (empty).
    static std::string ServerOptionsFile(const std::string& ServerName);
};
