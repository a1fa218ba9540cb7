#pragma once
// Opening a PDF document at a page in the installed Acrobat reader: the reader's command from the
// registry's classes, its version, the command line with page options (version 6 and later, then
// a DDE command to the page) or without them after warning the user once (older readers).
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>
#include <string>

// The warning that an older reader cannot open a document at a page.
class TAcrobatReaderWarning : public TForm {
public:
    explicit TAcrobatReaderWarning(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    TLabel* Label1 = nullptr;
    TImage* Image1 = nullptr;
    TLabel* Label2 = nullptr;
    TButton* ButtonOK = nullptr;
    TCheckBox* CheckBox1 = nullptr;
};

// False (starting nothing) when the file is found neither where it is named nor in the host's
// help folder. A reader program that cannot be read raises the system error.
bool OpenPdfAtPage(const std::string& FileName, int Page);
// The reader's command from the registry's classes, without its "%1" parts and its "/u" switch
// (only as a word of its own: a path through "/usr" keeps its letters); empty when none is registered.
std::string GetAcrobatCommand();
// 7 for "AcroPDF.PDF.1", 4 for "PDF.PdfCtrl.1", N for "PDF.PdfCtrl.N" (2 to 10), else the major
// file version of the program (4 when it has none).
int GetAcrobatReaderVersion(const std::string& Command);
int GetFileMajorVersion(const std::string& FileName);
// The 64-bit file version (the most significant part in the high 32 bits); 0 without version data.
uint64_t GetFileVersion(const std::string& FileName);
// Sends an execute command to the reader's DDE service "acroview", topic "control"; failures are silent.
void SendAcrobatDdeCommand(const std::string& Command);
void ShowAcrobatReaderWarning();
bool IsAcrobatWarningEnabled();
void DisableAcrobatWarning();
