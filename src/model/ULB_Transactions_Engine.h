#pragma once
// The transaction engine: writes a list of new and changed ULB records and deletes a list of
// records as one ordered stream of portal requests. Deletions go first, each record once nothing
// in the snapshot refers to it any more; then the records to write go out in batches of one kind
// and one ID state (new or existing), at most 20 records a batch and never more than 100 in
// flight, each new record only once none of its references is a temporary ID. Every add
// completion turns the temporary IDs of the created records into their real GUIDs in the records
// still waiting and uploads the files of new document revisions. On an error, a time-out or
// Cancel the engine stops sending, waits for what is in flight, deletes what it created and says
// what stays changed (deleted and updated records are not restored).
//
// The engine blocks its caller while it runs and keeps the application alive: each cycle
// processes the pending messages (completions, painting, the Cancel button) and sleeps 100 ms
// on the process clock.
#include "platform/vcl/Classes.h"
#include "rtl/Rt_PortalCaller.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TControl;
class TLabel;
class TXPProgressBar;
class TXPBitBtn;

struct ITransactionEngine : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{7B5D7586-8057-4503-98F0-D3F28DD66BF9}");
    // Runs the whole transaction, once. Success: no error, time-out or cancel.
    virtual HRESULT Execute(bool* Success) = 0;  // 3
};
inline constexpr GUID IID_ITransactionEngine = ITransactionEngine::IID;

namespace velmora {

class TEngineSteps;

// What the engine shows its progress in and is cancelled by; each may be nil.
struct TTransactionControls {
    // Receives one line per error; without it each line is shown in an error box.
    TLabel* ErrorLabel = nullptr;
    TXPProgressBar* ProgressBar = nullptr;
    // One line saying what is being done, then the outcome and its warnings.
    TControl* StatusLabel = nullptr;
    // Cancels while the transaction runs; "Close" with the cancel modal result after a failure.
    TXPBitBtn* CancelButton = nullptr;
    // The Cancel handler of a wizard the transaction runs in (its OnCancelClick).
    TNotifyEvent* WizardCancelClick = nullptr;
};

// How long a request may go unanswered before the engine counts it as failed (120 s unless a
// setting says otherwise). Waits for a portal answer share it.
uint32_t PortalRequestTimeoutMs();
void SetPortalRequestTimeoutMs(uint32_t Milliseconds);

class TTransactionEngine : public TImplements<TPortalCaller, ITransactionEngine> {
public:
    // WriteList and DeleteList are the caller's own lists: they are sorted in place, and after
    // the transaction hold what was not written or deleted. New records carry temporary IDs as
    // their GUIDs. LocalFolder holds the files that new document revisions name.
    TTransactionEngine(IInterfaceList* WriteList, const std::string& LocalFolder, IInterfaceList* DeleteList,
                       const TTransactionControls& Controls);
    // Resumes the panel's refresh and gives the button and the wizard their handlers back.
    ~TTransactionEngine() override;

    HRESULT Execute(bool* Success) override;
    // No answer reaches a disconnected engine, so it also lets go of the requests it still waits
    // for (once a run has ended): their call data names the engine, and held here they would keep
    // it alive for ever.
    HRESULT Disconnect() override;
    // The Cancel button's (and the wizard's) click: each one reports "Aborting ..." and marks the
    // run failed.
    void CancelClick(TObject* Sender);

    bool Failed() const { return FFailed; }
    bool UserAbort() const { return FUserAbort; }
    bool RollingBack() const { return FRollingBack; }
    const std::string& LocalFolder() const { return FLocalFolder; }
    // The lines reported so far (also without an error label), each without its line break.
    const std::vector<std::string>& ErrorLines() const { return FErrorLines; }
    // The status text as the status label shows it (kept without a label too).
    const std::string& StatusText() const { return FStatusText; }
    // The call data of the requests in flight, oldest first.
    std::vector<ComPtr<IInterfaceList>> InFlightCallData() const;
    int CreatedCount() const;
    int DeletedCount() const;
    int ModifiedCount() const;

protected:
    void DoHandleNotification(IPortalNotification* Notification) override;

private:
    friend class TEngineSteps;
    struct TState;
    std::unique_ptr<TState> F;
    bool FFailed = false;
    bool FRollingBack = false;
    bool FUserAbort = false;
    std::string FLocalFolder;
    std::string FStatusText;
    std::vector<std::string> FErrorLines;
    // Lines waiting for their error box (without an error label): shown when the completion or
    // click that wrote them ends, or at the end of the cycle, never inside a pass or a send.
    std::vector<std::string> FQueuedBoxes;
    TTransactionControls FControls;
    TNotifyEvent FSavedCancelClick;
    TNotifyEvent FSavedWizardCancelClick;
};

}  // namespace velmora
