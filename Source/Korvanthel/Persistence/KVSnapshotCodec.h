#pragma once

// FKVSnapshotCodec: the bytes of a profile snapshot file ("current.kvs" and its generations). All integers are
// little-endian. A file is 16 to 33,554,432 bytes: the magic (the text "KV01" with "K" as the most significant
// byte, so the bytes on disk read "10VK"), the version (2 written, 1 and 2 read), the payload length (the file
// size minus 16) and the CRC-32 of the payload (zlib's, from 0), then the payload.
// Version 1 payload: the save-game blob alone, the orders inside it. Version 2 payload: the order count N
// (0 <= N <= payload length / 70), N compact order records (FKVOrderHistory), the blob length L (at least 1,
// ending exactly at the end of the payload) and the blob, whose own Orders array is empty.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"

#include "Korvanthel/Data/KVOrder.h"

class UObject;
class UKVProfile;

// The parts of a snapshot that passed the container checks.
struct FKVSnapshotContents
{
	uint32 Version = 0;          // 1 or 2
	TArray<FKVOrder> Orders;     // version 2: the compact records in order; version 1: empty
	const uint8* Blob = nullptr; // the save-game blob, inside the decoded bytes (valid while they are)
	int64 BlobBytes = 0;         // its length, at least 1 for version 2
};

// The two counters a load ranks snapshots by.
struct FKVSnapshotCounters
{
	int64 Sequence = 0;
	int64 CriticalEpoch = 0;
};

class FKVSnapshotCodec
{
public:
	static constexpr uint32 Magic = 0x4B563031u; // "KV01", "K" most significant
	static constexpr uint32 WrittenVersion = 2;
	static constexpr uint32 OrdersInBlobVersion = 1; // read only
	static constexpr int32 HeaderBytes = 16;
	static constexpr int64 MinFileBytes = 16;
	static constexpr int64 MaxFileBytes = 0x2000000;       // 32 MiB; larger files are refused before they are read
	static constexpr int32 PayloadBytesPerOrderBound = 70; // the order count may not exceed payload length / 70

	// Decoding reasons, in the order the steps check them.
	static constexpr const TCHAR* ReadFailedText = TEXT("No se pudo leer");
	static constexpr const TCHAR* SizeInvalidText = TEXT("Tamano invalido");
	static constexpr const TCHAR* HeaderInvalidText = TEXT("Cabecera o CRC invalido");
	static constexpr const TCHAR* HistoryInvalidText = TEXT("Historial compacto invalido");
	static constexpr const TCHAR* OrderTruncatedText = TEXT("Orden compacta truncada");
	static constexpr const TCHAR* OrderStateUnknownText = TEXT("Estado de orden desconocido");
	static constexpr const TCHAR* PayloadInvalidText = TEXT("Payload compacto invalido");
	static constexpr const TCHAR* HistoryAmbiguousText = TEXT("Historial ambiguo");
	static constexpr const TCHAR* IncompatibleText = TEXT("Version o estructura incompatible");

	// Appends the version 2 payload of Orders and Blob to OutPayload (which the caller emptied). False, with
	// OutPayload unspecified, when the result would not decode: an order with more than six cost entries, an
	// empty blob, an order count above the payload bound or a file above MaxFileBytes. Publishing such a file
	// would replace readable generations with one no load accepts.
	[[nodiscard]] static bool WritePayload(const TArray<FKVOrder>& Orders, const TArray<uint8>& Blob,
		TArray<uint8>& OutPayload);
	// Appends the header (version 2) and Payload to OutFile (which the caller emptied).
	static void WriteFile(const TArray<uint8>& Payload, TArray<uint8>& OutFile);

	// True for the reasons of the size and header steps ("Tamano invalido", "Cabecera o CRC invalido"): the bytes
	// never made a whole file, as a write cut short leaves them. Every later reason belongs to a complete file
	// whose content is refused.
	static bool IsIncompleteFileReason(const FString& Reason);

	// Checks size, header, CRC and, for version 2, the compact records and the blob's bounds. On failure
	// OutReason holds one of the texts above (size to payload) and OutContents is unspecified.
	[[nodiscard]] static bool DecodeContainer(const uint8* Data, int64 NumBytes, FKVSnapshotContents& OutContents,
		FString& OutReason);

	// Reads Sequence and CriticalEpoch from a snapshot's bytes without decoding it: the container's layout (its
	// CRC unchecked), the blob's header and the object's top-level tags, skipped by their sizes. False when
	// anything there is not as the writer makes it (the counters are then unknown, and only a whole decode
	// tells). For bytes that pass their CRC and decode, the values are those the decoded profile holds.
	[[nodiscard]] static bool PeekCounters(const uint8* Data, int64 NumBytes, FKVSnapshotCounters& OutCounters);

	// The whole decode of a snapshot's bytes: the container, the blob through the engine's save-game reader into
	// a new object inside Outer, the version 2 records put back into its Orders, the format checks and
	// ValidateProfileStructure. On true OutProfile is a new, structurally valid profile. On false OutReason
	// holds the step's text (the validator's own text for the last step), OutProfile is untouched and any
	// object the reader made is marked as garbage.
	[[nodiscard]] static bool DecodeProfile(const uint8* Data, int64 NumBytes, UObject* Outer, UKVProfile*& OutProfile,
		FString& OutReason);
};
