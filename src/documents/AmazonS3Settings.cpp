/*
 * Loads the S3 storage settings and the clean-up account from the current user's registry, opened
 * for reading only. Both readers start from a default-constructed struct and return it as it is
 * when their key cannot be opened. Otherwise two helpers check each value's presence and type
 * first, so a mistyped value counts as unset.
 */
#include "src/documents/AmazonS3Settings.h"

#include "platform/win/Registry.h"
#include "rtl/RT_ClientProcs.h"
#include "src/documents/AmazonS3Rest.h"

namespace velmora {

namespace {

std::string ReadText(TRegistry& registry, const char* name) {
    return registry.ValueExists(name) && registry.GetDataType(name) == TRegDataType::rdString ? registry.ReadString(name) : std::string();
}

// Value keeps what the caller put there unless a positive integer is stored: 0 or -5 changes
// nothing.
void ReadPositive(TRegistry& registry, const char* name, int& value) {
    if (registry.ValueExists(name) && registry.GetDataType(name) == TRegDataType::rdInteger) {
        const int read = registry.ReadInteger(name);
        if (read > 0) value = read;
    }
}

}  // namespace

std::string AmazonS3SettingsKey() { return "\\" + GetPreferenceRegistryKey() + "\\Velmora\\AmazonS3"; }

TAmazonS3Settings ReadAmazonS3Settings() {
    TAmazonS3Settings settings;
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(AmazonS3SettingsKey())) return settings;
    if (std::string rest = ReadText(registry, "RestEndpoint"); !rest.empty()) settings.RestEndpoint = rest;
    if (std::string soap = ReadText(registry, "SoapEndpoint"); !soap.empty()) settings.SoapEndpoint = soap;
    const std::string access = ReadText(registry, "CannedAccess");
    // The index of the matching name becomes the enum value (k = 2 gives TS3CannedAccess(2)), so
    // both must keep the same order. The match is case-sensitive.
    for (int k = 0; k < 4; ++k) {
        if (access == S3CannedAccessNames[k]) settings.CannedAccess = TS3CannedAccess(k);
    }
    // Numbers are taken over without conversion: a ReadTimeout of 5000 becomes ReadMs 5000.
    ReadPositive(registry, "ConnectTimeout", settings.Timeouts.ConnectMs);
    ReadPositive(registry, "ReadTimeout", settings.Timeouts.ReadMs);
    ReadPositive(registry, "LowSpeedTime", settings.Timeouts.LowSpeedMs);
    ReadPositive(registry, "LowSpeedLimit", settings.Timeouts.LowSpeedBytes);
    // Assigned without the endpoints' check for empty text, so a missing value leaves this empty.
    settings.CACertFile = ReadText(registry, "CACertFile");
    return settings;
}

TAmazonS3CleanUpSettings ReadAmazonS3CleanUpSettings() {
    TAmazonS3CleanUpSettings account;
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(AmazonS3SettingsKey() + "\\CleanUp")) return account;
    // Each field is read on its own, so the account returned may be only partly filled.
    account.AccountName = ReadText(registry, "AmazonS3AccountName");
    account.BucketName = ReadText(registry, "AmazonS3BucketName");
    account.PrivateKey = ReadText(registry, "AmazonS3PrivateKey");
    account.PublicKey = ReadText(registry, "AmazonS3PublicKey");
    return account;
}

}  // namespace velmora
