#include "Korvanthel/Persistence/KVSaveFaultCheckpoint.h"

#include "Core/JsonSerializer.h"
#include "Core/JsonValue.h"

namespace
{
// Text as a quoted, escaped JSON string.
FString ToJsonString(const FString& Text)
{
	FString Quoted;
	// A string value cannot be refused by the writer.
	static_cast<void>(
		FJsonSerializer::SerializeValue(*FJsonValue::MakeString(Text), Quoted, EJsonPrintStyle::Condensed));
	return Quoted;
}
} // namespace

FString FormatFaultReadyLine(const FString& Phase, const FString& Token, int64 Sequence, int64 CriticalEpoch,
	uint32 Fingerprint)
{
	constexpr const TCHAR* LineFormat =
		TEXT("{\"phase\":%s,\"token\":%s,\"sequence\":%lld,\"epoch\":%lld,\"fingerprint\":\"%08X\"}");
	return FString::Printf(LineFormat, *ToJsonString(Phase), *ToJsonString(Token), static_cast<long long>(Sequence),
		static_cast<long long>(CriticalEpoch), Fingerprint);
}
