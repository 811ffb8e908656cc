#pragma once

// Test support for the profile store suites: a sound profile that no migration changes, its save-game blob, and a
// builder of hand-made snapshot files (every header and record field settable, the CRC recomputed unless told
// otherwise), so each decoding step can be reached with a file that passes every step before it.

#include "Core/Array.h"
#include "Core/Crc.h"
#include "CoreUObject/SaveGameSystem.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVProfileMigration.h"

#include "Game/Support/KVActiveRunFixture.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace KVSnapshotFixture
{
// The active-run fixture with both counters at 0 and already migrated, so loading it changes nothing and saves
// nothing on its own.
inline UKVProfile* NewStoreProfile(UObject* Outer)
{
	UKVProfile* const Profile = NewProfileObject(Outer);
	KVActiveRunFixture::Fill(*Profile);
	Profile->Sequence = 0;
	Profile->CriticalEpoch = 0;
	static_cast<void>(FKVProfileMigration::ShortenOpenBuildTimes(*Profile));
	static_cast<void>(FKVProfileMigration::CutToFiveModSpaces(*Profile));
	static_cast<void>(FKVProfileMigration::AddUpgradeRecipes(*Profile, false));
	return Profile;
}

// The engine save-game blob of Profile; without bKeepOrders the orders are left out, as the store writes it.
inline std::vector<uint8> BlobOf(UKVProfile& Profile, bool bKeepOrders)
{
	TArray<FKVOrder> Orders;
	if (!bKeepOrders)
	{
		Orders = std::move(Profile.Orders);
	}
	TArray<uint8> Bytes;
	const bool bSaved = FSaveGameSystem::SaveGameToMemory(&Profile, Bytes);
	if (!bKeepOrders)
	{
		Profile.Orders = std::move(Orders);
	}
	return bSaved ? std::vector<uint8>(Bytes.GetData(), Bytes.GetData() + Bytes.Num()) : std::vector<uint8>();
}

inline void PutUInt32(std::vector<uint8>& Out, uint32 Value)
{
	for (int32 Shift = 0; Shift < 32; Shift += 8)
	{
		Out.push_back(static_cast<uint8>(Value >> Shift));
	}
}

inline void PutDouble(std::vector<uint8>& Out, double Value)
{
	uint64 Bits = 0;
	std::memcpy(&Bits, &Value, sizeof(Bits));
	PutUInt32(Out, static_cast<uint32>(Bits));
	PutUInt32(Out, static_cast<uint32>(Bits >> 32));
}

// One compact record, written field by field from the layout (not by the store's writer).
struct FRecord
{
	FKVOrder Order;
	int64 CostCount = -1; // written as 32 bits when 0 or more (0xFFFFFFFF gives -1); -1: Order.Cost.Num()
	int64 State = -1;     // written as the state byte when 0 or more; -1: from Delivered and Cancelled
};

inline void PutRecord(std::vector<uint8>& Out, const FRecord& Record)
{
	const FKVOrder& Order = Record.Order;
	for (const FGuid& Guid : {Order.UpgradePiece, Order.Id})
	{
		PutUInt32(Out, Guid.A);
		PutUInt32(Out, Guid.B);
		PutUInt32(Out, Guid.C);
		PutUInt32(Out, Guid.D);
	}
	PutUInt32(Out, static_cast<uint32>(Order.Design));
	PutDouble(Out, Order.StartUtc);
	PutDouble(Out, Order.EndUtc);
	PutUInt32(Out,
		static_cast<uint32>(Record.CostCount >= 0 ? Record.CostCount : static_cast<int64>(Order.Cost.Num())));
	for (const int32 Amount : Order.Cost)
	{
		PutUInt32(Out, static_cast<uint32>(Amount));
	}
	const int64 State = Record.State >= 0 ? Record.State : (Order.Cancelled ? 2 : 0) + (Order.Delivered ? 1 : 0);
	Out.push_back(static_cast<uint8>(State));
}

// A whole snapshot file: version 2 from records and blob, or version 1 from the blob alone.
struct FSnapshotBuilder
{
	uint32 Magic = 0x4B563031u;
	uint32 Version = 2;
	std::vector<FRecord> Records;
	std::vector<uint8> Blob;
	int64 OrderCountOverride = -1; // written instead of Records.size() when 0 or more (as int32)
	int64 BlobLengthOverride = -1; // written instead of Blob.size() when 0 or more (as int32)
	std::vector<uint8> Trailing;   // bytes after the blob
	bool bUseRawPayload = false;   // RawPayload (then Trailing) instead of the layout above
	std::vector<uint8> RawPayload;
	bool bCorruptCrc = false;
	int64 PayloadLengthDelta = 0; // added to the true payload length in the header

	std::vector<uint8> Payload() const
	{
		std::vector<uint8> Out;
		if (bUseRawPayload || !RawPayload.empty())
		{
			Out = RawPayload;
		}
		else if (Version == 1)
		{
			Out = Blob;
		}
		else
		{
			PutUInt32(Out, static_cast<uint32>(OrderCountOverride >= 0 ? OrderCountOverride : Records.size()));
			for (const FRecord& Record : Records)
			{
				PutRecord(Out, Record);
			}
			PutUInt32(Out, static_cast<uint32>(BlobLengthOverride >= 0 ? BlobLengthOverride : Blob.size()));
			Out.insert(Out.end(), Blob.begin(), Blob.end());
		}
		Out.insert(Out.end(), Trailing.begin(), Trailing.end());
		return Out;
	}

	std::string File() const
	{
		const std::vector<uint8> Body = Payload();
		std::vector<uint8> Out;
		PutUInt32(Out, Magic);
		PutUInt32(Out, Version);
		PutUInt32(Out, static_cast<uint32>(static_cast<int64>(Body.size()) + PayloadLengthDelta));
		const uint32 Crc = FCrc::MemCrc32(Body.data(), static_cast<int64>(Body.size()));
		PutUInt32(Out, bCorruptCrc ? ~Crc : Crc);
		Out.insert(Out.end(), Body.begin(), Body.end());
		return std::string(Out.begin(), Out.end());
	}
};

// The builder for a sound version 2 snapshot of Profile.
inline FSnapshotBuilder SoundSnapshotOf(UKVProfile& Profile)
{
	FSnapshotBuilder Builder;
	for (const FKVOrder& Order : Profile.Orders)
	{
		Builder.Records.push_back(FRecord{Order});
	}
	Builder.Blob = BlobOf(Profile, false);
	return Builder;
}
} // namespace KVSnapshotFixture
