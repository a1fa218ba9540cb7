#pragma once
// The host's options storage for tests of the module's units: text values by server, section and
// key, kept in memory, with the readers and writers the module asks for, and a client that
// offers it (the rest of the client is TTestClient's).
#include "platform/com/SafeCall.h"
#include "tests/support/TestClient.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace velmora::test {

class TTestOptions : public TImplements<TInterfacedObject, IOptionsManager> {
public:
    // (server, section, key) -> value; compared exactly. Numbers and Booleans are kept as text
    // (-1 True, 0 False), as the host keeps them; a text that is no number reads as the default.
    std::map<std::tuple<std::string, std::string, std::string>, std::string> Values;
    // "SERVER [SECTION] KEY=VALUE" per write, in order.
    std::vector<std::string> Written;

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
        HRESULT ReadOptionBoolean(BSTR Section, BSTR Key, int32_t Default, int32_t* Value) override {
            return ReadOptionInteger(Section, Key, Default, Value);
        }
        HRESULT ReadOptionDouble(BSTR, BSTR, double, double*) override { return E_NOTIMPL; }
        HRESULT ReadOptionInteger(BSTR Section, BSTR Key, int32_t Default, int32_t* Value) override {
            if (!Value) return E_POINTER;
            auto found = FOptions->Values.find({FServer, Text(Section), Text(Key)});
            *Value = Default;
            if (found == FOptions->Values.end()) return S_OK;
            try {
                size_t used = 0;
                const long long number = std::stoll(found->second, &used);
                if (used == found->second.size() && number >= INT32_MIN && number <= INT32_MAX) *Value = int32_t(number);
            } catch (const std::exception&) {
            }
            return S_OK;
        }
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
        HRESULT WriteOptionBoolean(BSTR Section, BSTR Key, int32_t Value) override {
            return Store(Section, Key, Value != 0 ? "-1" : "0");
        }
        HRESULT WriteOptionInteger(BSTR Section, BSTR Key, int32_t Value) override {
            return Store(Section, Key, std::to_string(Value));
        }
        HRESULT WriteOptionString(BSTR Section, BSTR Key, BSTR Value) override { return Store(Section, Key, Text(Value)); }

    private:
        HRESULT Store(BSTR Section, BSTR Key, const std::string& Value) {
            return SafeCallBoundary([&] {
                FOptions->Values[{FServer, Text(Section), Text(Key)}] = Value;
                FOptions->Written.push_back(FServer + " [" + Text(Section) + "] " + Text(Key) + "=" + Value);
            });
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
