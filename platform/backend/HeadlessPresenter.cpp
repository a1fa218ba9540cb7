/*
 * Runs scripts of presenter commands and lets their lines drive modal forms. A script reads a
 * line, splits it into words and executes it; while a modal form is open, the driver can ask the
 * same script for its next lines through RunNextLine. The driver is shared, so the scope clears it
 * at both ends.
 */
#include "platform/backend/HeadlessPresenter.h"

#include "platform/backend/ScriptDriver.h"
#include "platform/vcl/Forms.h"

namespace velmora::backend {

namespace {

// Null means a virtual clock already runs and is left to its owner.
std::unique_ptr<win::TVirtualClockScope> VirtualClockUnlessThere() {
    if (win::Clock().IsVirtual()) return nullptr;
    return std::make_unique<win::TVirtualClockScope>();
}

}  // namespace

TScriptDriverScope::TScriptDriverScope(TScriptHost& host) : FPreviousObserver(ModalObserver()) {
    ClearPresenterFailure();
    ResetHeldInput();
    ScriptDriver().Reset();
    ScriptDriver().SetHost(&host);
    // Installed last, when the driver is already reset and has its host.
    SetModalObserver(&ScriptDriver());
}

TScriptDriverScope::~TScriptDriverScope() {
    // Input still held is let go before the observer and host are taken away.
    ReleaseHeldInput();
    SetModalObserver(FPreviousObserver);
    ScriptDriver().SetHost(nullptr);
    ScriptDriver().Reset();
}

// The clock comes first: the driver's scope ends before it.
THeadlessPresenter::THeadlessPresenter(TScriptHost& host) : FClock(VirtualClockUnlessThere()), FDriver(host) {}

bool SplitScriptWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size()) break;
        std::string word;
        // A quote opens only at the start of a word: type "a \"b\"" gives type and a "b", and ""
        // gives an empty word.
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size()) c = line[i++];
                word += c;
            }
            if (!closed) {
                error = "a quote is not closed";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

TPresenterScript::TPresenterScript(std::istream& lines, std::string name) : FLines(lines), FName(std::move(name)) {}

// False with an empty error is the end of the script; with a text it is a failure.
bool TPresenterScript::Execute(std::string& error) {
    std::string line;
    for (;;) {
        if (!std::getline(FLines, line)) return false;
        // Blank and comment lines count too, so positions match the script's text.
        ++FLine;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos && line[first] != '#') break;
    }
    std::vector<std::string> words;
    if (!SplitScriptWords(line, words, error) || !ExecutePresenterCommand(words, error)) {
        // The first error stays: a line run inside a modal form may have failed before the command
        // that opened it returns.
        if (FError.empty()) FError = FName + ":" + std::to_string(FLine) + ": " + error;
        return false;
    }
    return true;
}

bool TPresenterScript::RunNextLine() {
    if (!FError.empty()) return false;
    std::string error;
    return Execute(error);
}

int TPresenterScript::Run(std::string& errors) {
    THeadlessPresenter presenter(*this);
    std::string error;
    while (FError.empty() && Execute(error)) {
    }
    if (FError.empty() && !PresenterFailure().empty()) FError = Position() + ": " + PresenterFailure();
    // Asked while the presenter still lives, since its end resets the driver.
    if (FError.empty()) FError = ScriptDriver().UnmetExpectation();
    errors = FError;
    return FError.empty() ? 0 : 2;
}

}  // namespace velmora::backend
