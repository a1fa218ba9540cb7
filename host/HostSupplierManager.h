#pragma once
// The supplier manager of the host's "Quillmark.dll" stand-in (its export
// "LibApi_GetSupplierManager"), over a small INI file that a script names:
//
//   [Supplier Digi-Key]              one section per supplier, by name (looked up ignoring case)
//   Available=1                      whether it answers live quotes (default 1)
//   Currency=USD                     the currency of its prices
//   Page=<html>...</html>            the supplier's page, kept for the views that show it
//   [Part Digi-Key|296-1395-5-ND]    one section per supplier part number
//   Manufacturer=Texas Instruments
//   ManufacturerPartNumber=LM358P
//   RoHS=Compliant
//   Description=Dual op amp
//   Breaks=1:0.45;10:0.40;100:x      quantity:price pairs, prices as the supplier's texts
//
// RequestQuotes logs "supplier RequestQuotes SUPPLIER PART OPTIONS" and, after the reply delay
// on the host's clock, posts one reply (WM_APP+400, a counted reference in WParam) to the
// window that asked; a part it does not know gets a reply without price breaks. Both messages
// are counted, so a reply whose window is gone is released by the queue.
#include <string>

// The export: one reference of the manager.
struct ISupplierManager;
void HostGetSupplierManager(ISupplierManager** Manager);

// Reads the supplier file; false with the reason when it cannot be read. Replaces what was read.
bool LoadHostSupplierFile(const std::string& FileName, std::string& Error);
void SetHostSupplierReplyDelay(unsigned Milliseconds);
// Posts a reply of that supplier and part number to the window that asked last ("nil": a reply
// message without an object); false with the reason when no window asked yet.
bool PostHostSupplierReply(const std::string& Supplier, const std::string& PartNumber, std::string& Error);
// Posts the supplier's second message (WM_APP+402) with an object of its own.
bool PostHostSupplierSecondMessage(std::string& Error);
// Forgets the file, the window and the replies still waiting for their delay.
void ResetHostSuppliers();
