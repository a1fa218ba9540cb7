#pragma once
// The host's options storage for tests of the module's units: text values by server, section and
// key, kept in memory, with the readers and writers the module asks for, and a client that
// offers it (the rest of the client is TTestClient's).
#include "platform/com/SafeCall.h"
#include "tests/support/TestClient.h"

#include <map>
#include <string>
#include <tuple>

namespace velmora::test {

class TTestOptions : public TImplements<TInterfacedObject, IOptionsManager> {
public:
    // (server, section, key) -> value; compared exactly.
    std::map<std::tuple<std::string, std::string, std::string>, std::string> Values;

    // Out-parameters carry a counted reference, so the new object is held before it is handed out.
    HRESULT GetOptionsReader(BSTR ServerName, BSTR FileName, IOptionsReader** Reader) override {
        return SafeCallBoundary(
            [&] { *Reader = MakeInterfaced<TReader>(this, WideString::FromBSTR(ServerName).ToUtf8()).Detach(); }, Reader);
    }
    HRESULT GetOptionsWriter(BSTR ServerName, IOptionsWriter** Writer) override {
        return SafeCallBoundary(
            [&] { *Writer = MakeInterfaced<TWriter>(this, WideString::FromBSTR(ServerName).ToUtf8()).Detach(); }, Writer);
    }
    HRESULT OptionsExist(BSTR, BSTR, int32_t*) override { return E_NOTIMPL; }

private:
    static std::string Text(BSTR Value) { return WideString::FromBSTR(Value).ToUtf8(); }

    class TReader : public TImplements<TInterfacedObject, IOptionsReader> {
    public:
        TReader(TTestOptions* Options, std::string Server) : FOptions(Options), FServer(std::move(Server)) {}
        HRESULT ReadOptionBoolean(BSTR, BSTR, int32_t, int32_t*) override { return E_NOTIMPL; }
        HRESULT ReadOptionDouble(BSTR, BSTR, double, double*) override { return E_NOTIMPL; }
        HRESULT ReadOptionInteger(BSTR, BSTR, int32_t, int32_t*) override { return E_NOTIMPL; }
        HRESULT ReadOptionString(BSTR Section, BSTR Key, BSTR Default, BSTR* Value) override {
            return SafeCallBoundary(
                [&] {
                    auto found = FOptions->Values.find({FServer, Text(Section), Text(Key)});
                    *Value = WideString(found == FOptions->Values.end() ? Text(Default) : found->second).Detach();
                },
                Value);
        }

    private:
        ComPtr<TTestOptions> FOptions;
        std::string FServer;
    };

    class TWriter : public TImplements<TInterfacedObject, IOptionsWriter> {
    public:
        TWriter(TTestOptions* Options, std::string Server) : FOptions(Options), FServer(std::move(Server)) {}
        HRESULT ClearOptionSection(BSTR) override { return E_NOTIMPL; }
        HRESULT WriteOptionDouble(BSTR, BSTR, double) override { return E_NOTIMPL; }
        HRESULT WriteOptionBoolean(BSTR, BSTR, int32_t) override { return E_NOTIMPL; }
        HRESULT WriteOptionInteger(BSTR, BSTR, int32_t) override { return E_NOTIMPL; }
        HRESULT WriteOptionString(BSTR Section, BSTR Key, BSTR Value) override {
            return SafeCallBoundary([&] { FOptions->Values[{FServer, Text(Section), Text(Key)}] = Text(Value); });
        }

    private:
        ComPtr<TTestOptions> FOptions;
        std::string FServer;
    };
};

// A test client whose options storage is Options.
class TTestClientWithOptions : public TTestClient {
public:
    ComPtr<TTestOptions> Options = MakeInterfaced<TTestOptions>();

    HRESULT GetOptionsManager(IOptionsManager** Manager) override {
        return SafeCallBoundary([&] { *Manager = ComPtr<IOptionsManager>(Options.Get()).Detach(); }, Manager);
    }
};

// Makes Client the process-wide client for a scope.
class TClientScope {
public:
    explicit TClientScope(IClient* Client) { SetClient(Client); }
    ~TClientScope() { SetClient(nullptr); }
    TClientScope(const TClientScope&) = delete;
    TClientScope& operator=(const TClientScope&) = delete;
};

}  // namespace velmora::test
